#include "KitKnob.h"

#include "KitPalette.h"
#include "Palette.h"

namespace vantel
{
KitKnob::KitKnob (const FontPair* baseFonts, int sizeClassToUse, juce::String name, juce::Colour accent,
                  juce::String labelToUse, int kindToUse, float diameterToUse, const FontPair* fontsToUse)
    : vantelkit::Knob (baseFonts, sizeClassToUse, std::move (name), accent),
      label (std::move (labelToUse)),
      kind (kindToUse),
      diameter (diameterToUse),
      fonts (fontsToUse)
{
}

KitKnob::~KitKnob() = default;

void KitKnob::placeAt (juce::Point<float> p)
{
    const float a = diameter;
    const float r = a / 2.0f;

    if (kind == vantelkit::smallKnob)
    {
        const juce::Rectangle<float> area (p.x - (a + 40.0f) / 2.0f, p.y - (r + 15.0f), a + 40.0f, a + 30.0f);
        setBounds (area.getSmallestIntegerContainer());
        centre = p - getPosition().toFloat();
        return;
    }

    const bool large = kind == vantelkit::largeKnob;
    const float above = large ? 28.0f : 23.0f;
    const float below = large ? 46.0f : 22.0f;
    const juce::Rectangle<float> area (p.x - r - 40.0f, p.y - (r + above), a + 80.0f, a + above + below);
    setBounds (area.getSmallestIntegerContainer());

    vantelkit::Knob::diameter = a;
    centre = p - getPosition().toFloat();
    vantelkit::Knob::centre = centre;
}

TextRunList KitKnob::captionRuns() const
{
    if (kind != vantelkit::smallKnob)
        return vantelkit::Knob::captionRuns();

    // Small knobs: the label above and the value below, nothing on the cap.
    const auto& kit = vantelkit::kitPalette();
    const auto state = getState();
    const auto& typefaces = fontsOrFallback (fonts);
    const float r = diameter / 2.0f;
    const float cx = centre.x, cy = centre.y;

    TextRunList runs;
    appendTextRun (runs, label, kitFont (typefaces, true, 9.0f, 0.16f), { cx - 30.0f, cy - r - 14.0f, 60.0f, 11.0f },
                   state.disabled ? kit.inkDisabled : kit.ink, juce::Justification::centred, false);

    if (onValueText)
    {
        // A disabled knob draws every text in inkDisabled.
        const auto colour = state.disabled ? kit.inkDisabled
                          : state.down     ? palette().accent.interpolatedWith (juce::Colours::white, 0.35f)
                                           : kit.inkDim;
        appendTextRun (runs, onValueText (getValue()), kitFont (typefaces, false, 8.5f, 0.1f),
                       { cx - 30.0f, cy + r + 3.0f, 60.0f, 11.0f }, colour, juce::Justification::centred, false);
    }

    return runs;
}

void KitKnob::paint (juce::Graphics& g)
{
    paintKnob (g, centre, diameter);
}

bool KitKnob::hitTest (int x, int y)
{
    return hitsKnob ({ (float) x, (float) y }, centre, diameter);
}

juce::Rectangle<int> KitKnob::textEntryArea() const
{
    return textEntryAreaAround (centre, diameter);
}

double KitKnob::wheelClockMs() const
{
    return juce::Time::getMillisecondCounterHiRes();
}

void KitKnob::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    const double now = wheelClockMs();
    const bool grouped = undoHistory != nullptr && now - lastWheelTime < wheelGroupingMs;
    lastWheelTime = now;

    if (grouped)
    {
        // The step's gesture must not record a snapshot of its own: the burst's first move did.
        const mfrv::UndoHistory::ScopedSuppress suppress (*undoHistory);
        vantelkit::Knob::mouseWheelMove (e, wheel);
    }
    else
    {
        vantelkit::Knob::mouseWheelMove (e, wheel);
    }
}
} // namespace vantel
