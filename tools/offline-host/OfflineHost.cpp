/*
 * Holds one VST3 plug-in and pushes audio through it block by block, as a host does but offline.
 * The calls build on each other: load first, then the layout, then prepare, then render. The
 * prepared flag, with its rate and block size, is shared by these calls and lets a layout change
 * take the plug-in down and bring it back. Failures come back as a Result with a message, and most
 * queries give an empty or zero answer while nothing is loaded. Saved states are JUCE's binary
 * XML, which the free functions at the end can open and build.
 */
#include "OfflineHost.h"

namespace halvornhost
{
namespace
{
    // The layout has exactly one input and one output bus, so side-chain or further buses are not
    // part of a request made here.
    juce::AudioProcessor::BusesLayout makeLayout (const juce::AudioChannelSet& input,
                                                  const juce::AudioChannelSet& output)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (input);
        layout.outputBuses.add (output);
        return layout;
    }

    juce::String describeSet (const juce::AudioChannelSet& set)
    {
        if (set.isDisabled())
            return "none";

        return set.getDescription() + " (" + juce::String (set.size()) + " channel" + (set.size() == 1 ? ")" : "s)");
    }

    // Accepts digits alone, so a sign, a blank, a decimal point or the empty text is not an index.
    bool isIndexText (const juce::String& text)
    {
        return text.isNotEmpty() && text.containsOnly ("0123456789");
    }

    // The root tag of the XML that JUCE's VST3 hosting writes around a plug-in's state. Changing
    // it would make restoreState refuse states that were saved before.
    constexpr const char* stateTag = "VST3PluginState";
} // namespace

//==============================================================================
BlockPlan BlockPlan::fixed (int size)
{
    BlockPlan plan;
    // A size below 1 becomes 1, since a block of no samples would never move a render forward.
    plan.sizes = { juce::jmax (1, size) };
    return plan;
}

BlockPlan BlockPlan::varying (int maxSize, int count, juce::int64 seed)
{
    juce::Random random (seed);
    BlockPlan plan;
    plan.sizes.clear();

    // Each size lies from 1 to maxSize, as nextInt leaves out its upper bound. The same seed gives
    // the same sizes, so a run can be repeated.
    for (int i = 0; i < juce::jmax (1, count); ++i)
        plan.sizes.push_back (1 + random.nextInt (juce::jmax (1, maxSize)));

    return plan;
}

// Reads a list such as "1, 7,64". The result is replaced only when every item is good, so on false
// the caller keeps its old plan.
bool BlockPlan::parse (const juce::String& text, BlockPlan& result)
{
    juce::StringArray items;
    items.addTokens (text, ",", {});
    items.trim();

    BlockPlan plan;
    plan.sizes.clear();

    for (auto& item : items)
    {
        // Six digits at most keep the value well inside an int. "1,,7" fails here, because its
        // middle item is empty.
        if (! isIndexText (item) || item.length() > 6)
            return false;

        const auto size = item.getIntValue();

        if (size < 1)
            return false;

        plan.sizes.push_back (size);
    }

    // An empty text yields no items, passes the loop untouched and is refused here.
    if (plan.sizes.empty())
        return false;

    result = plan;
    return true;
}

int BlockPlan::largest() const
{
    // Starting at 1 gives a usable size even for a plan without entries.
    int result = 1;

    for (auto size : sizes)
        result = juce::jmax (result, size);

    return result;
}

juce::String BlockPlan::describe() const
{
    juce::StringArray items;

    for (auto size : sizes)
        items.add (juce::String (size));

    return items.joinIntoString (",");
}

//==============================================================================
juce::Optional<juce::AudioPlayHead::PositionInfo> OfflinePlayHead::getPosition() const
{
    PositionInfo info;
    // Each value is read once into a local, so the seconds and the beat position below come from
    // the same sample position.
    const auto samples = position.load();
    const auto rate = sampleRate.load();
    const auto bpm = tempo.load();

    info.setBpm (bpm);
    info.setTimeSignature (TimeSignature {});
    info.setTimeInSamples (samples);
    info.setTimeInSeconds ((double) samples / rate);
    // The position is counted in quarter notes from sample 0: 48000 samples at 48000 Hz and 120
    // bpm are 1 s, or 2.0 quarter notes. The tempo is taken as constant from the start.
    info.setPpqPosition ((double) samples / rate * bpm / 60.0);
    info.setIsPlaying (true);
    return info;
}

//==============================================================================
OfflineHost::OfflineHost() = default;

OfflineHost::~OfflineHost()
{
    unload();
}

