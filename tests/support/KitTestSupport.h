// Helpers for the widget kit's tests: the kit typefaces from the source tree (held
// until JUCE shuts down), headless snapshots at a pixel scale, pixel comparisons
// and screenshot files.
#pragma once

#include "kit/KitFonts.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>

namespace kittest
{
/** DM Sans regular and bold, read from the resources folder of the source tree. */
inline vantel::FontPair loadKitFonts()
{
    const auto folder = juce::File (HALVORN_RESOURCES_DIR).getChildFile ("window");

    const auto load = [&folder] (const char* fileName) -> juce::Typeface::Ptr
    {
        juce::MemoryBlock data;

        if (! folder.getChildFile (fileName).loadFileAsData (data) || data.isEmpty())
            return {};

        return juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize());
    };

    return { load ("DMSans-Regular.ttf"), load ("DMSans-Bold.ttf") };
}

/** The pair shared by every kit test, loaded once and released with JUCE's other
    objects at shutdown: a plain static would outlive JUCE's leak checks, which
    would then report the typefaces' glyphs as leaked and hide a real leak. */
inline const vantel::FontPair& kitFonts()
{
    struct Holder final : juce::DeletedAtShutdown
    {
        vantel::FontPair fonts = loadKitFonts();
    };

    static auto* holder = new Holder();
    return holder->fonts;
}

/** A black backdrop (as the window's footer and header bands are) holding one
    widget at its origin, so translucent widgets are seen over black. */
class Backdrop : public juce::Component
{
public:
    explicit Backdrop (juce::Component& widget)
    {
        setSize (widget.getWidth(), widget.getHeight());
        addAndMakeVisible (widget);
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }
};

/** The widget over black, rendered without a display at a pixel scale. */
inline juce::Image snapshot (juce::Component& widget, float scale)
{
    Backdrop backdrop (widget);
    const auto image = backdrop.createComponentSnapshot (backdrop.getLocalBounds(), true, scale);
    backdrop.removeChildComponent (&widget);
    return image;
}

/** The pixel of a snapshot at scale s that holds the design point (x, y). */
inline juce::Colour pixelAt (const juce::Image& image, float scale, float x, float y)
{
    return image.getPixelAt ((int) std::floor (x * scale), (int) std::floor (y * scale));
}

/** An opaque colour that results from painting the layer over the base. */
inline juce::Colour over (juce::Colour base, juce::Colour layer, float alpha)
{
    return base.interpolatedWith (layer.withAlpha (1.0f), alpha).withAlpha (1.0f);
}

/** Per-channel comparison of two colours within a tolerance in levels. */
inline ::testing::AssertionResult coloursNear (juce::Colour actual, juce::Colour expected, int tolerance)
{
    const auto diff = [] (juce::uint8 a, juce::uint8 b) { return std::abs ((int) a - (int) b); };
    const auto worst = juce::jmax (juce::jmax (diff (actual.getRed(), expected.getRed()),
                                               diff (actual.getGreen(), expected.getGreen())),
                                   juce::jmax (diff (actual.getBlue(), expected.getBlue()),
                                               diff (actual.getAlpha(), expected.getAlpha())));

    if (worst <= tolerance)
        return ::testing::AssertionSuccess();

    return ::testing::AssertionFailure() << "got " << actual.toDisplayString (true)
                                         << ", expected " << expected.toDisplayString (true)
                                         << " (off by " << worst << ", tolerance " << tolerance << ")";
}

/** A synthetic mouse event on a component, as the mouse source would send it. */
inline juce::MouseEvent mouseEvent (juce::Component& component, juce::Point<float> position, juce::ModifierKeys mods,
                                    bool dragged = false)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                             &component, &component, now, position, now, 1, dragged);
}

/** A press and release at a point with the given button. A right click also
    drags on the spot in between, as a hand does. (A synthetic left drag would
    leave the button's hover state, since no real mouse is over it.) */
inline void clickWith (juce::Component& component, juce::Point<float> position, juce::ModifierKeys button)
{
    const auto drag = button.isRightButtonDown();
    component.mouseDown (mouseEvent (component, position, button));

    if (drag)
        component.mouseDrag (mouseEvent (component, position, button, true));

    component.mouseUp (mouseEvent (component, position, button, drag));
}

/** Where the kit's screenshots go (created on demand). */
inline juce::File screenshotFile (const juce::String& name)
{
    const auto folder = juce::File (HALVORN_KIT_SCREENSHOT_DIR);
    folder.createDirectory();
    return folder.getChildFile (name + ".png");
}

inline bool writeScreenshot (const juce::Image& image, const juce::String& name)
{
    const auto file = screenshotFile (name);
    file.deleteFile();
    juce::FileOutputStream stream (file);
    juce::PNGImageFormat png;
    return stream.openedOk() && png.writeImageToStream (image, stream);
}

/** Stacks images vertically on a grey page with a small gap, for one screenshot per widget kind. */
inline juce::Image stackImages (const juce::Array<juce::Image>& images, int gap = 8)
{
    int w = 0, h = gap;

    for (const auto& image : images)
    {
        w = juce::jmax (w, image.getWidth());
        h += image.getHeight() + gap;
    }

    juce::Image page (juce::Image::ARGB, w + 2 * gap, h, true);
    juce::Graphics g (page);
    g.fillAll (juce::Colour (0xff404048));

    auto y = gap;

    for (const auto& image : images)
    {
        g.drawImageAt (image, gap, y);
        y += image.getHeight() + gap;
    }

    return page;
}

/** The horizontal extent [first, last] of pixels (in design units) whose brightness
    passes a threshold, within a band of rows; {-1, -1} when none. */
inline juce::Range<float> inkColumns (const juce::Image& image, float scale, juce::Rectangle<float> band,
                                      std::function<bool (juce::Colour)> isInk)
{
    const auto area = (band * scale).getSmallestIntegerContainer().getIntersection (image.getBounds());
    int first = -1, last = -1;

    for (int x = area.getX(); x < area.getRight(); ++x)
        for (int y = area.getY(); y < area.getBottom(); ++y)
            if (isInk (image.getPixelAt (x, y)))
            {
                if (first < 0)
                    first = x;

                last = x;
                break;
            }

    if (first < 0)
        return { -1.0f, -1.0f };

    return { (float) first / scale, (float) (last + 1) / scale };
}
} // namespace kittest
