/*
 * Joins the host to the engine, the parameter tree, the undo history, MIDI learn and the A/B
 * compare slots. Each audio block gathers the parameters through cached atomics into one
 * EngineParameters record for the engine. Programs, presets, sessions and compare slots write the
 * other way, as normalised values the host is told of. Programs, presets and slot switches do so
 * with undo recording suppressed. Where a function needs both compareLock and processorLock, it
 * takes them one after the other and never nested.
 */
#include "MFRVProcessor.h"

#include "FactoryPresets.h"
#include "editor/VantelEditor.h"
#include "engine/EngineTiming.h"
#include "guards/NumberText.h"
#include "guards/XmlGuard.h"

#include <cmath>
#include <set>

namespace
{
    // These names are the saved format. The functions that write state and those that read it
    // share them, so changing one cuts off that part of existing sessions and presets.
    const juce::Identifier stateType { "MoonfoldSpace" };
    const juce::Identifier paramTag { "PARAM" };
    const juce::Identifier idProperty { "id" };
    const juce::Identifier valueProperty { "value" };
    const juce::Identifier programProperty { "program" };
    const juce::Identifier mappingsTag { "MIDI_MAPPINGS" };
    const juce::Identifier compareTag { "COMPARE" };
    const juce::Identifier otherTag { "OTHER" };
    const juce::Identifier slotValueTag { "P" };
    const juce::Identifier activeProperty { "active" };
    const juce::Identifier presetProperty { "preset" };
    const juce::Identifier slotValueProperty { "v" };

    const juce::String userTagPrefix { "user:" };
    const juce::String programTagPrefix { "program:" };

    /** AudioProcessor::getXmlFromBinary, with the XML guard run on the very text it
        would hand to JUCE's recursive parser: a damaged or hostile state is ignored. */
    std::unique_ptr<juce::XmlElement> readStateXml (const void* data, int sizeInBytes)
    {
        constexpr juce::uint32 magicXmlNumber = 0x21324356;   // copyXmlToBinary's header

        // The header is two little-endian 32-bit numbers, the magic and the text's length, so at
        // least nine bytes are needed before any text can exist. The size is tested first because
        // the magic is read from the block.
        if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != magicXmlNumber)
            return {};

        // A length too large for int turns negative here and is refused by the next test.
        const auto stringLength = static_cast<int> (juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4)));

        if (stringLength <= 0)
            return {};

        // The stored length is not relied on alone: a block of 108 bytes that claims 500 bytes of
        // text is read for 100.
        const auto text = juce::String::fromUTF8 (static_cast<const char*> (data) + 8,
                                                  juce::jmin (sizeInBytes - 8, stringLength));

        return guards::isSafeXml (text) ? juce::parseXML (text) : nullptr;
    }

    /** A stored "program": a whole number in range, written in plain digits; anything
        else (a sign, an exponent, a fraction, a number past int) counts as 0. */
    int storedProgramIndex (const juce::var& stored, int numPrograms)
    {
        const auto text = stored.toString();

        // Nine digits cannot exceed 999999999, so the conversion fits in an int.
        if (text.isEmpty() || text.length() > 9 || ! text.containsOnly ("0123456789"))
            return 0;

        const auto index = text.getIntValue();
        return index < numPrograms ? index : 0;
    }

    /** Keeps one child per parameter ID, the last, as JUCE's parameter state sets
        live, so that no later session or preset file carries two for one ID. */
    void keepLastParamPerId (juce::ValueTree& tree)
    {
        std::set<juce::String> seen;

        // Going backwards meets the last child of an ID first, and a removal does not shift the
        // indices still to visit. With size 0.2, decay, then size 0.7, the 0.2 goes. Children
        // without an id stay.
        for (auto i = tree.getNumChildren(); --i >= 0;)
        {
            const auto child = tree.getChild (i);

            if (child.hasProperty (idProperty) && ! seen.insert (child.getProperty (idProperty).toString()).second)
                tree.removeChild (i, nullptr);
        }
    }

    bool isPresetProtected (const juce::String& parameterId)
    {
        return parameterId == mfrv::ParameterIds::bypass || parameterId == mfrv::ParameterIds::freeze;
    }
} // namespace

MFRVProcessor::BusesProperties MFRVProcessor::makeBuses()
{
    return BusesProperties()
        .withInput ("Input", juce::AudioChannelSet::stereo(), true)
        .withOutput ("Output", juce::AudioChannelSet::stereo(), true);
}

