// A picture at its design resolution and at twice that, with one cached rescale
// for the pixel scales in between; and the blit the window draws pictures with.
#pragma once

#include <juce_graphics/juce_graphics.h>

class ScaledImage
{
public:
    /** Stores both resolutions (either may be null) and drops the cached rescale. */
    void set (juce::Image oneX, juce::Image twoX);

    /** The picture to draw at this pixel scale for a design size of width x height
        units: the 1x or 2x picture itself at scale 1 or 2, else a rescale of the 2x
        picture (or the 1x one when there is no 2x), made once and kept until the
        scale changes. Null when neither picture is valid. */
    juce::Image get (float scale, int designWidth, int designHeight);

    /** True when either resolution is valid. */
    bool hasImage() const noexcept  { return image1x.isValid() || image2x.isValid(); }

    /** The sharpest picture there is: the 2x one when valid, else the 1x one. */
    const juce::Image& getSource() const noexcept  { return image2x.isValid() ? image2x : image1x; }

    juce::Image image1x, image2x;   // one and two pixels per design unit
    juce::Image cached;             // the last rescale for another scale
    float cachedScale = 0.0f;       // the scale `cached` was made for
};

/** Draws an image stretched into a rectangle of design units without filling its
    alpha with the current brush: low resampling quality when it lands at about
    its own pixel size at this scale, medium otherwise. */
void drawImageAt (juce::Graphics& g, const juce::Image& image, juce::Rectangle<float> area, float scale);