// Drops the current plug-in before it looks at the new one, so a failed load leaves no instance
// behind, not even the old one.
juce::Result OfflineHost::load (const juce::File& bundle, double sampleRate, int blockSize)
{
    unload();

    if (! bundle.exists())
        return juce::Result::fail ("The plug-in \"" + bundle.getFullPathName() + "\" does not exist.");

    if (! format.fileMightContainThisPluginType (bundle.getFullPathName()))
        return juce::Result::fail ("\"" + bundle.getFullPathName() + "\" is not a VST3 bundle (a folder ending in .vst3).");

    juce::OwnedArray<juce::PluginDescription> types;
    // This opens the bundle to ask what it holds, so a plug-in built for another machine shows up
    // as an empty list.
    format.findAllTypesForFile (types, bundle.getFullPathName());

    if (types.isEmpty())
        return juce::Result::fail ("No VST3 plug-in could be loaded from \"" + bundle.getFullPathName()
                                   + "\". Check that the bundle holds a plug-in built for this machine.");

    // A bundle may hold several plug-ins; the first one listed is used.
    description = *types.getFirst();

    juce::String error;
    instance = format.createInstanceFromDescription (description, sampleRate, blockSize, error);

    if (instance == nullptr)
        return juce::Result::fail ("The plug-in \"" + description.name + "\" could not be created"
                                   + (error.isNotEmpty() ? ": " + error : juce::String (".")));

    instance->setPlayHead (&playHead);
    // Tells the plug-in that it is rendering offline, where a block may take longer than its
    // playing time.
    instance->setNonRealtime (true);
    return juce::Result::ok();
}

void OfflineHost::unload()
{
    if (instance != nullptr)
    {
        // Resources are released and the play head is taken back while the instance still exists.
        // The instance holds a bare pointer to this object's play head, so it must not outlive it.
        release();
        instance->setPlayHead (nullptr);
        instance.reset();
    }

    description = {};
}

//==============================================================================
int OfflineHost::getNumParameters() const
{
    return instance != nullptr ? instance->getParameters().size() : 0;
}

juce::AudioProcessorParameter* OfflineHost::getParameter (int index) const
{
    if (instance == nullptr)
        return nullptr;

    // An index out of range gives nullptr, which is what JUCE's arrays return for pointers there.
    return instance->getParameters()[index];
}

// The generous length limit keeps long names whole, and since findParameter compares this same
// text, a listed name can be typed back.
juce::String OfflineHost::nameOf (const juce::AudioProcessorParameter& parameter) const
{
    return parameter.getName (1024);
}

// Tries an index, then the name without regard to case, then the exact parameter ID. When several
// parameters share a name the first one wins, and the others need their index or ID.
juce::AudioProcessorParameter* OfflineHost::findParameter (const juce::String& nameOrIndex) const
{
    if (instance == nullptr)
        return nullptr;

    const auto key = nameOrIndex.trim();
    const auto& parameters = instance->getParameters();

    // Up to five digits are read as an index and nothing else: "12" is parameter 12 or nullptr,
    // even if a parameter has that name. Longer numbers fall through to the names and IDs, because
    // VST3 IDs are often long numbers.
    if (isIndexText (key) && key.length() < 6)
        return parameters[key.getIntValue()];

    for (auto* parameter : parameters)
        if (nameOf (*parameter).equalsIgnoreCase (key))
            return parameter;

    for (auto* parameter : parameters)
        if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameter))
            if (hosted->getParameterID() == key)
                return parameter;

    return nullptr;
}

juce::StringArray OfflineHost::describeParameters() const
{
    juce::StringArray lines;

    if (instance == nullptr)
        return lines;

    int hidden = 0;

    for (auto* parameter : instance->getParameters())
    {
        // Parameters that cannot be automated are counted rather than listed. The printed index is
        // the real one, so gaps in the numbers are normal and each index works with --set.
        if (! parameter->isAutomatable())
        {
            ++hidden;
            continue;
        }

        juce::String id;

        if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameter))
            id = hosted->getParameterID();

        const auto value = parameter->getValue();
        lines.add (juce::String (parameter->getParameterIndex()).paddedLeft (' ', 3) + "  "
                   + nameOf (*parameter).paddedRight (' ', 10) + "  "
                   + parameter->getText (value, 128).paddedRight (' ', 12) + "  "
                   + juce::String (value, 4) + "  id " + id);
    }

    if (hidden > 0)
        lines.add ("     (" + juce::String (hidden) + " more that a host cannot automate, such as MIDI controller stand-ins)");

    return lines;
}

