#include "MFRVProcessor.h"

#include "engine/EngineTiming.h"

#include <cmath>

namespace
{
    const juce::Identifier stateType { "MoonfoldSpace" };
    const juce::Identifier paramTag { "PARAM" };
    const juce::Identifier idProperty { "id" };
    const juce::Identifier valueProperty { "value" };
    const juce::Identifier programProperty { "program" };
} // namespace

MFRVProcessor::BusesProperties MFRVProcessor::makeBuses()
{
    return BusesProperties()
        .withInput ("Input", juce::AudioChannelSet::stereo(), true)
        .withOutput ("Output", juce::AudioChannelSet::stereo(), true);
}

MFRVProcessor::MFRVProcessor()
    : juce::AudioProcessor (makeBuses()),
      valueTreeState (*this, nullptr, stateType, mfrv::createParameterLayout())
{
    for (size_t i = 0; i < rawParameterValues.size(); ++i)
    {
        rawParameterValues[i] = valueTreeState.getRawParameterValue (mfrv::kParameterIdsInOrder[i]);
        jassert (rawParameterValues[i] != nullptr);
    }

    setLatencySamples (0);
}

MFRVProcessor::~MFRVProcessor() = default;

const juce::String MFRVProcessor::getName() const
{
    return "Halvorn";
}

void MFRVProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    engine.prepare (sampleRate, samplesPerBlock, juce::jmax (1, getTotalNumOutputChannels()));
}

void MFRVProcessor::releaseResources()
{
    engine.reset();
}

void MFRVProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    for (auto ch = getTotalNumInputChannels(); ch < getTotalNumOutputChannels(); ++ch)
        buffer.clear (ch, 0, buffer.getNumSamples());

    if (auto* hostPlayHead = getPlayHead())
        if (const auto position = hostPlayHead->getPosition())
            if (const auto bpm = position->getBpm())
                if (*bpm > 1.0)
                    hostBpm.store (*bpm, std::memory_order_relaxed);

    engine.process (buffer, getEngineParameters());
}

double MFRVProcessor::getTailLengthSeconds() const
{
    return tailSeconds (getEngineParameters());
}

juce::AudioProcessorParameter* MFRVProcessor::getBypassParameter() const
{
    return valueTreeState.getParameter (mfrv::ParameterIds::bypass);
}

juce::AudioProcessorEditor* MFRVProcessor::createEditor()
{
    // Until the kit's window is in, hosts get JUCE's generic editor.
    return new juce::GenericAudioProcessorEditor (*this);
}

int MFRVProcessor::getNumPrograms()
{
    return 1;
}

int MFRVProcessor::getCurrentProgram()
{
    return currentProgram.load();
}

void MFRVProcessor::setCurrentProgram (int index)
{
    if (index >= 0 && index < getNumPrograms())
        currentProgram.store (index);
}

const juce::String MFRVProcessor::getProgramName (int index)
{
    return index == 0 ? juce::String ("Init") : juce::String();
}

EngineParameters MFRVProcessor::getEngineParameters() const noexcept
{
    const auto raw = [this] (size_t i) { return rawParameterValues[i]->load (std::memory_order_relaxed); };

    EngineParameters p;
    p.size = raw (0);
    p.decay = raw (1);
    p.drift = raw (2);
    p.shimmer = raw (3);
    p.tone = raw (4);
    p.mix = raw (5);
    p.duck = raw (6);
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
    auto tree = valueTreeState.copyState();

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
    const juce::ScopedLock lock (processorLock);
    return userPresetName;
}

void MFRVProcessor::setUserPresetName (const juce::String& name)
{
    const juce::ScopedLock lock (processorLock);
    userPresetName = name;
}

void MFRVProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto stateTree = copyCompleteState();
    stateTree.setProperty (programProperty, currentProgram.load(), nullptr);

    if (auto xml = stateTree.createXml())
        copyXmlToBinary (*xml, destData);
}

void MFRVProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto xml = getXmlFromBinary (data, sizeInBytes);

    if (xml == nullptr || ! xml->hasTagName (valueTreeState.state.getType()))
        return;

    auto stateTree = juce::ValueTree::fromXml (*xml);

    if (! stateTree.isValid())
        return;

    const auto storedProgram = static_cast<int> (stateTree.getProperty (programProperty, 0));
    stateTree.removeProperty (programProperty, nullptr);

    replaceParameterTree (stateTree);

    currentProgram.store (storedProgram >= 0 && storedProgram < getNumPrograms() ? storedProgram : 0);
}

void MFRVProcessor::replaceParameterTree (const juce::ValueTree& tree)
{
    valueTreeState.replaceState (tree);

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

bool MFRVProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();

    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;

    return layouts.getMainInputChannelSet() == output;
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new MFRVProcessor();
}
