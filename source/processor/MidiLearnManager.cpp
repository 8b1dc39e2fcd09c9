/*
 * Turns control-change messages into parameter values and keeps the list of which controller moves
 * which parameter. The mappings vector is the master copy: rebuildLookup derives from it the
 * atomic table that processMidi reads, and saveToState derives the tree element that is saved, so
 * an edit has to be followed by both. Mapped values pass from processMidi through the queue to
 * timerCallback, which sets the parameters. A learn goes from startLearn to a capture in
 * processMidi, is picked up by timerCallback and ends in assignLearnedController.
 */
#include "MidiLearnManager.h"

#include "guards/NumberText.h"

#include <algorithm>

namespace
{
    const juce::Identifier mappingsTag { "MIDI_MAPPINGS" };
    const juce::Identifier mapTag { "MAP" };
    const juce::Identifier ccProperty { "cc" };
    const juce::Identifier channelProperty { "ch" };
    const juce::Identifier paramProperty { "param" };

    /** Controllers 120 to 127 are the channel-mode messages (All Sound Off, Reset
        All Controllers, All Notes Off, ...), which hosts send on their own, for
        example when the transport stops: they are never learned or applied. */
    constexpr int lastLearnableController = 119;

    // Keeps both lookup indices in range and rejects the -1 of an unset Mapping. Channels count
    // from 1, so channel 16 lands in row 15.
    bool isValidAddress (int controller, int channel) noexcept
    {
        return controller >= 0 && controller <= lastLearnableController && channel >= 1 && channel <= 16;
    }
} // namespace

MidiLearnManager::MidiLearnManager (juce::AudioProcessorValueTreeState& state, juce::CriticalSection& lockForMappings)
    : valueTreeState (state), mappingsLock (lockForMappings)
{
    for (auto& row : lookup)
        for (auto& entry : row)
            entry.store (nullptr, std::memory_order_relaxed);

    startTimerHz (60);
}

MidiLearnManager::~MidiLearnManager()
{
    // The Timer base is destroyed after the members, so the timer has to stop here, before the
    // queue and onChange go away.
    stopTimer();
}

void MidiLearnManager::processMidi (const juce::MidiBuffer& midi) noexcept
{
    // Read once, so the whole block is handled in one learn state.
    const auto state = audioState.load (std::memory_order_acquire);

    for (const auto event : midi)
    {
        // A control change: status 0xBn, controller number, value.
        if (event.numBytes < 3 || (event.data[0] & 0xf0) != 0xb0)
            continue;

        // For example, the bytes B2 07 40 (hex) give channel 3, controller 7 and value 64, which
        // is queued as 64 / 127, about 0.504.
        const auto channel = (event.data[0] & 0x0f) + 1;
        const auto controller = event.data[1] & 0x7f;
        const auto value = event.data[2] & 0x7f;

        if (controller > lastLearnableController)
            continue;

        if (state == LearnState::learning)
        {
            // The first controller wins until the flag is cleared. The flag is stored last, with
            // release, so a timer tick that sees it true also sees both numbers.
            if (! captured.load (std::memory_order_relaxed))
            {
                capturedController.store (controller, std::memory_order_relaxed);
                capturedChannel.store (channel, std::memory_order_relaxed);
                captured.store (true, std::memory_order_release);
            }

            // While learning, mapped controllers are swallowed too, so moving one to learn it
            // again does not move its present parameter.
            continue;
        }

        auto* parameter = lookup[static_cast<size_t> (channel - 1)][static_cast<size_t> (controller)]
                              .load (std::memory_order_acquire);

        if (parameter == nullptr)
            continue;

        // The scope commits the slot when it is destroyed at the end of this iteration, after the
        // slot has been filled.
        const auto scope = fifo.write (1);

        if (scope.blockSize1 > 0)
            pending[static_cast<size_t> (scope.startIndex1)] = { parameter, static_cast<float> (value) / 127.0f };
        else if (scope.blockSize2 > 0)
            pending[static_cast<size_t> (scope.startIndex2)] = { parameter, static_cast<float> (value) / 127.0f };
        // A full queue drops the message.
    }
}

void MidiLearnManager::timerCallback()
{
    {
        // The read scope frees its slots at the closing brace, so both apply calls must stay
        // inside this block. The ready slots may wrap: 5 entries starting at 510 are 510 and 511,
        // then 0 to 2.
        const auto ready = fifo.getNumReady();
        const auto scope = fifo.read (ready);

        const auto apply = [this] (int start, int count)
        {
            for (int i = start; i < start + count; ++i)
            {
                const auto& change = pending[static_cast<size_t> (i)];
                change.parameter->setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, change.value));
            }
        };

        apply (scope.startIndex1, scope.blockSize1);
        apply (scope.startIndex2, scope.blockSize2);
    }

    // Checking uiState as well makes a capture that arrives after cancelLearn go unused.
    if (uiState == LearnState::learning && captured.load (std::memory_order_acquire))
    {
        lastController = capturedController.load (std::memory_order_relaxed);
        lastChannel = capturedChannel.load (std::memory_order_relaxed);
        captured.store (false, std::memory_order_relaxed);
        setLearnState (LearnState::captured);
        notifyChange();
    }
}

void MidiLearnManager::setLearnState (LearnState newState)
{
    // uiState is the message thread's plain copy; audioState is the one processMidi reads. Both
    // change only here.
    uiState = newState;
    audioState.store (newState, std::memory_order_release);
}

void MidiLearnManager::notifyChange()
{
    if (onChange)
        onChange();
}