juce::Result OfflineHost::setParameterValue (const juce::String& nameOrIndex, float normalisedValue)
{
    auto* parameter = findParameter (nameOrIndex);

    if (parameter == nullptr)
        return juce::Result::fail ("The plug-in has no parameter \"" + nameOrIndex + "\". Use --list to see its parameters.");

    // The range is checked here as well as on the command line, because setParameterText and other
    // callers come through this method too.
    if (! std::isfinite (normalisedValue) || normalisedValue < 0.0f || normalisedValue > 1.0f)
        return juce::Result::fail ("The value for \"" + nameOrIndex + "\" must be a normalised number from 0 to 1.");

    // The gesture marks the beginning and end of one edit, as when a user moves a control in a
    // host.
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (normalisedValue);
    parameter->endChangeGesture();
    return juce::Result::ok();
}

juce::Result OfflineHost::setParameterText (const juce::String& nameOrIndex, const juce::String& text)
{
    auto* parameter = findParameter (nameOrIndex);

    if (parameter == nullptr)
        return juce::Result::fail ("The plug-in has no parameter \"" + nameOrIndex + "\". Use --list to see its parameters.");

    // The plug-in does the reading, so which units and spellings work depends on it.
    const auto value = parameter->getValueForText (text);

    if (! std::isfinite (value))
        return juce::Result::fail ("The plug-in could not read \"" + text + "\" as a value for \"" + nameOrIndex + "\".");

    // The finite check has to come before the clamp. A text beyond the range, converted to 1.2 for
    // instance, lands on 1.0 instead of failing.
    return setParameterValue (nameOrIndex, juce::jlimit (0.0f, 1.0f, value));
}

juce::String OfflineHost::getParameterText (const juce::String& nameOrIndex) const
{
    if (auto* parameter = findParameter (nameOrIndex))
        return parameter->getText (parameter->getValue(), 128);

    return {};
}

//==============================================================================
int OfflineHost::getNumPrograms() const
{
    return instance != nullptr ? instance->getNumPrograms() : 0;
}

juce::StringArray OfflineHost::getProgramNames() const
{
    juce::StringArray names;

    // The loop asks getNumPrograms, which is 0 without a plug-in, so the instance is not touched
    // when it is null.
    for (int i = 0; i < getNumPrograms(); ++i)
        names.add (instance->getProgramName (i));

    return names;
}

juce::Result OfflineHost::selectProgram (int index)
{
    if (instance == nullptr)
        return juce::Result::fail ("No plug-in is loaded.");

    const auto count = instance->getNumPrograms();

    if (index < 0 || index >= count)
        return juce::Result::fail ("Program " + juce::String (index) + " does not exist; the plug-in has "
                                   + juce::String (count) + " program" + (count == 1 ? "" : "s")
                                   + (count > 0 ? " (0 to " + juce::String (count - 1) + ")." : "."));

    instance->setCurrentProgram (index);
    // Without this the parameter values read afterwards could still be those from before the
    // program change.
    refreshParameterValues();
    return juce::Result::ok();
}

// Takes the plug-in's state and sets it straight back, so the hosting side picks up its parameter
// values again from that state. A plug-in that gives no state is left alone.
void OfflineHost::refreshParameterValues()
{
    if (instance == nullptr)
        return;

    juce::MemoryBlock state;
    instance->getStateInformation (state);

    if (! state.isEmpty())
        instance->setStateInformation (state.getData(), (int) state.getSize());
}

//==============================================================================
bool OfflineHost::supportsLayout (const juce::AudioChannelSet& input, const juce::AudioChannelSet& output)
{
    // The answer is false both for a refused layout and when nothing is loaded.
    if (instance == nullptr)
        return false;

    // The set-up is copied so that the plug-in can be inactive while it is asked and then be
    // prepared as before. Preparing again rewinds the play head, so asking in the middle of a
    // render loses the position.
    const auto wasPrepared = prepared;
    const auto rate = preparedRate;
    const auto blockSize = preparedBlockSize;

    if (wasPrepared)
        release();

    const auto supported = instance->checkBusesLayoutSupported (makeLayout (input, output));

    if (wasPrepared)
        prepare (rate, blockSize);

    return supported;
}

