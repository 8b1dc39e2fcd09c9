/*
 * Chooses the bitmap for a pixel scale, preferring the stored pictures over a cached rescale, and
 * draws it with a filter picked by how closely its pixels match the target.
 */
#include "ScaledImage.h"

void ScaledImage::set (juce::Image oneX, juce::Image twoX)
{
    image1x = std::move (oneX);
    image2x = std::move (twoX);
    cached = {};
    cachedScale = 0.0f;
}

juce::Image ScaledImage::get (float scale, int designWidth, int designHeight)
{
    if (std::abs (scale - 1.0f) < 0.01f && image1x.isValid())
        return image1x;

    if (std::abs (scale - 2.0f) < 0.01f && image2x.isValid())
        return image2x;

    if (cached.isValid() && std::abs (cachedScale - scale) <= 0.001f)
        return cached;

    const auto& source = getSource();

    if (! source.isValid())
        return image1x;

    // At scale 1.5, a design size of 960 x 600 gives 1440 x 900 pixels; jmax keeps at least one
    // pixel each way.
    cached = source.rescaled (juce::jmax (1, juce::roundToInt ((float) designWidth * scale)),
                              juce::jmax (1, juce::roundToInt ((float) designHeight * scale)),
                              juce::Graphics::highResamplingQuality);
    cachedScale = scale;
    return cached;
}

void drawImageAt (juce::Graphics& g, const juce::Image& image, juce::Rectangle<float> area, float scale)
{
    if (! image.isValid())
        return;

    // A 1440-pixel image across 960 units at scale 1.5 has the ratio 1, so low quality suffices.
    const auto atPixelSize = std::abs (scale * area.getWidth() / (float) image.getWidth() - 1.0f) < 0.01f;
    g.setImageResamplingQuality (atPixelSize ? juce::Graphics::lowResamplingQuality
                                             : juce::Graphics::mediumResamplingQuality);
    g.drawImage (image, area, juce::RectanglePlacement::stretchToFit, false);
}
