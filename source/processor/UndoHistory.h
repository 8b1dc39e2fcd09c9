// Undo and redo over whole parameter states: snapshots of every parameter's
// normalised value plus the tag of the preset in force.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <vector>

namespace mfrv
{
/*  Records a snapshot when a gesture begins on the message thread, or when the
    processor commits before changing many parameters at once. Undo and redo put
    a snapshot back through the parameters, each inside a change gesture.

    The stacks are guarded by a lock of their own that is held only around work
    on the vectors: no hook, parameter or other lock is ever called or taken with
    it held. Gesture callbacks arrive with JUCE's listener lock of the parameter
    held, so anything else here would risk a lock-order deadlock. */
class UndoHistory final : public juce::AudioProcessorParameter::Listener
{
public:
    struct Snapshot
    {
        std::vector<float> values;     // normalised, in the order of the parameters
        juce::String tag;

        bool isEmpty() const noexcept  { return values.empty(); }
        bool operator== (const Snapshot& other) const noexcept;
        bool operator!= (const Snapshot& other) const noexcept  { return ! operator== (other); }
    };

    /** The saved history of a slot that is not live. */
    struct Stacks
    {
        std::vector<Snapshot> undo, redo;
        Snapshot current;
    };

    /** While any of these is open, gesture starts record nothing. */
    class ScopedSuppress
    {
    public:
        explicit ScopedSuppress (UndoHistory& h) noexcept : history (h)  { history.suppressCount.fetch_add (1, std::memory_order_relaxed); }
        ~ScopedSuppress()                                                 { history.suppressCount.fetch_sub (1, std::memory_order_relaxed); }

    private:
        UndoHistory& history;
        JUCE_DECLARE_NON_COPYABLE (ScopedSuppress)
    };

    UndoHistory() = default;
    ~UndoHistory() override;

    /** Appends a parameter to the list and listens to its gestures. */
    void addParameter (juce::AudioProcessorParameter& parameter);

    /** Hooks that read and apply the tag of the live state; install before use. */
    void setTagHooks (std::function<juce::String()> getter, std::function<void (const juce::String&)> setter);

    Snapshot capture() const;
    void restore (const Snapshot& snapshot);
    void commit();
    void dropRedoIfDiverged();
    int findUndoTarget() const;
    void undo();
    void redo();

    /** What the window's keys show: something to undo, and a redo that still applies. */
    bool canUndo() const;
    bool canRedo() const;

    void swapStacks (Stacks& other);
    void clear();

    /** A copy of the live stacks, for display and tests. */
    Stacks getStacks() const;

    /** A number that moves whenever the undo stack changes: a step recorded, undone
        or redone, the stacks swapped or cleared. While it stays the same, the newest
        step is still the one that was newest when it was read, so a control can tell
        whether a run of its own edits may still join that step. */
    juce::uint32 getRevision() const noexcept  { return revision.load (std::memory_order_relaxed); }

    static constexpr int maxDepth = 128;

    void parameterValueChanged (int, float) override {}
    void parameterGestureChanged (int parameterIndex, bool gestureIsStarting) override;

private:
    static int findDifferentEntry (const std::vector<Snapshot>& stack, const Snapshot& live);

    juce::CriticalSection stackLock;

    std::function<juce::String()> getTag;
    std::function<void (const juce::String&)> setTag;
    std::vector<juce::AudioProcessorParameter*> parameters;
    std::atomic<bool> restoring { false };
    std::atomic<int> suppressCount { 0 };
    std::atomic<juce::uint32> revision { 0 };
    std::vector<Snapshot> undoStack, redoStack;    // guarded by stackLock
    Snapshot current;                              // guarded by stackLock

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UndoHistory)
};
} // namespace mfrv