juce::Result OfflineHost::setLayout (const juce::AudioChannelSet& input, const juce::AudioChannelSet& output)
{
    if (instance == nullptr)
        return juce::Result::fail ("No plug-in is loaded.");

    const auto wasPrepared = prepared;
    const auto rate = preparedRate;
    const auto blockSize = preparedBlockSize;

    if (wasPrepared)
        release();

    const auto layout = makeLayout (input, output);
    // The layout is set only after the plug-in says it supports it; a refusal leaves the current
    // layout in place.
    const auto applied = instance->checkBusesLayoutSupported (layout) && instance->setBusesLayout (layout);

    // Preparing again comes before the failure is reported, so a refused layout still leaves a
    // prepared plug-in ready to render. It also sizes the work buffer for the channels now in
    // force.
    if (wasPrepared)
        prepare (rate, blockSize);

    if (! applied)
        return juce::Result::fail ("The plug-in refuses the layout: input " + describeSet (input)
                                   + ", output " + describeSet (output) + ".");

    return juce::Result::ok();
}

juce::Result OfflineHost::setChannels (int numChannels)
{
    if (numChannels != 1 && numChannels != 2)
        return juce::Result::fail ("The channel count must be 1 (mono) or 2 (stereo); "
                                   + juce::String (numChannels) + " was given.");

    const auto set = channelSetFor (numChannels);
    // Input and output get the same set, so mono in with stereo out has to go through setLayout.
    return setLayout (set, set);
}

int OfflineHost::getNumInputChannels() const
{
    return instance != nullptr ? instance->getTotalNumInputChannels() : 0;
}

int OfflineHost::getNumOutputChannels() const
{
    return instance != nullptr ? instance->getTotalNumOutputChannels() : 0;
}

//==============================================================================
juce::Result OfflineHost::prepare (double sampleRate, int maxBlockSize)
{
    if (instance == nullptr)
        return juce::Result::fail ("No plug-in is loaded.");

    // The negated form also refuses NaN, which would slip through two separate "too low" and "too
    // high" tests.
    if (! (sampleRate >= 8000.0 && sampleRate <= 768000.0))
        return juce::Result::fail ("The sample rate must lie between 8000 and 768000 Hz; "
                                   + juce::String (sampleRate) + " was given.");

    if (maxBlockSize < 1 || maxBlockSize > 65536)
        return juce::Result::fail ("The block size must lie between 1 and 65536 samples; "
                                   + juce::String (maxBlockSize) + " was given.");

    // JUCE plug-ins process in place, so one buffer must hold the wider side: mono in and stereo
    // out need 2 channels. At least one channel is kept even for a plug-in without audio buses.
    const auto numChannels = juce::jmax (1, instance->getTotalNumInputChannels(), instance->getTotalNumOutputChannels());
    work.setSize (numChannels, maxBlockSize, false, true, false);

    // No release in between: a host may prepare an active plug-in again. (Setting
    // the rate and block size on the instance first would make JUCE's VST3 hosting
    // skip the new set-up, so prepareToPlay alone does it.)
    instance->prepareToPlay (sampleRate, maxBlockSize);

    playHead.setSampleRate (sampleRate);
    playHead.rewind();
    prepared = true;
    preparedRate = sampleRate;
    preparedBlockSize = maxBlockSize;
    return juce::Result::ok();
}

void OfflineHost::release()
{
    // Resources are released only after a prepare, so calling this twice or without a plug-in does
    // no harm.
    if (instance != nullptr && prepared)
        instance->releaseResources();

    prepared = false;
}

// The caller must have prepared the plug-in and keep the block within the prepared size; this is
// asserted in debug builds only.
void OfflineHost::processBlock (juce::AudioBuffer<float>& block)
{
    jassert (prepared && block.getNumSamples() <= preparedBlockSize);
    instance->processBlock (block, midi);
    // The buffer is shared by all blocks, so events the plug-in wrote into it must not come back
    // as input for the next one.
    midi.clear();
    // Advancing after the call means that the plug-in sees the position of the block's first
    // sample while it works.
    playHead.advance (block.getNumSamples());
}

