// Helpers for the knob tests: the kit's typefaces from the source tree,
// headless snapshots at a given pixel scale, synthetic mouse events and a
// folder for the screenshots the tests write.
#pragma once

#include "kit/KitFonts.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace knobtests
{
inline juce::Typeface::Ptr loadTypeface (const char* fileName)
{
    juce::MemoryBlock data;

    if (! juce::File (KNOB_TESTS_SOURCE_DIR).getChildFile ("resources/window").getChildFile (fileName).loadFileAsData (data))
        return {};

    return juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize());
}

/** The DM Sans pair, loaded once per test run. */
inline const vantel::FontPair& kitFonts()
{
    static const vantel::FontPair fonts { loadTypeface ("DMSans-Regular.ttf"), loadTypeface ("DMSans-Bold.ttf") };
    return fonts;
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

/** The folder under the build tree where the tests leave their screenshots. */
inline juce::File screenshotFolder()
{
    auto folder = juce::File (KNOB_TESTS_OUTPUT_DIR).getChildFile ("kit-screenshots");
    folder.createDirectory();
    return folder;
}

inline bool writePng (const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream out (file);
    return out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out);
}
} // namespace knobtests
