// Loads a VST3 bundle through JUCE's VST3 hosting and drives it offline as a host
// would: parameters, programs, bus layout, preparation, block rendering and state.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>
#include <vector>

namespace halvornhost
{
/** The block sizes a render hands the plug-in, used in turn and repeated. */
struct BlockPlan
{
    std::vector<int> sizes { 512 };

    static BlockPlan fixed (int size);
    /** Sizes 1..maxSize in a repeatable pseudo-random order. */
    static BlockPlan varying (int maxSize, int count = 64, juce::int64 seed = 1);
    /** Reads "512" or a comma-separated cycle such as "1,7,64,513". */
    static bool parse (const juce::String& text, BlockPlan& result);

    int largest() const;
    juce::String describe() const;
};

/** A play head that reports a tempo and a position that runs with the rendered samples. */
class OfflinePlayHead final : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override;

    void setTempo (double bpm) noexcept        { tempo.store (bpm); }
    void setSampleRate (double rate) noexcept  { sampleRate.store (rate); }
    void advance (int numSamples) noexcept     { position.fetch_add (numSamples); }
    void rewind() noexcept                     { position.store (0); }

private:
    std::atomic<double> tempo { 120.0 };
    std::atomic<double> sampleRate { 48000.0 };
    std::atomic<juce::int64> position { 0 };
};

/** One hosted instance of a VST3 plug-in. Call everything but render() and
    processBlock() on the message thread; those two belong to one audio thread. */
class OfflineHost
{
public:
    OfflineHost();
    ~OfflineHost();

    /** Loads the first plug-in in the bundle. The instance starts with stereo
        buses, prepared for nothing until prepare() is called. */
    juce::Result load (const juce::File& bundle, double sampleRate = 48000.0, int blockSize = 512);
    void unload();
    bool isLoaded() const noexcept { return instance != nullptr; }

    juce::AudioPluginInstance* getInstance() const noexcept { return instance.get(); }
    const juce::PluginDescription& getDescription() const noexcept { return description; }

    //==============================================================================
    int getNumParameters() const;
    juce::AudioProcessorParameter* getParameter (int index) const;

    /** Finds a parameter by index ("3"), by name ignoring case ("Decay") or by the
        hashed ID the VST3 interface gives it. */
    juce::AudioProcessorParameter* findParameter (const juce::String& nameOrIndex) const;

    /** One line per automatable parameter: index, name, current text, normalised
        value and VST3 ID. Parameters a host cannot automate (the MIDI controller
        stand-ins the VST3 wrapper adds) are counted in a last line. */
    juce::StringArray describeParameters() const;

    juce::Result setParameterValue (const juce::String& nameOrIndex, float normalisedValue);
    juce::Result setParameterText (const juce::String& nameOrIndex, const juce::String& text);
    juce::String getParameterText (const juce::String& nameOrIndex) const;

    //==============================================================================
    int getNumPrograms() const;
    juce::StringArray getProgramNames() const;
    /** Selects a program and then re-reads every parameter value (see
        refreshParameterValues), so the host shows the program's values. */
    juce::Result selectProgram (int index);

    /** JUCE's VST3 hosting keeps its own copy of the parameter values and does not
        update it from changes the plug-in makes itself (a program change made off
        the plug-in's message thread comes back only as output parameter changes).
        This reloads the plug-in's own state, which re-reads every value from its
        controller, as a host does after the plug-in reports changed values. */
    void refreshParameterValues();

    //==============================================================================
    /** Asks for a layout without changing the current one. The plug-in can only be
        asked while inactive, so a prepared instance is released and prepared again. */
    bool supportsLayout (const juce::AudioChannelSet& input, const juce::AudioChannelSet& output);
    /** Applies a layout; fails with a message when the plug-in refuses it. */
    juce::Result setLayout (const juce::AudioChannelSet& input, const juce::AudioChannelSet& output);
    /** Mono (1) or stereo (2) on both sides. */
    juce::Result setChannels (int numChannels);
    int getNumInputChannels() const;
    int getNumOutputChannels() const;

    //==============================================================================
    /** Prepares the plug-in; may be called again without release() in between. */
    juce::Result prepare (double sampleRate, int maxBlockSize);
    void release();
    bool isPrepared() const noexcept { return prepared; }
    double getSampleRate() const noexcept { return preparedRate; }
    int getMaxBlockSize() const noexcept { return preparedBlockSize; }

    OfflinePlayHead& getPlayHead() noexcept { return playHead; }

    /** Runs one block in place. The buffer holds at least the plug-in's channel
        count and at most getMaxBlockSize() samples. */
    void processBlock (juce::AudioBuffer<float>& block);

    /** Runs a whole buffer through the plug-in in place, in blocks of the plan.
        The buffer's channel count must be the plug-in's. */
    juce::Result render (juce::AudioBuffer<float>& buffer, const BlockPlan& plan);

    //==============================================================================
    juce::MemoryBlock saveState() const;
    juce::Result restoreState (const juce::MemoryBlock& state);
    juce::Result saveStateToFile (const juce::File& file) const;
    juce::Result loadStateFromFile (const juce::File& file);

private:
    juce::String nameOf (const juce::AudioProcessorParameter& parameter) const;

    juce::VST3PluginFormat format;
    juce::PluginDescription description;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    OfflinePlayHead playHead;
    juce::AudioBuffer<float> work;
    juce::MidiBuffer midi;
    bool prepared = false;
    double preparedRate = 0.0;
    int preparedBlockSize = 0;

    JUCE_DECLARE_NON_COPYABLE (OfflineHost)
};

/** The plug-in's own part (its VST3 component state) of a state saved by
    OfflineHost::saveState; empty when the state holds none. */
juce::MemoryBlock getComponentState (const juce::MemoryBlock& hostState);

/** A state for OfflineHost::restoreState that hands the plug-in exactly these
    component bytes, e.g. a damaged or foreign blob. */
juce::MemoryBlock makeHostState (const juce::MemoryBlock& componentState);

/** A mono or stereo channel set; disabled for anything else. */
juce::AudioChannelSet channelSetFor (int numChannels);
} // namespace halvornhost
