// Speed of the window, headless, at pixel scales 1 and 2:
//   BM_EditorAnimationFrame/<scale>  one timer tick while sound plays, with the
//       repaint of everything a tick may invalidate (the glint square, the logo
//       band and both meters), drawn into a window-sized picture;
//   BM_EditorOpen/<scale>            opening the window: the editor built, its
//       first full paint (sprites, layers and title made), and closing it again.
#include "editor/VantelEditor.h"
#include "processor/MFRVProcessor.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <memory>
#include <random>

namespace
{
/** JUCE's GUI started once for this program, with HOME in a temporary folder so
    the window's settings file lands there and not in the user's own. */
void startGui()
{
    static juce::File home;
    static const auto started = []
    {
        home = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("halvorn-bench-home", {}, false);
        home.createDirectory();
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        std::atexit ([] { home.deleteRecursively(); });

        // Kept to the end of the program: shutting JUCE down from a static
        // destructor would run after statics it still uses are gone.
        new juce::ScopedJuceInitialiser_GUI();
        return true;
    }();

    juce::ignoreUnused (started);
}

void fillNoise (juce::AudioBuffer<float>& buffer, float amplitude, unsigned seed)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> dist (-amplitude, amplitude);

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (ch, i, dist (rng));
}

/** Paints the window's content into a window-sized picture at the scale, clipped
    to a region, as the message thread's repaint of that region does. */
void repaint (VantelEditor& editor, juce::Image& canvas, float scale, const juce::RectangleList<int>& region)
{
    juce::Graphics g (canvas);
    g.addTransform (juce::AffineTransform::scale (scale));
    g.reduceClipRegion (region);
    editor.getContent().paintEntireComponent (g, false);
}

constexpr int sampleRate = 48000, blockSize = 512;

void BM_EditorAnimationFrame (benchmark::State& state)
{
    startGui();
    const auto scale = static_cast<float> (state.range (0));

    MFRVProcessor processor;
    processor.setPlayConfigDetails (2, 2, sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);

    // Shimmer and drift up so the glow, glints and meters all move.
    processor.valueTreeState.getParameter ("shimmer")->setValueNotifyingHost (0.5f);
    processor.valueTreeState.getParameter ("drift")->setValueNotifyingHost (0.8f);

    VantelEditor editor (processor);

    juce::AudioBuffer<float> noise (2, blockSize), block (2, blockSize);
    fillNoise (noise, 0.25f, 7);
    juce::MidiBuffer midi;

    juce::RectangleList<int> invalidated;
    invalidated.add (VantelEditor::glintSquare());
    invalidated.add (VantelEditor::logoBand());
    invalidated.add (editor.getInputMeter().getBounds());
    invalidated.add (editor.getOutputMeter().getBounds());

    juce::Image canvas (juce::Image::RGB, juce::roundToInt (960.0f * scale), juce::roundToInt (600.0f * scale), true);
    repaint (editor, canvas, scale, juce::Rectangle<int> (0, 0, 960, 600));

    auto playOneBlock = [&]
    {
        block.makeCopyOf (noise, true);
        processor.processBlock (block, midi);
    };

    // Warm up: the glow reaches its levels and their layers are made.
    for (int i = 0; i < 120; ++i)
    {
        playOneBlock();
        editor.timerCallback();
        repaint (editor, canvas, scale, invalidated);
    }

    for (auto _ : state)
    {
        state.PauseTiming();
        playOneBlock();
        state.ResumeTiming();

        editor.timerCallback();
        repaint (editor, canvas, scale, invalidated);
        benchmark::ClobberMemory();
    }

    state.counters["glow"] = editor.getGlowLevel();
    processor.releaseResources();
}

void BM_EditorOpen (benchmark::State& state)
{
    startGui();
    const auto scale = static_cast<float> (state.range (0));

    MFRVProcessor processor;
    processor.setPlayConfigDetails (2, 2, sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);

    juce::Image canvas (juce::Image::RGB, juce::roundToInt (960.0f * scale), juce::roundToInt (600.0f * scale), true);

    for (auto _ : state)
    {
        auto editor = std::make_unique<VantelEditor> (processor);
        repaint (*editor, canvas, scale, juce::Rectangle<int> (0, 0, 960, 600));
        editor.reset();
        benchmark::ClobberMemory();
    }

    processor.releaseResources();
}
} // namespace

BENCHMARK (BM_EditorAnimationFrame)->Arg (1)->Arg (2)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_EditorOpen)->Arg (1)->Arg (2)->Unit (benchmark::kMillisecond);
