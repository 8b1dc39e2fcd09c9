/*
 * Builds a list of captions with appendTextRun and paints it with drawTextRuns; layout is kept
 * apart from drawing, so a caller can also walk the list and paint it by its own rule.
 */
#include "kit/TextRuns.h"

#include "kit/UpperCase.h"

namespace vantel
{
void appendTextRun (TextRunList& runs, const juce::String& text, const juce::Font& font,
                    juce::Rectangle<float> area, juce::Colour colour,
                    juce::Justification justification, bool halo)
{
    if (text.isEmpty())
        return;

    TextRun run;
    run.text = upperCase (text);
    run.font = font;
    run.area = area;
    run.justification = justification;
    run.colour = colour;
    run.halo = halo;
    // Set whether or not halo is true; drawTextRuns reads it only when halo is.
    run.haloColour = juce::Colours::black.withAlpha (0.42f);
    runs.push_back (std::move (run));
}

void drawTextRuns (juce::Graphics& g, const TextRunList& runs)
{
    static constexpr float haloOffsets[][2] { { 0.0f, 1.0f }, { 1.0f, 0.0f }, { -1.0f, 0.0f },
                                              { 0.0f, -1.0f }, { 0.0f, 1.6f } };

    for (const auto& run : runs)
    {
        g.setFont (run.font);

        if (run.halo)
        {
            g.setColour (run.haloColour);

            // The halo copies go down before the caption itself, which would otherwise be covered
            // by them.
            for (const auto& offset : haloOffsets)
                g.drawText (run.text, run.area.translated (offset[0], offset[1]), run.justification, false);
        }

        g.setColour (run.colour);
        g.drawText (run.text, run.area, run.justification, false);
    }
}
} // namespace vantel
