// The plug-in's window as a host drives it, under an Xvfb server of the test's own:
// opened and closed again and again while audio runs on another thread, resized
// through every window scale, and read back as a picture by halvorn-host's
// --snapshot. Skipped when Xvfb is not installed.
#include "HostCommandLine.h"
#include "HostFixture.h"
#include "PluginWindow.h"
#include "XvfbServer.h"

#include <atomic>
#include <thread>

using halvornhost::PluginWindow;

namespace
{
/** True when the picture is more than one flat colour: the plug-in drew into it. */
bool hasDrawing (const juce::Image& picture)
{
    // The top-left pixel is the reference, and every third pixel in both directions is compared
    // with it, so a 960 by 600 picture costs at most 320 x 200 = 64000 reads. Detail lying only
    // between the sampled pixels goes unseen. An empty picture runs no loop and gives false.
    const auto first = picture.getPixelAt (0, 0);

    for (int y = 0; y < picture.getHeight(); y += 3)
        for (int x = 0; x < picture.getWidth(); x += 3)
            if (picture.getPixelAt (x, y) != first)
                return true;

    return false;
}

/** Runs blocks of noise through the instance on a thread of its own, at about
    twice real time, until stopped. */
class AudioThread
{
public:
    // The host is kept by reference and used from the new thread at once, so it must be ready to
    // process before this object is made and must outlive it.
    explicit AudioThread (halvornhost::OfflineHost& hostToRun)
        : host (hostToRun),
          thread ([this] { run(); })
    {
    }

    ~AudioThread()
    {
        // Covers a test that returns early at a failed ASSERT: destroying a std::thread that is
        // still joinable ends the whole process.
        stop();
    }

    void stop()
    {
        keepRunning = false;

        // A second call finds nothing to join, so a test may stop the audio itself and still leave
        // the destructor to run.
        if (thread.joinable())
            thread.join();
    }

    int getBlocks() const noexcept        { return blocks.load(); }
    bool allFinite() const noexcept       { return finite.load(); }

private:
    void run()
    {
        const auto noise = halvornhost::makeTestSignal (halvornhost::TestSignal::noise, host.getSampleRate(),
                                                        host.getNumOutputChannels(), 0.25);
        juce::AudioBuffer<float> block (host.getNumOutputChannels(), host.getMaxBlockSize());

        // The position wraps early enough for a whole block to fit behind it, so the noise must be
        // longer than one block. With 12000 samples of noise and blocks of 512 the modulus is
        // 11488: after 11264 comes 11776 % 11488 = 288, and no copy reads past sample 11999.
        for (int position = 0; keepRunning; position = (position + block.getNumSamples()) % (noise.getNumSamples() - block.getNumSamples()))
        {
            for (int channel = 0; channel < block.getNumChannels(); ++channel)
                block.copyFrom (channel, 0, noise, channel, position, block.getNumSamples());

            host.processBlock (block);

            // The flag only ever goes from true to false, so one bad block is still known when the
            // run is over.
            if (! hostingtest::allFinite (block))
                finite = false;

            ++blocks;
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }
    }

    halvornhost::OfflineHost& host;
    std::atomic<bool> keepRunning { true }, finite { true };
    std::atomic<int> blocks { 0 };
    // Declared last because members are initialised in the order of declaration: run() may start
    // before the constructor returns, and it reads the host and the atomics above.
    std::thread thread;
};

using PluginWindowTest = hostingtest::WindowFixture;
} // namespace

TEST_F (PluginWindowTest, OpensAndClosesFiftyTimesWhileAudioRuns)
{
    // Made outside the loop, so blocks keep running while editors are built and deleted. On an
    // early return the window of that round is destroyed first, and the audio stops after it.
    AudioThread audio (host);

    for (int i = 0; i < 50; ++i)
    {
        SCOPED_TRACE ("opening " + juce::String (i + 1));
        PluginWindow window (*host.getInstance());
        ASSERT_TRUE (window.open().wasOk());
        ASSERT_NE (window.getEditor(), nullptr);
        EXPECT_FALSE (window.getBounds().isEmpty());

        // A picture is taken in the first and the last round only, to see that the fiftieth editor
        // still draws as the first did.
        if (i == 0 || i == 49)
        {
            juce::Image picture;
            ASSERT_TRUE (window.capture (picture).wasOk());
            EXPECT_EQ (picture.getBounds(), window.getBounds());
            EXPECT_TRUE (hasDrawing (picture)) << "the plug-in's view drew nothing";
        }

        window.close();
        // The processor holds a pointer to its editor until that editor is deleted, so null here
        // shows that close() itself deleted it, before the window's destructor could.
        EXPECT_EQ (host.getInstance()->getActiveEditor(), nullptr);
    }

    // Joining first makes the two results below final. More than 50 blocks means more than one per
    // opening on average, so the audio did run beside the windows.
    audio.stop();
    EXPECT_GT (audio.getBlocks(), 50);
    EXPECT_TRUE (audio.allFinite());
}