MFRVProcessor::MFRVProcessor()
    : juce::AudioProcessor (makeBuses()),
      valueTreeState (*this, nullptr, stateType, mfrv::createParameterLayout()),
      midiLearn (valueTreeState, processorLock)
{
    // Registered in getParameters order, which createCompareTree relies on when it pairs a
    // snapshot's values with parameters by index.
    for (auto* p : getParameters())
        undoHistory.addParameter (*p);

    // Looking the atomics up once spares the audio thread a search by name for each block. Their
    // index follows kParameterIdsInOrder, which getEngineParameters must match.
    for (size_t i = 0; i < rawParameterValues.size(); ++i)
    {
        rawParameterValues[i] = valueTreeState.getRawParameterValue (mfrv::kParameterIdsInOrder[i]);
        jassert (rawParameterValues[i] != nullptr);
    }

    setLatencySamples (0);

    // With these hooks a snapshot carries the preset's identity beside the values, so restoring
    // one can also bring back which preset is shown.
    undoHistory.setTagHooks ([this] { return getPresetTag(); },
                             [this] (const juce::String& tag) { setPresetTag (tag); });
}

MFRVProcessor::~MFRVProcessor() = default;

const juce::String MFRVProcessor::getName() const
{
    return "Halvorn";
}

void MFRVProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    // At least one channel is asked for, even when the host has no output enabled.
    engine.prepare (sampleRate, samplesPerBlock, juce::jmax (1, getTotalNumOutputChannels()));
}

void MFRVProcessor::releaseResources()
{
    engine.reset();
}

void MFRVProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;

    // Runs before the parameters are read below, so that a value it sets can count in this same
    // block.
    midiLearn.processMidi (midi);

    // Output channels without an input may hold leftovers. The layouts that isBusesLayoutSupported
    // accepts have equal sides, and then this loop does nothing.
    for (auto ch = getTotalNumInputChannels(); ch < getTotalNumOutputChannels(); ++ch)
        buffer.clear (ch, 0, buffer.getNumSamples());

    // The last good tempo stays in use when the host gives no position or no tempo, or one of 1 or
    // less. It is atomic because getTailLengthSeconds may read it on another thread.
    if (auto* hostPlayHead = getPlayHead())
        if (const auto position = hostPlayHead->getPosition())
            if (const auto bpm = position->getBpm())
                if (*bpm > 1.0)
                    hostBpm.store (*bpm, std::memory_order_relaxed);

    engine.process (buffer, getEngineParameters());
}

double MFRVProcessor::getTailLengthSeconds() const
{
    // Computed from the present parameters and tempo, so the answer changes as they do.
    return tailSeconds (getEngineParameters());
}

juce::AudioProcessorParameter* MFRVProcessor::getBypassParameter() const
{
    return valueTreeState.getParameter (mfrv::ParameterIds::bypass);
}

juce::AudioProcessorEditor* MFRVProcessor::createEditor()
{
    return new VantelEditor (*this);
}

int MFRVProcessor::getNumPrograms()
{
    return static_cast<int> (mfrv::getFactoryPresets().size());
}

int MFRVProcessor::getCurrentProgram()
{
    return currentProgram.load();
}

void MFRVProcessor::setCurrentProgram (int index)
{
    // An index out of range is ignored without touching the parameters or the undo history.
    if (index < 0 || index >= getNumPrograms())
        return;

    // A program change from a host thread still applies, but is not an undo step.
    const auto fromMessageThread = juce::MessageManager::existsAndIsCurrentThread();

    // Must come before the suppression below, so that edits already made are settled separately
    // from the values the program brings.
    if (fromMessageThread)
        undoHistory.commit();

    {
        const mfrv::UndoHistory::ScopedSuppress suppress (undoHistory);
        // Program and name change before the parameters, so a listener called during applyTo
        // already finds the new preset. The inner scope then lifts the suppression before the host
        // is told.
        currentProgram.store (index);
        setUserPresetName ({});
        mfrv::getFactoryPresets()[static_cast<size_t> (index)].applyTo (valueTreeState);
    }

    // Changes made from the window reach the host's program display; a host that
    // changes the program itself already knows.
    if (fromMessageThread)
        announceProgramChange();
}

void MFRVProcessor::announceProgramChange()
{
    updateHostDisplay (ChangeDetails().withProgramChanged (true));
}

