// The plug-in's audio processor: buses, parameters, the per-block hand-off to the
// reverb engine, programs, A/B compare, undo and the session state the host stores.
#pragma once

#include "parameters/EngineParameters.h"
#include "MidiLearnManager.h"
#include "ParameterLayout.h"
#include "UndoHistory.h"
#include "engine/ReverbEngine.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <memory>

/*  Threads, decided once for the whole processor:
    - The audio thread reads parameters only through rawParameterValues, writes
      hostBpm and the engine's meters, feeds MIDI learn its lock-free queue, and
      takes no lock.
    - Hosts may call the state and program functions on any thread. currentProgram,
      activeCompareSlot and hostBpm are atomics. processorLock guards every edit of
      ours to the parameter tree (the MIDI mappings element, and the copy taken for
      a session or preset file), the MIDI mappings and the stored slot's undo
      stacks. It is never taken on the audio thread and never held while calling
      setValueNotifyingHost (JUCE's replaceState notifies the host, so it runs
      outside the lock under the tree state's own lock; MIDI learn leaves the tree
      alone meanwhile).
    - userPresetName (presetNameLock) and the live undo stacks (the history's own
      lock) sit behind locks that are held only around their own data and take
      nothing else: the undo history reads the tag from inside JUCE's gesture
      callbacks, with the parameter's listener lock held, while replaceState takes
      that listener lock under the tree state's lock.
    - compareLock guards the stored compare slot and every write of
      activeCompareSlot. It is never held together with processorLock.

    Non-finite numbers, decided once: a typed "nan" or "inf" is refused (the value
    stays, see ParameterWithReading), a restored non-finite value becomes the
    parameter's default (session, compare slot, preset file), and the mappings
    clamp non-finite inputs to their lower bound. */
class MFRVProcessor : public juce::AudioProcessor
{
public:
    MFRVProcessor();
    ~MFRVProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorParameter* getBypassParameter() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    /** The current parameter values and tempo; callable on any thread. */
    EngineParameters getEngineParameters() const noexcept;

    /** A copy of the parameter tree in which every PARAM carries its value, so a
        tree restored without some parameters is never saved without them. */
    juce::ValueTree copyCompleteState();

    juce::String getUserPresetName() const;
    void setUserPresetName (const juce::String& name);

    juce::CriticalSection& getProcessorLock() noexcept { return processorLock; }

    /** The undo tag of the live state: "user:" + preset name, or "program:" + index. */
    juce::String getPresetTag() const;
    /** Brings back the preset name or program of a tag; never applies values. */
    void setPresetTag (const juce::String& tag);

    /** "Reset to default": program 0 applied as one undo step. */
    void resetToDefault();

    /** A/B compare: 0 makes slot A live, 1 slot B. Switching records no undo step. */
    void selectCompareSlot (int slot);
    /** Copies A over B: into the live B as an undo step, or into the stored B. */
    void copyAToB();
    juce::ValueTree createCompareTree() const;
    void restoreCompareTree (const juce::ValueTree& compareTree);
    /** A copy of the slot that is not live (empty values when it was never set). */
    mfrv::UndoHistory::Snapshot getStoredCompareSlot() const;

    /** Applies a user preset's values as one undo step; false when it is not ours. */
    bool applyPresetXml (const juce::XmlElement& xml, const juce::String& presetName);
    /** The preset file's root element before the writer adds its attributes. */
    std::unique_ptr<juce::XmlElement> createPresetXml();

    // Members in the order of construction (destruction runs in reverse).
private:
    juce::CriticalSection processorLock, presetNameLock;
    juce::String userPresetName;       // guarded by presetNameLock

public:
    juce::AudioProcessorValueTreeState valueTreeState;
    ReverbEngine engine;

private:
    std::atomic<double> hostBpm { 120.0 };

public:
    std::atomic<int> currentProgram { 0 };
    mfrv::UndoHistory undoHistory;
    MidiLearnManager midiLearn;        // its mappings are guarded by processorLock
    std::atomic<int> activeCompareSlot { 0 };

private:
    static BusesProperties makeBuses();
    /** Tells the host that the program (or the preset it came from) changed. */
    void announceProgramChange();
    void replaceParameterTree (const juce::ValueTree& tree);

    mfrv::UndoHistory::Snapshot otherSlot;        // guarded by compareLock
    mfrv::UndoHistory::Stacks otherSlotStacks;    // guarded by processorLock
    juce::CriticalSection compareLock;
    std::array<std::atomic<float>*, mfrv::kNumParameters> rawParameterValues {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MFRVProcessor)
};
