// A two-channel meter of twelve LEDs per channel (4 dB each, -48 to 0 dB) with a
// caption above and the higher channel's level as a dB read-out below.
#pragma once

#include "kit/KitFonts.h"
#include "kit/TextRuns.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vantel
{
class LedMeter : public juce::Component
{
public:
    LedMeter (const FontPair* fontsToUse, const juce::String& captionToShow);
    ~LedMeter() override;

    const FontPair* fonts = nullptr; // the window's pair, not owned
    juce::String caption;            // "IN" or "OUT"
    float leftDb = -100.0f;          // shown level of the left channel
    float rightDb = -100.0f;         // shown level of the right channel
    float maxDb = -100.0f;           // the higher of the two, shown as the read-out

    /** Takes the latest peaks (linear gain; not finite counts as silence) and the
        seconds since the last call: a louder peak shows at once, a quieter one
        lets the shown level fall by 26 dB per second. */
    void setLevels (float peakLeft, float peakRight, double elapsedSeconds);

    /** The read-out's text for a level: "-INF DB" at -48.5 dB and below. */
    static juce::String readoutText (float levelDb);

    /** How many of the twelve LEDs a level lights. */
    static int litLeds (float levelDb);

    /** Caption, read-out and the channel letters. */
    TextRunList meterRuns() const;

    void paint (juce::Graphics&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LedMeter)
};
} // namespace vantel
