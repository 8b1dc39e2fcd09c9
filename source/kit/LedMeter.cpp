/*
 * Turns linear peaks into decaying dB levels and paints them as two rows of LEDs between a caption
 * and a read-out. setLevels updates the stored levels and asks for a repaint only when one of them
 * has moved noticeably; paint then derives the lit LEDs and the text from those stored levels.
 */
#include "kit/LedMeter.h"

#include "kit/Palette.h"

#include <cmath>

namespace vantel
{
LedMeter::LedMeter (const FontPair* fontsToUse, const juce::String& captionToShow)
    : fonts (fontsToUse),
      caption (captionToShow)
{
    // An opaque component's parent is not drawn behind it, so paint has to keep filling the whole
    // area.
    setOpaque (true);
    setInterceptsMouseClicks (false, false);
}

LedMeter::~LedMeter() = default;

void LedMeter::setLevels (float peakLeft, float peakRight, double elapsedSeconds)
{
    const auto fall = (float) (elapsedSeconds * 26.0);

    const auto follow = [fall] (float shown, float peak)
    {
        // Testing the peak before taking the logarithm keeps zero, negative and NaN input out of
        // it. A gain of 0.5 gives about -6 dB.
        const auto d = (std::isfinite (peak) && peak > 0.0f) ? juce::jmax (20.0f * std::log10 (peak), -100.0f)
                                                             : -100.0f;
        // The fall stops at the new level: after 0.1 s, -10 dB drops by 2.6 to -12.6 dB, or only
        // to -11 dB if that is the peak.
        return d >= shown ? d : juce::jmax (shown - fall, d);
    };

    const auto newLeft = follow (leftDb, peakLeft);
    const auto newRight = follow (rightDb, peakRight);
    const auto moved = std::abs (newLeft - leftDb) > 0.05f || std::abs (newRight - rightDb) > 0.05f;

    leftDb = newLeft;
    rightDb = newRight;
    maxDb = juce::jmax (leftDb, rightDb);

    if (moved)
        repaint();
}

juce::String LedMeter::readoutText (float levelDb)
{
    if (levelDb <= -48.5f)
        return "-INF DB";

    auto number = juce::String (levelDb, 1);

    if (number == "-0.0") // a level just under 0 dB reads as 0.0, not as a negative zero
        number = "0.0";

    return number + " DB";
}

int LedMeter::litLeds (float levelDb)
{
    // -20 dB gives 28 / 48 * 12 = 7 LEDs. The clamp keeps the count within 0 to 12.
    return juce::roundToInt (juce::jlimit (0.0f, 1.0f, (levelDb + 48.0f) / 48.0f) * 12.0f);
}

TextRunList LedMeter::meterRuns() const
{
    const auto& p = palette();
    const auto& pair = fontsOrFallback (fonts);
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto letterFont = kitFont (pair, true, 6.5f);

    TextRunList runs;
    appendTextRun (runs, caption, kitFont (pair, true, 9.0f, 0.16f), { 0.0f, 1.0f, w, 11.0f },
                   p.text, juce::Justification::centred, false);
    appendTextRun (runs, readoutText (maxDb), kitFont (pair, false, 8.5f, 0.1f), { 0.0f, h - 12.0f, w, 11.0f },
                   p.textDim, juce::Justification::centred, false);
    // The letter boxes are centred 3.5 above and below the middle, level with the two LED rows in
    // paint.
    appendTextRun (runs, "L", letterFont, { 0.0f, h / 2.0f - 7.5f, 6.0f, 8.0f },
                   p.textDim, juce::Justification::centredLeft, false);
    appendTextRun (runs, "R", letterFont, { 0.0f, h / 2.0f - 0.5f, 6.0f, 8.0f },
                   p.textDim, juce::Justification::centredLeft, false);
    return runs;
}

void LedMeter::paint (juce::Graphics& g)
{
    const auto& p = palette();
    const auto h = (float) getHeight();

    g.fillAll (p.black);

    const float levels[] { leftDb, rightDb };

    for (int i = 0; i < 2; ++i)
    {
        const auto lit = litLeds (levels[i]);

        for (int j = 0; j < 12; ++j)
        {
            // Only the twelfth LED lights in the accent colour, from about -2 dB up.
            const auto colour = j < lit ? (j == 11 ? p.accent : p.text) : p.text.withAlpha (0.22f);
            const juce::Point<float> centre (12.0f + 5.8f * (float) j, h / 2.0f - 3.5f + 7.0f * (float) i);

            g.setColour (colour);
            g.fillEllipse (juce::Rectangle<float> (3.4f, 3.4f).withCentre (centre));
        }
    }

    drawTextRuns (g, meterRuns());
}
} // namespace vantel