const juce::String MFRVProcessor::getProgramName (int index)
{
    const auto& presets = mfrv::getFactoryPresets();
    return index >= 0 && index < static_cast<int> (presets.size()) ? presets[static_cast<size_t> (index)].name
                                                                    : juce::String();
}

void MFRVProcessor::resetToDefault()
{
    undoHistory.commit();

    {
        const mfrv::UndoHistory::ScopedSuppress suppress (undoHistory);
        // Program 0 names no values, so every parameter but bypass and freeze goes to its default.
        // Unlike setCurrentProgram, this commits and announces on whatever thread calls it.
        currentProgram.store (0);
        setUserPresetName ({});
        mfrv::getFactoryPresets().front().applyTo (valueTreeState);
    }

    announceProgramChange();
}

juce::String MFRVProcessor::getPresetTag() const
{
    const auto name = getUserPresetName();
    // A user preset's name takes precedence over the program number: the tag is "user:Dusk" while
    // one is named and "program:3" otherwise.
    return name.isNotEmpty() ? userTagPrefix + name : programTagPrefix + juce::String (currentProgram.load());
}

void MFRVProcessor::setPresetTag (const juce::String& tag)
{
    if (tag.startsWith (userTagPrefix))
    {
        // Only the first prefix is cut, so a name that itself contains "user:" survives the round
        // trip. The program number is left as it was.
        setUserPresetName (tag.fromFirstOccurrenceOf (userTagPrefix, false, false));
    }
    else if (tag.startsWith (programTagPrefix))
    {
        // The name must be emptied, or getPresetTag would go on reporting the user preset. A tag
        // with neither prefix changes nothing.
        setUserPresetName ({});
        currentProgram.store (storedProgramIndex (tag.fromFirstOccurrenceOf (programTagPrefix, false, false),
                                                  getNumPrograms()));
    }
}

EngineParameters MFRVProcessor::getEngineParameters() const noexcept
{
    // The numbers below are positions in kParameterIdsInOrder, so a reordered or inserted ID must
    // be matched here. Each load is atomic by itself, but the record is not one snapshot: a block
    // can see some values from before a preset change and some from after. No lock is taken, as
    // this runs on the audio thread.
    const auto raw = [this] (size_t i) { return rawParameterValues[i]->load (std::memory_order_relaxed); };

    EngineParameters p;
    p.size = raw (0);
    p.decay = raw (1);
    p.drift = raw (2);
    p.shimmer = raw (3);
    p.tone = raw (4);
    p.mix = raw (5);
    p.duck = raw (6);
    // Switches are stored as floats, and anything above the midpoint counts as on.
    p.freeze = raw (7) > 0.5f;
    p.sync = raw (8) > 0.5f;
    p.bpm = hostBpm.load (std::memory_order_relaxed);
    p.inputGainDb = raw (9);
    p.outputGainDb = raw (10);
    p.bypass = raw (11) > 0.5f;
    return p;
}

juce::ValueTree MFRVProcessor::copyCompleteState()
{
    // Serialised with MIDI learn's edits of the live tree.
    const juce::ScopedLock lock (processorLock);
    auto tree = valueTreeState.copyState();

    // Works on the copy only. A parameter with no child or no value gets its live value, so saved
    // state names each ID explicitly and does not depend on later defaults.
    for (auto* id : mfrv::kParameterIdsInOrder)
    {
        auto param = tree.getChildWithProperty (idProperty, juce::String (id));

        if (! param.isValid())
        {
            param = juce::ValueTree (paramTag);
            param.setProperty (idProperty, juce::String (id), nullptr);
            tree.appendChild (param, nullptr);
        }

        if (! param.hasProperty (valueProperty))
            param.setProperty (valueProperty, valueTreeState.getRawParameterValue (id)->load(), nullptr);
    }

    return tree;
}

juce::String MFRVProcessor::getUserPresetName() const
{
    // The lock covers copying the string out, so a reader cannot meet a name that is being
    // replaced.
    const juce::ScopedLock lock (presetNameLock);
    return userPresetName;
}

void MFRVProcessor::setUserPresetName (const juce::String& name)
{
    const juce::ScopedLock lock (presetNameLock);
    userPresetName = name;
}

void MFRVProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto stateTree = copyCompleteState();
    stateTree.setProperty (programProperty, currentProgram.load(), nullptr);

    // The mappings follow the parameters, and the compare slot comes last.
    const auto mappings = stateTree.getChildWithName (mappingsTag);

    if (mappings.isValid())
        stateTree.moveChild (stateTree.indexOf (mappings), stateTree.getNumChildren() - 1, nullptr);

    stateTree.appendChild (createCompareTree(), nullptr);

    if (auto xml = stateTree.createXml())
        copyXmlToBinary (*xml, destData);
}

void MFRVProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto xml = readStateXml (data, sizeInBytes);

    // Everything that can be refused is checked before the first write, so unusable data leaves
    // the current session as it was.
    if (xml == nullptr || ! xml->hasTagName (valueTreeState.state.getType()))
        return;

    auto stateTree = juce::ValueTree::fromXml (*xml);

    if (! stateTree.isValid())
        return;

    // The program and compare data are read and then taken out, because whatever stays becomes
    // part of the live tree and would return in every later copy, including preset files.
    const auto storedProgram = storedProgramIndex (stateTree.getProperty (programProperty), getNumPrograms());
    stateTree.removeProperty (programProperty, nullptr);

    // A ValueTree is a counted handle, so this one remains usable after its removal from the
    // parent. Without a compare child it is invalid, and restoreCompareTree then yields an empty
    // slot with A active.
    const auto compareTree = stateTree.getChildWithName (compareTag);
    stateTree.removeChild (compareTree, nullptr);
    keepLastParamPerId (stateTree);

    // The tree is replaced outside processorLock (the host hears of every change);
    // meanwhile MIDI learn keeps its hands off the tree and reloads right after.
    midiLearn.holdStateWrites();
    replaceParameterTree (stateTree);
    midiLearn.releaseStateWrites();

    currentProgram.store (storedProgram);

    midiLearn.loadFromState();
    restoreCompareTree (compareTree);

    // Comes last so that changes recorded while loading are dropped too; otherwise an undo could
    // step back into the previous session. The other slot's stacks belong to that session as well.
    const juce::ScopedLock lock (processorLock);
    undoHistory.clear();
    otherSlotStacks = {};
}

void MFRVProcessor::replaceParameterTree (const juce::ValueTree& tree)
{
    // Every stored value is read here, as a number limited to its parameter's range,
    // before JUCE reads it: JUCE's own text-to-number conversion overflows on long
    // exponents. A value that is not a finite number becomes the parameter's
    // default, as in the compare slot and preset files (JUCE would pass a NaN
    // through and push an infinity to the range's end).
    auto cleaned = tree.createCopy();

    // The loop variable is a handle to the same node, so setting a property on it changes cleaned.
    // The caller's tree stays untouched because cleaned is a deep copy.
    for (auto child : cleaned)
    {
        if (! child.hasProperty (valueProperty))
            continue;

        auto* param = valueTreeState.getParameter (child.getProperty (idProperty).toString());

        // Children that match no parameter, such as the MIDI mappings, pass through unchanged.
        if (param == nullptr)
            continue;

        const auto stored = guards::numberFrom (child.getProperty (valueProperty));
        const auto& range = param->getNormalisableRange();
        // On a range of 0 to 1, a stored 7 becomes 1. The default is kept normalised by the
        // parameter, so it is converted to the units the tree holds.
        const auto value = std::isfinite (stored) ? juce::jlimit (static_cast<double> (range.start), static_cast<double> (range.end), stored)
                                                  : static_cast<double> (param->convertFrom0to1 (param->getDefaultValue()));
        child.setProperty (valueProperty, value, nullptr);
    }

    valueTreeState.replaceState (cleaned);

    // Second pass: a parameter whose own value still differs from the tree's is set explicitly.
    // The tolerance keeps rounding in the conversion from causing needless host notifications.
    for (auto* p : getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);

        if (ranged == nullptr)
            continue;

        const auto* raw = valueTreeState.getRawParameterValue (ranged->getParameterID());

        if (raw == nullptr)
            continue;

        const auto value = raw->load();

        // A non-finite stored value would pass JUCE's range limits; it becomes the default.
        const auto normalised = std::isfinite (value) ? ranged->convertTo0to1 (value)
                                                      : ranged->getDefaultValue();

        if (! std::isfinite (value) || std::abs (ranged->getValue() - normalised) > 1.0e-6f)
            ranged->setValueNotifyingHost (normalised);
    }
}

