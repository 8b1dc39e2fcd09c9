/*
 * Keeps undo and redo stacks of whole parameter states. commit records the live state before an
 * edit; undo and redo move the live state to the opposite stack and restore a stored one. The
 * member current remembers the state after the last commit, undo or redo, and redo steps apply
 * only while the live state still equals it. Live states are captured before stackLock is taken,
 * and restored after it is released.
 */
#include "UndoHistory.h"

namespace mfrv
{
// The tag counts too: equal values under different tags are different states.
bool UndoHistory::Snapshot::operator== (const Snapshot& other) const noexcept
{
    if (values.size() != other.values.size() || tag != other.tag)
        return false;

    for (size_t i = 0; i < values.size(); ++i)
        if (! (values[i] == other.values[i]))   // a NaN never equals anything
            return false;

    return true;
}

// The list holds plain pointers, so the parameters must outlive this object.
UndoHistory::~UndoHistory()
{
    for (auto* p : parameters)
        p->removeListener (this);
}

// The order of these calls fixes each value's position in a snapshot, so register every parameter
// before the first capture.
void UndoHistory::addParameter (juce::AudioProcessorParameter& parameter)
{
    parameters.push_back (&parameter);
    parameter.addListener (this);
}

void UndoHistory::setTagHooks (std::function<juce::String()> getter, std::function<void (const juce::String&)> setter)
{
    getTag = std::move (getter);
    setTag = std::move (setter);
}

UndoHistory::Snapshot UndoHistory::capture() const
{
    Snapshot s;
    s.values.reserve (parameters.size());

    for (auto* p : parameters)
        s.values.push_back (p->getValue());

    if (getTag)
        s.tag = getTag();

    return s;
}

void UndoHistory::restore (const Snapshot& snapshot)
{
    // The gestures below call back into parameterGestureChanged, which would otherwise commit a
    // half-restored state. Keeping the old flag lets a nested restore leave it set.
    const auto wasRestoring = restoring.exchange (true, std::memory_order_relaxed);

    const auto count = juce::jmin (parameters.size(), snapshot.values.size());

    for (size_t i = 0; i < count; ++i)
    {
        auto* p = parameters[i];
        const auto value = snapshot.values[i];

        if (! (p->getValue() == value))
        {
            p->beginChangeGesture();
            p->setValueNotifyingHost (value);
            p->endChangeGesture();
        }
    }

    // Applied last, so it overrides any tag set by listeners while the values changed.
    if (setTag)
        setTag (snapshot.tag);

    restoring.store (wasRestoring, std::memory_order_relaxed);
}

void UndoHistory::commit()
{
    // Must run before current is overwritten below, or the divergence could no longer be seen and
    // outdated redo steps would survive.
    dropRedoIfDiverged();
    auto live = capture();

    const juce::ScopedLock lock (stackLock);

    if (undoStack.empty() || undoStack.back() != live)
    {
        undoStack.push_back (live);

        if (undoStack.size() > static_cast<size_t> (maxDepth))
            undoStack.erase (undoStack.begin());

        revision.fetch_add (1, std::memory_order_relaxed);
    }

    current = std::move (live);
}

void UndoHistory::dropRedoIfDiverged()
{
    const auto live = capture();

    const juce::ScopedLock lock (stackLock);

    if (! redoStack.empty() && live != current)
        redoStack.clear();
}

int UndoHistory::findDifferentEntry (const std::vector<Snapshot>& stack, const Snapshot& live)
{
    // Searches from the newest entry and skips those equal to the live state, which would make an
    // undo without effect. With entries A, B and live B it returns 0, the index of A.
    for (auto i = static_cast<int> (stack.size()); --i >= 0;)
        if (stack[static_cast<size_t> (i)] != live)
            return i;

    return -1;
}

int UndoHistory::findUndoTarget() const
{
    const auto live = capture();

    const juce::ScopedLock lock (stackLock);
    return findDifferentEntry (undoStack, live);
}

void UndoHistory::undo()
{
    dropRedoIfDiverged();
    auto live = capture();
    Snapshot target;

    {
        const juce::ScopedLock lock (stackLock);
        const auto t = findDifferentEntry (undoStack, live);

        if (t < 0)
            return;

        redoStack.push_back (std::move (live));
        target = undoStack[static_cast<size_t> (t)];
        // Removes the target and the skipped entries above it.
        undoStack.resize (static_cast<size_t> (t));
        revision.fetch_add (1, std::memory_order_relaxed);
    }

    restore (target);

    const juce::ScopedLock lock (stackLock);
    current = std::move (target);
}

void UndoHistory::redo()
{
    // After undoing B to A and then editing to C, this clears the redo step to B, so the call
    // returns below without changing anything.
    dropRedoIfDiverged();
    auto live = capture();
    Snapshot target;

    {
        const juce::ScopedLock lock (stackLock);

        if (redoStack.empty())
            return;

        undoStack.push_back (std::move (live));
        target = std::move (redoStack.back());
        redoStack.pop_back();
        revision.fetch_add (1, std::memory_order_relaxed);
    }

    restore (target);

    const juce::ScopedLock lock (stackLock);
    current = std::move (target);
}

bool UndoHistory::canUndo() const
{
    return findUndoTarget() >= 0;
}

bool UndoHistory::canRedo() const
{
    const auto live = capture();

    const juce::ScopedLock lock (stackLock);
    // Only reports; a diverged redo stack stays in place until dropRedoIfDiverged runs.
    return ! redoStack.empty() && live == current;
}

// Parameters are not touched. The caller must bring them to the swapped-in current state before
// the next commit, undo or redo, or the redo steps are dropped.
void UndoHistory::swapStacks (Stacks& other)
{
    const juce::ScopedLock lock (stackLock);
    std::swap (undoStack, other.undo);
    std::swap (redoStack, other.redo);
    std::swap (current, other.current);
    revision.fetch_add (1, std::memory_order_relaxed);
}

void UndoHistory::clear()
{
    const juce::ScopedLock lock (stackLock);
    undoStack.clear();
    redoStack.clear();
    current = {};
    revision.fetch_add (1, std::memory_order_relaxed);
}

UndoHistory::Stacks UndoHistory::getStacks() const
{
    const juce::ScopedLock lock (stackLock);
    return { undoStack, redoStack, current };
}

void UndoHistory::parameterGestureChanged (int, bool gestureIsStarting)
{
    // The gesture start comes before the edit, so the commit stores the state to return to.
    // Gestures on other threads record nothing.
    if (gestureIsStarting
        && ! restoring.load (std::memory_order_relaxed)
        && suppressCount.load (std::memory_order_relaxed) == 0
        && juce::MessageManager::existsAndIsCurrentThread())
        commit();
}
} // namespace mfrv