TEST_F (PluginWindowTest, ResizesThroughEveryScale)
{
    PluginWindow window (*host.getInstance());
    ASSERT_TRUE (window.open().wasOk());

    // The window's size steps, up and back down, as a host's user would drag them.
    for (auto scale : { 0.75, 1.0, 1.25, 1.5, 2.0, 1.25, 0.75, 1.0 })
    {
        SCOPED_TRACE ("scale " + juce::String (scale));
        // The steps keep the 960 by 600 shape: 0.75 gives 720 by 450, 1.25 gives 1200 by 750.
        const juce::Rectangle<int> wanted (juce::roundToInt (960 * scale), juce::roundToInt (600 * scale));
        EXPECT_EQ (window.resize (wanted.getWidth(), wanted.getHeight()), wanted);
        // The editor's position inside its parent does not matter here, only its size, so its
        // origin is dropped before comparing.
        EXPECT_EQ (window.getEditor()->getBounds().withZeroOrigin(), wanted);

        juce::Image picture;
        ASSERT_TRUE (window.capture (picture).wasOk());
        EXPECT_EQ (picture.getBounds(), wanted);
        EXPECT_TRUE (hasDrawing (picture));

        // The plug-in's own view covers the window: its far corner is not the
        // host's black placeholder around a view of the old size.
        const auto corner = picture.getClippedImage (picture.getBounds().removeFromRight (wanted.getWidth() / 8)
                                                                        .removeFromBottom (wanted.getHeight() / 8));
        // The corner is an eighth of each side: at scale 1.0 the 120 by 75 pixels from (840, 525).
        // A corner of one flat colour passes too, as long as it is not black.
        EXPECT_TRUE (hasDrawing (corner) || corner.getPixelAt (0, 0) != juce::Colours::black)
            << "the view did not follow the window";
    }
}

TEST_F (PluginWindowTest, SnapshotWritesThePictureOfTheWindow)
{
    juce::Rectangle<int> opening;
    {
        PluginWindow window (*host.getInstance());
        ASSERT_TRUE (window.open().wasOk());
        // Only the size outlives this block. The window is closed at its end, before the snapshot
        // run below opens one for itself.
        opening = window.getBounds();
    }

    const juce::TemporaryFile file (".png");
    const auto parsed = halvornhost::parseHostCommandLine ({ "--plugin", hostingtest::pluginBundle().getFullPathName(),
                                                            "--snapshot", file.getFile().getFullPathName(), "--scale", "1.25" });
    ASSERT_TRUE (parsed.ok) << parsed.error;

    const auto run = halvornhost::runHost (parsed.options);
    ASSERT_EQ (run.exitCode, 0) << run.error;
    EXPECT_TRUE (run.output.joinIntoString ("\n").contains ("Snapshot of the window")) << run.output.joinIntoString ("\n");

    const auto picture = juce::ImageFileFormat::loadFrom (file.getFile());
    ASSERT_TRUE (picture.isValid());
    // The expected size comes from the window as it opened, not from a fixed number: 960 by 600
    // would become 1200 by 750.
    EXPECT_EQ (picture.getWidth(), juce::roundToInt (opening.getWidth() * 1.25));
    EXPECT_EQ (picture.getHeight(), juce::roundToInt (opening.getHeight() * 1.25));
    EXPECT_TRUE (hasDrawing (picture));
}

TEST (PluginWindowCommandLine, SnapshotOptionsAreChecked)
{
    struct Case
    {
        juce::StringArray arguments;
        bool ok;
        // A piece of the expected error, so the rest of its wording may change without breaking
        // the test.
        const char* messagePart;
    };

    // The refused rows are a scale without a snapshot, a wrong file type, a scale below the range,
    // one that is no number, and an option at the end with no value. The "nan" row matters because
    // NaN compares false with both limits: a check that refuses only what is below 0.5 or above 4
    // would let it through.
    const Case cases[] {
        { { "--plugin", "x.vst3", "--snapshot", "window.png" }, true, "" },
        { { "--plugin", "x.vst3", "--snapshot", "window.png", "--scale", "2" }, true, "" },
        { { "--plugin", "x.vst3", "--scale", "2" }, false, "--snapshot" },
        { { "--plugin", "x.vst3", "--snapshot", "window.jpg" }, false, ".png" },
        { { "--plugin", "x.vst3", "--snapshot", "window.png", "--scale", "0.2" }, false, "0.5 to 4" },
        { { "--plugin", "x.vst3", "--snapshot", "window.png", "--scale", "nan" }, false, "0.5 to 4" },
        { { "--plugin", "x.vst3", "--snapshot" }, false, "needs a value" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.arguments.joinIntoString (" "));
        const auto parsed = halvornhost::parseHostCommandLine (c.arguments);
        EXPECT_EQ (parsed.ok, c.ok) << parsed.error;
        EXPECT_TRUE (parsed.error.contains (c.messagePart)) << parsed.error;
    }
}

TEST (PluginWindowCommandLine, SnapshotWithoutDisplaySaysHowToGetOne)
{
    // Only meaningful before any test has started Xvfb in this process.
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty())
        GTEST_SKIP() << "a display is set";

    const juce::TemporaryFile file (".png");
    const auto parsed = halvornhost::parseHostCommandLine ({ "--plugin", hostingtest::pluginBundle().getFullPathName(),
                                                            "--snapshot", file.getFile().getFullPathName() });
    ASSERT_TRUE (parsed.ok);
    const auto run = halvornhost::runHost (parsed.options);
    EXPECT_EQ (run.exitCode, 1);
    EXPECT_TRUE (run.error.contains ("Xvfb")) << run.error;
    // TemporaryFile only picks a name and creates nothing, so a file here could only have been
    // written by the failed run.
    EXPECT_FALSE (file.getFile().exists());
}