juce::ValueTree MFRVProcessor::createCompareTree() const
{
    const juce::ScopedLock lock (compareLock);

    juce::ValueTree compare (compareTag);
    compare.setProperty (activeProperty, activeCompareSlot.load() == 1 ? "B" : "A", nullptr);

    // Only the inactive slot is written, since the active one is the live parameters already in
    // the state. An empty slot writes no child, which restoreCompareTree reads back as empty.
    if (! otherSlot.isEmpty())
    {
        juce::ValueTree other (otherTag);
        other.setProperty (presetProperty, otherSlot.tag, nullptr);

        const auto& params = getParameters();
        // The smaller count prevents reading past either list.
        const auto count = juce::jmin (otherSlot.values.size(), static_cast<size_t> (params.size()));

        for (size_t i = 0; i < count; ++i)
        {
            if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (params[static_cast<int> (i)]))
            {
                juce::ValueTree value (slotValueTag);
                // Values are saved by ID, not position, so a changed parameter order still
                // restores each to its own parameter. They are on the 0 to 1 scale, unlike the
                // PARAM children.
                value.setProperty (idProperty, withId->getParameterID(), nullptr);
                value.setProperty (slotValueProperty, static_cast<double> (otherSlot.values[i]), nullptr);
                other.appendChild (value, nullptr);
            }
        }

        compare.appendChild (other, nullptr);
    }

    return compare;
}

void MFRVProcessor::restoreCompareTree (const juce::ValueTree& compareTree)
{
    mfrv::UndoHistory::Snapshot stored;
    const auto other = compareTree.getChildWithName (otherTag);

    if (other.isValid())
    {
        stored.tag = other.getProperty (presetProperty).toString();

        // One value is pushed for every parameter, stored or not, because a snapshot is matched by
        // position and a gap would shift all that follow.
        for (auto* p : getParameters())
        {
            auto value = p->getDefaultValue();

            if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (p))
            {
                const auto child = other.getChildWithProperty (idProperty, withId->getParameterID());

                if (child.isValid() && child.hasProperty (slotValueProperty))
                {
                    const auto read = guards::numberFrom (child.getProperty (slotValueProperty));

                    // A value that is not finite would pass the clamp; it gives the default.
                    if (std::isfinite (read))
                        value = static_cast<float> (juce::jlimit (0.0, 1.0, read));
                }
            }

            stored.values.push_back (value);
        }
    }

    // A missing or unknown mark counts as slot A.
    const auto active = compareTree.getProperty (activeProperty).toString() == "B" ? 1 : 0;

    // All parsing is done before the lock, which then covers just the exchange of slot and active
    // mark.
    const juce::ScopedLock lock (compareLock);
    otherSlot = std::move (stored);
    activeCompareSlot.store (active);
}

mfrv::UndoHistory::Snapshot MFRVProcessor::getStoredCompareSlot() const
{
    const juce::ScopedLock lock (compareLock);
    return otherSlot;
}

void MFRVProcessor::selectCompareSlot (int slot)
{
    // Choosing the slot already active must do nothing; going on would swap in the other slot's
    // values.
    if ((slot != 0 && slot != 1) || slot == activeCompareSlot.load())
        return;

    auto live = undoHistory.capture();
    mfrv::UndoHistory::Snapshot target;

    {
        const juce::ScopedLock lock (compareLock);
        // A slot that was never filled starts as a copy of the live values, so the first switch
        // from A to B leaves the sound unchanged. The target is copied before the live snapshot
        // overwrites the stored slot.
        target = otherSlot.isEmpty() ? live : otherSlot;
        otherSlot = std::move (live);
        activeCompareSlot.store (slot);
    }

    {
        const juce::ScopedLock lock (processorLock);
        // Each slot has its own undo history, exchanged here before the values are restored so
        // that the history in use belongs to the slot being shown.
        undoHistory.swapStacks (otherSlotStacks);
    }

    // Recording stays suppressed until the function returns, so that switching slots is not taken
    // for an edit.
    const mfrv::UndoHistory::ScopedSuppress suppress (undoHistory);
    undoHistory.restore (target);
}