// Replaces the buffer's audio with the plug-in's output, block by block. It neither prepares nor
// rewinds, so a second call carries on from the play head's position and the plug-in's own state,
// such as a sounding tail.
juce::Result OfflineHost::render (juce::AudioBuffer<float>& buffer, const BlockPlan& plan)
{
    if (instance == nullptr)
        return juce::Result::fail ("No plug-in is loaded.");

    if (! prepared)
        return juce::Result::fail ("The plug-in must be prepared before rendering.");

    const auto inputs = instance->getTotalNumInputChannels();
    const auto outputs = instance->getTotalNumOutputChannels();

    // The buffer needs the wider of the two channel counts, because it carries the input in and
    // the output back.
    if (buffer.getNumChannels() != juce::jmax (inputs, outputs))
        return juce::Result::fail ("The audio has " + juce::String (buffer.getNumChannels()) + " channel(s) but the plug-in is set up for "
                                   + juce::String (juce::jmax (inputs, outputs)) + ".");

    if (plan.sizes.empty())
        return juce::Result::fail ("The block plan holds no block sizes.");

    const auto total = buffer.getNumSamples();
    size_t next = 0;

    for (int start = 0; start < total;)
    {
        // A size above the prepared one is cut down to it. With sizes 64,513, prepared for 512 and
        // 1000 samples to render, the blocks are 64, 512, 64 and a last one of 360.
        const auto wanted = juce::jlimit (1, preparedBlockSize, plan.sizes[next]);
        // The plan is a cycle: after the last size it starts again with the first.
        next = (next + 1) % plan.sizes.size();

        const auto length = juce::jmin (wanted, total - start);
        // Refers to the work buffer's memory with a shorter length, so no samples are allocated
        // for each block.
        juce::AudioBuffer<float> block (work.getArrayOfWritePointers(), work.getNumChannels(), 0, length);

        for (int channel = 0; channel < work.getNumChannels(); ++channel)
            block.copyFrom (channel, 0, buffer, channel, start, length);

        processBlock (block);

        // Only output channels are copied back; with more inputs than outputs the remaining
        // channels keep their input audio.
        for (int channel = 0; channel < outputs; ++channel)
            buffer.copyFrom (channel, start, block, channel, 0, length);

        start += length;
    }

    return juce::Result::ok();
}

//==============================================================================
juce::MemoryBlock OfflineHost::saveState() const
{
    juce::MemoryBlock state;

    if (instance != nullptr)
        instance->getStateInformation (state);

    return state;
}

juce::Result OfflineHost::restoreState (const juce::MemoryBlock& state)
{
    if (instance == nullptr)
        return juce::Result::fail ("No plug-in is loaded.");

    // getXmlFromBinary gives nullptr for data without JUCE's own header, so foreign files stop
    // here before they reach the plug-in.
    const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());

    if (xml == nullptr || ! xml->hasTagName (stateTag))
        return juce::Result::fail ("The data is not a plug-in state saved by this host.");

    instance->setStateInformation (state.getData(), (int) state.getSize());
    return juce::Result::ok();
}

juce::Result OfflineHost::saveStateToFile (const juce::File& file) const
{
    if (instance == nullptr)
        return juce::Result::fail ("No plug-in is loaded.");

    const auto state = saveState();

    // An empty state is reported as a failure, so no empty file is written that could not be
    // restored later.
    if (state.isEmpty())
        return juce::Result::fail ("The plug-in gave no state to save.");

    if (! file.getParentDirectory().createDirectory() || ! file.replaceWithData (state.getData(), state.getSize()))
        return juce::Result::fail ("\"" + file.getFullPathName() + "\" could not be written. Check that the folder exists and is writable.");

    return juce::Result::ok();
}

juce::Result OfflineHost::loadStateFromFile (const juce::File& file)
{
    if (! file.existsAsFile())
        return juce::Result::fail ("The state file \"" + file.getFullPathName() + "\" does not exist.");

    juce::MemoryBlock state;

    if (! file.loadFileAsData (state))
        return juce::Result::fail ("The state file \"" + file.getFullPathName() + "\" could not be read.");

    const auto result = restoreState (state);

    // The general message from restoreState is replaced by one that names the file.
    if (result.failed())
        return juce::Result::fail ("\"" + file.getFullPathName() + "\" is not a plug-in state saved by this host.");

    return result;
}

//==============================================================================
juce::MemoryBlock getComponentState (const juce::MemoryBlock& hostState)
{
    juce::MemoryBlock component;

    if (const auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize()))
        if (xml->hasTagName (stateTag))
            if (auto* element = xml->getChildByName ("IComponent"))
                component.fromBase64Encoding (element->getAllSubText());

    return component;
}

// The counterpart of getComponentState: what is wrapped here comes out there byte for byte. No
// controller state is added, so the result holds the component part alone.
juce::MemoryBlock makeHostState (const juce::MemoryBlock& componentState)
{
    juce::XmlElement xml (stateTag);
    xml.createNewChildElement ("IComponent")->addTextElement (componentState.toBase64Encoding());

    juce::MemoryBlock state;
    juce::AudioProcessor::copyXmlToBinary (xml, state);
    return state;
}

juce::AudioChannelSet channelSetFor (int numChannels)
{
    if (numChannels == 1)
        return juce::AudioChannelSet::mono();

    if (numChannels == 2)
        return juce::AudioChannelSet::stereo();

    // Any other count, 0 included, gives the disabled set, which describeSet prints as "none".
    return juce::AudioChannelSet::disabled();
}
} // namespace halvornhost
