// Two instances' windows open at once in one host. The host gives every view the
// same run loop (JUCE's VST3 hosting does, as Ardour does); when one of the windows
// goes, alone or with its instance, the other must still take real input and still
// paint what changes. Skipped when Xvfb is not installed.
#include "PluginWindow.h"
#include "WindowInput.h"
#include "XvfbServer.h"

using halvornhost::OfflineHost;
using halvornhost::PluginWindow;
using halvornhost::WindowInput;

namespace
{
/** True when the two pictures have the same pixels everywhere inside `area`. */
bool samePixelsIn (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;

    return true;
}

/** The instance of the fixture (`host`) and a second one beside it. */
class TwoWindows : public hostingtest::WindowFixture
{
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();

        if (IsSkipped() || HasFatalFailure())
            return;

        loadInto (secondHost);
    }

    OfflineHost secondHost;
};
} // namespace

TEST_F (TwoWindows, TheWindowThatStaysAnswersAndRepaintsAfterTheOtherGoes)
{
    struct Case { const char* what; bool firstGoes, instanceGoes; };
    const Case cases[] {
        { "the second window closed", false, false },
        { "the first window closed", true, false },
        { "the second instance removed with its window", false, true },
    };

    for (const auto& test : cases)
    {
        SCOPED_TRACE (test.what);

        if (! secondHost.isLoaded())
            loadInto (secondHost);

        auto& stayingHost = test.firstGoes ? secondHost : host;
        auto* size = stayingHost.findParameter ("Size");
        ASSERT_NE (size, nullptr);
        ASSERT_TRUE (stayingHost.setParameterText ("Size", "30").wasOk());

        // Side by side, so that neither window is drawn over the other.
        PluginWindow first (*host.getInstance()), second (*secondHost.getInstance());
        ASSERT_TRUE (first.open().wasOk());
        ASSERT_TRUE (second.open().wasOk());
        second.moveTo ({ first.getBounds().getRight(), 0 });

        auto& leaving = test.firstGoes ? first : second;
        auto& staying = test.firstGoes ? second : first;
        leaving.close();

        if (test.instanceGoes)
            secondHost.unload();

        WindowInput input (staying);
        ASSERT_TRUE (input.getStatus().wasOk()) << input.getStatus().getErrorMessage();

        // The Size knob (156 units across at 168, 300) in the window's pixels.
        const auto scale = (float) staying.getBounds().getWidth() / 960.0f;
        const auto at = [scale] (float x, float y) { return juce::Point<float> (x * scale, y * scale); };
        const auto knobArea = juce::Rectangle<float> (84.0f, 216.0f, 168.0f, 168.0f)
                                  .transformedBy (juce::AffineTransform::scale (scale)).getSmallestIntegerContainer();

        juce::Image beforeDrag, afterDrag, afterHostChange;
        ASSERT_TRUE (staying.capture (beforeDrag).wasOk());

        const auto valueBefore = size->getValue();
        ASSERT_TRUE (input.drag (at (168.0f, 340.0f), at (168.0f, 280.0f), 12).wasOk());
        WindowInput::pumpMessages (200);
        EXPECT_GT (size->getValue(), valueBefore) << "the drag did not reach the window that stayed";

        ASSERT_TRUE (staying.capture (afterDrag).wasOk());
        EXPECT_FALSE (samePixelsIn (beforeDrag, afterDrag, knobArea)) << "the window that stayed did not repaint the dragged knob";

        // A value the host sets is painted too.
        ASSERT_TRUE (stayingHost.setParameterText ("Size", "90").wasOk());
        ASSERT_TRUE (staying.capture (afterHostChange).wasOk());
        EXPECT_FALSE (samePixelsIn (afterDrag, afterHostChange, knobArea)) << "the window that stayed did not paint the host's value";
    }
}
