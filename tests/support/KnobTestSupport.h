// Helpers for the knob tests, beside the kit's own: the typefaces held until
// JUCE shuts down, transparent snapshots at a pixel scale, pixel distances and
// mouse events with their own time and press position.
#pragma once

#include "KitTestSupport.h"
#include "kit/KitFonts.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace knobtests
{
/** The DM Sans pair, loaded once and released with JUCE's other objects at
    shutdown (a plain static would outlive JUCE's leak checks). */
inline const vantel::FontPair& kitFonts()
{
    struct Holder final : juce::DeletedAtShutdown
    {
        vantel::FontPair fonts = kittest::loadKitFonts();
    };

    static auto* holder = new Holder();
    return holder->fonts;
}

/** The component drawn without a display, at the given physical pixel scale. */
inline juce::Image snapshot (juce::Component& component, float scale)
{
    return component.createComponentSnapshot (component.getLocalBounds(), true, scale);
}

/** The pixel under a point given in the component's own units. */
inline juce::Colour pixelAt (const juce::Image& image, juce::Point<float> point, float scale)
{
    return image.getPixelAt ((int) std::floor (point.x * scale), (int) std::floor (point.y * scale));
}

/** Largest difference of the four channels, in levels of 0..255. */
inline int channelDistance (juce::Colour a, juce::Colour b)
{
    return juce::jmax (std::abs ((int) a.getAlpha() - (int) b.getAlpha()),
                       std::abs ((int) a.getRed() - (int) b.getRed()),
                       std::abs ((int) a.getGreen() - (int) b.getGreen()),
                       std::abs ((int) a.getBlue() - (int) b.getBlue()));
}

inline juce::MouseEvent mouseEvent (juce::Component& component, juce::Point<float> position, juce::ModifierKeys mods,
                                    juce::Point<float> downPosition, juce::Time time = juce::Time::getCurrentTime(),
                                    int clicks = 1)
{
    return { juce::Desktop::getInstance().getMainMouseSource(), position, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
             &component, &component, time, downPosition, time, clicks, position != downPosition };
}

/** Writes a screenshot PNG into the kit's screenshot folder under the build tree. */
inline bool writeScreenshot (const juce::Image& image, const juce::String& name)
{
    return kittest::writeScreenshot (image, name);
}
} // namespace knobtests