void MFRVProcessor::copyAToB()
{
    auto live = undoHistory.capture();

    // With B active, the live parameters are B and the stored slot is A, so A is restored over
    // them. With A active, the stored slot is B and is overwritten without touching the live
    // parameters.
    if (activeCompareSlot.load() != 0)
    {
        mfrv::UndoHistory::Snapshot slotA;

        {
            const juce::ScopedLock lock (compareLock);
            slotA = otherSlot;
        }

        // With nothing in A, or the same values in both, there is nothing to copy and the undo
        // history is left alone.
        if (slotA.isEmpty() || slotA == live)
            return;

        undoHistory.commit();
        const mfrv::UndoHistory::ScopedSuppress suppress (undoHistory);
        undoHistory.restore (slotA);
        return;
    }

    mfrv::UndoHistory::Snapshot previousB;

    {
        const juce::ScopedLock lock (compareLock);
        previousB = std::move (otherSlot);
        // Copied and not moved, since the live snapshot is compared with the previous B and stored
        // as its current state below.
        otherSlot = live;
    }

    const juce::ScopedLock lock (processorLock);
    auto& stacksOfB = otherSlotStacks;

    // The overwritten B becomes an undo step in B's own stack, so it can be brought back after
    // switching to B. An empty or identical B adds no step.
    if (! previousB.isEmpty() && previousB != live)
    {
        stacksOfB.undo.push_back (std::move (previousB));

        // At most one step is added per call, so dropping the oldest one is enough to keep the
        // limit.
        if (stacksOfB.undo.size() > static_cast<size_t> (mfrv::UndoHistory::maxDepth))
            stacksOfB.undo.erase (stacksOfB.undo.begin());
    }

    // B's old redo steps led on from values it no longer has.
    stacksOfB.redo.clear();
    stacksOfB.current = std::move (live);
}

bool MFRVProcessor::applyPresetXml (const juce::XmlElement& xml, const juce::String& presetName)
{
    // The tag is compared without regard to case, and a foreign file is refused before any
    // parameter or the undo history is touched.
    if (! xml.getTagName().equalsIgnoreCase (stateType.toString()))
        return false;

    auto tree = juce::ValueTree::fromXml (xml);
    keepLastParamPerId (tree);

    undoHistory.commit();

    {
        const mfrv::UndoHistory::ScopedSuppress suppress (undoHistory);

        for (auto* p : getParameters())
        {
            auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);

            if (ranged == nullptr || isPresetProtected (ranged->getParameterID()))
                continue;

            // A parameter the file does not mention goes to its default, so the result does not
            // depend on what was loaded before.
            auto target = ranged->getDefaultValue();
            const auto param = tree.getChildWithProperty (idProperty, ranged->getParameterID());

            if (param.isValid() && param.hasProperty (valueProperty))
            {
                const auto value = guards::numberFrom (param.getProperty (valueProperty));
                const auto& range = ranged->getNormalisableRange();

                // A value that is not finite would pass the range limits; it gives the default.
                if (std::isfinite (value))
                    target = ranged->convertTo0to1 (static_cast<float> (juce::jlimit (static_cast<double> (range.start),
                                                                                       static_cast<double> (range.end), value)));
            }

            // Parameters already in place send nothing; the others change inside a gesture, so the
            // host sees each as one complete edit.
            if (std::abs (ranged->getValue() - target) > 1.0e-7f)
            {
                ranged->beginChangeGesture();
                ranged->setValueNotifyingHost (target);
                ranged->endChangeGesture();
            }
        }
    }

    // A file without a program number gives 0. The name set next decides the preset tag as long as
    // it is not empty.
    currentProgram.store (storedProgramIndex (tree.getProperty (programProperty), getNumPrograms()));
    setUserPresetName (presetName);
    announceProgramChange();
    return true;
}

std::unique_ptr<juce::XmlElement> MFRVProcessor::createPresetXml()
{
    auto tree = copyCompleteState();
    tree.setProperty (programProperty, currentProgram.load(), nullptr);
    // Mappings stay with the session, and the compare slot is absent because only
    // getStateInformation adds it. Bypass and freeze are written, but applyPresetXml skips them.
    tree.removeChild (tree.getChildWithName (mappingsTag), nullptr);
    return tree.createXml();
}

bool MFRVProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    // Mono to mono and stereo to stereo pass; mono to stereo, or a disabled output, is refused.
    const auto output = layouts.getMainOutputChannelSet();

    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;

    return layouts.getMainInputChannelSet() == output;
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // The plug-in wrapper calls this for each instance and takes ownership of the result.
    return new MFRVProcessor();
}
