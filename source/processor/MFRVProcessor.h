// The plug-in's audio processor: buses, parameters, the per-block hand-off to the
// reverb engine and the session state the host stores.
#pragma once

#include "EngineParameters.h"
#include "ParameterLayout.h"
#include "engine/ReverbEngine.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

/*  Threads, decided once for the whole processor:
    - The audio thread reads parameters only through rawParameterValues, writes
      hostBpm and the engine's meters, and takes no lock.
    - Hosts may call the state and program functions on any thread. currentProgram
      and hostBpm are atomics. processorLock guards userPresetName and every edit of
      ours to the parameter tree (and, as they arrive, the undo stacks and the MIDI
      mappings). It is never taken on the audio thread and never held while calling
      setValueNotifyingHost (JUCE's replaceState notifies the host, so it runs
      outside the lock under the tree state's own lock).

    Non-finite numbers, decided once: a typed "nan" or "inf" is refused (the value
    stays, see ParameterWithReading), a restored non-finite value becomes the
    parameter's default, and the mappings clamp non-finite inputs to their lower
    bound. */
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

    juce::AudioProcessorValueTreeState valueTreeState;
    ReverbEngine engine;
    std::atomic<int> currentProgram { 0 };

private:
    static BusesProperties makeBuses();
    void replaceParameterTree (const juce::ValueTree& tree);

    juce::CriticalSection processorLock;
    juce::String userPresetName;       // guarded by processorLock
    std::atomic<double> hostBpm { 120.0 };
    std::array<std::atomic<float>*, mfrv::kNumParameters> rawParameterValues {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MFRVProcessor)
};