void MidiLearnManager::startLearn()
{
    // A flag left true would block the new capture and complete this learn with the previous
    // numbers.
    captured.store (false, std::memory_order_relaxed);
    lastController = -1;
    lastChannel = -1;
    setLearnState (LearnState::learning);
    notifyChange();
}

void MidiLearnManager::cancelLearn()
{
    captured.store (false, std::memory_order_relaxed);
    setLearnState (LearnState::idle);
    notifyChange();
}

void MidiLearnManager::assignLearnedController (const juce::String& parameterId)
{
    // One capture serves one assignment, because the state moves on to assigned below.
    if (uiState != LearnState::captured || lastController < 0 || parameterId.isEmpty())
        return;

    {
        const juce::ScopedLock lock (mappingsLock);

        // Keeps one controller per parameter and one parameter per controller. With controller 7
        // on A and 10 on B, learning 7 for B removes both entries and leaves just 7 on B.
        mappings.erase (std::remove_if (mappings.begin(), mappings.end(),
                                        [&] (const Mapping& m)
                                        {
                                            return (m.controller == lastController && m.channel == lastChannel)
                                                || m.parameterId == parameterId;
                                        }),
                        mappings.end());

        mappings.push_back ({ lastController, lastChannel, parameterId });
        // Both calls take mappingsLock again, which works because a juce::CriticalSection is
        // re-entrant.
        rebuildLookup();
        saveToState();
    }

    setLearnState (LearnState::assigned);
    notifyChange();
}

void MidiLearnManager::forgetParameter (const juce::String& parameterId)
{
    const juce::ScopedLock lock (mappingsLock);

    const auto oldSize = mappings.size();
    mappings.erase (std::remove_if (mappings.begin(), mappings.end(),
                                    [&] (const Mapping& m) { return m.parameterId == parameterId; }),
                    mappings.end());

    if (mappings.size() != oldSize)
    {
        rebuildLookup();
        saveToState();
    }
}

void MidiLearnManager::clearAllMappings()
{
    const juce::ScopedLock lock (mappingsLock);
    mappings.clear();
    rebuildLookup();
    saveToState();
}

// The two outputs are left unchanged when the result is false.
bool MidiLearnManager::findMapping (const juce::String& parameterId, int& controller, int& channel) const
{
    const juce::ScopedLock lock (mappingsLock);

    for (const auto& m : mappings)
    {
        if (m.parameterId == parameterId)
        {
            controller = m.controller;
            channel = m.channel;
            return true;
        }
    }

    return false;
}

std::vector<MidiLearnManager::Mapping> MidiLearnManager::getMappings() const
{
    const juce::ScopedLock lock (mappingsLock);
    return mappings;
}

void MidiLearnManager::rebuildLookup()
{
    const juce::ScopedLock lock (mappingsLock);

    // The new table is built aside and published entry by entry, so an entry that
    // keeps its parameter never reads as empty on the audio thread.
    std::array<std::array<juce::RangedAudioParameter*, 128>, 16> table {};

    // Entries with an invalid address or an unknown parameter stay in the list but get no table
    // slot. If two entries share an address, the later one wins.
    for (const auto& m : mappings)
        if (isValidAddress (m.controller, m.channel))
            if (auto* parameter = valueTreeState.getParameter (m.parameterId))
                table[static_cast<size_t> (m.channel - 1)][static_cast<size_t> (m.controller)] = parameter;

    for (size_t ch = 0; ch < lookup.size(); ++ch)
        for (size_t cc = 0; cc < lookup[ch].size(); ++cc)
            lookup[ch][cc].store (table[ch][cc], std::memory_order_release);
}

void MidiLearnManager::saveToState()
{
    const juce::ScopedLock lock (mappingsLock);

    // The edit still counts in the list and the table; releaseStateWrites does not make up for the
    // skipped write.
    if (stateWritesHeld > 0)
        return;

    juce::ValueTree tree (mappingsTag);

    for (const auto& m : mappings)
    {
        juce::ValueTree map (mapTag);
        map.setProperty (ccProperty, m.controller, nullptr);
        map.setProperty (channelProperty, m.channel, nullptr);
        map.setProperty (paramProperty, m.parameterId, nullptr);
        tree.appendChild (map, nullptr);
    }

    auto& state = valueTreeState.state;
    // Removing the old element first avoids a second one. On the first save there is none, and the
    // removal does nothing.
    state.removeChild (state.getChildWithName (mappingsTag), nullptr);
    state.appendChild (tree, nullptr);
}

void MidiLearnManager::loadFromState()
{
    const juce::ScopedLock lock (mappingsLock);

    mappings.clear();

    // Without a mappings element this is an invalid tree with no children, so loading clears the
    // mappings.
    const auto tree = valueTreeState.state.getChildWithName (mappingsTag);

    for (int i = 0; i < tree.getNumChildren(); ++i)
    {
        const auto child = tree.getChild (i);
        Mapping m;
        m.controller = guards::integerFrom (child.getProperty (ccProperty), -1);
        m.channel = guards::integerFrom (child.getProperty (channelProperty), -1);
        m.parameterId = child.getProperty (paramProperty, juce::String()).toString();
        mappings.push_back (m);
    }

    rebuildLookup();
}

void MidiLearnManager::holdStateWrites()
{
    const juce::ScopedLock lock (mappingsLock);
    // A count rather than a flag, so overlapping holds last until the final release.
    ++stateWritesHeld;
}

void MidiLearnManager::releaseStateWrites()
{
    const juce::ScopedLock lock (mappingsLock);
    // Stopping at 0 keeps a surplus release from cancelling the next hold: from -1, that hold
    // would only reach 0.
    stateWritesHeld = juce::jmax (0, stateWritesHeld - 1);
}
