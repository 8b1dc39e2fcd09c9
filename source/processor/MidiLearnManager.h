// MIDI learn: binds MIDI controllers to parameters, captures the controller to
// learn on the audio thread and moves mapped controller values into the
// parameters on the message thread.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <functional>
#include <vector>

/*  Threads:
    - processMidi runs on the audio thread: no lock, no allocation, no host call.
      It reads audioState and the lookup table and is the single producer of the
      queue.
    - Everything else runs on the message thread, except loadFromState, which may
      run on the thread on which the host restores its state. The mappings and our
      edits of the parameter tree are guarded by the lock passed in (the
      processor's), which is never held while calling into parameters or onChange.
    - While the owner replaces the whole parameter tree (holdStateWrites), a
      mapping change does not touch the tree: the restore that follows reloads the
      mappings from the restored tree anyway. */
class MidiLearnManager final : private juce::Timer
{
public:
    struct Mapping
    {
        int controller = -1;      // 0..127
        int channel = -1;         // 1..16
        juce::String parameterId;

        bool operator== (const Mapping& other) const noexcept
        {
            return controller == other.controller && channel == other.channel && parameterId == other.parameterId;
        }
    };

    struct PendingChange
    {
        juce::RangedAudioParameter* parameter = nullptr;
        float value = 0.0f;       // normalised
    };

    enum class LearnState : int { idle = 0, learning = 1, captured = 2, assigned = 3 };

    static constexpr int queueSize = 512;

    MidiLearnManager (juce::AudioProcessorValueTreeState& state, juce::CriticalSection& lockForMappings);
    ~MidiLearnManager() override;

    /** Audio thread: scans one block's controller messages. */
    void processMidi (const juce::MidiBuffer& midi) noexcept;

    /** Message thread, 60 times a second: applies queued values, completes a capture. */
    void timerCallback() override;

    void startLearn();
    void cancelLearn();
    void assignLearnedController (const juce::String& parameterId);
    void forgetParameter (const juce::String& parameterId);
    void clearAllMappings();
    bool findMapping (const juce::String& parameterId, int& controller, int& channel) const;

    void rebuildLookup();
    void loadFromState();
    void saveToState();

    /** See the note on threads above; the owner brackets a tree replacement with these. */
    void holdStateWrites();
    void releaseStateWrites();

    std::vector<Mapping> getMappings() const;
    LearnState getLearnState() const noexcept  { return uiState; }
    int getLastController() const noexcept     { return lastController; }
    int getLastChannel() const noexcept        { return lastChannel; }

    /** Called after every change of the learn state; set by the window. */
    std::function<void()> onChange;

private:
    void setLearnState (LearnState newState);
    void notifyChange();

    juce::AudioProcessorValueTreeState& valueTreeState;
    juce::CriticalSection& mappingsLock;
    std::vector<Mapping> mappings;          // guarded by mappingsLock
    int stateWritesHeld = 0;                // guarded by mappingsLock

    std::array<std::array<std::atomic<juce::RangedAudioParameter*>, 128>, 16> lookup {};
    juce::AbstractFifo fifo { queueSize };
    std::array<PendingChange, queueSize> pending {};

    std::atomic<bool> captured { false };
    std::atomic<int> capturedController { -1 }, capturedChannel { -1 };
    std::atomic<LearnState> audioState { LearnState::idle };
    LearnState uiState = LearnState::idle;
    int lastController = -1, lastChannel = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiLearnManager)
};
