// Parameter texts as a host shows them through VST3, typed texts read back, and
// a sweep of every parameter from value to text and back.
#include "HostFixture.h"

using hostingtest::HostFixture;
using hostingtest::kParameterNames;

namespace
{
/** Normalised position of a value in parameter units. */
float normalised (const juce::String& name, float value)
{
    // The two gains run from -24 to +24 dB, a span of 48: 0 dB becomes 24 / 48 = 0.5 and +24 dB
    // becomes 1.
    if (name == "Input" || name == "Output")
        return (value + 24.0f) / 48.0f;

    // The other parameters are written in the tables as their normalised value already.
    return value;
}

// The inverse of normalised(), used to compare what was read in the unit the table is written in:
// 0.5 on Input gives 0.5 * 48 - 24 = 0 dB.
float parameterUnits (const juce::String& name, float normalisedValue)
{
    if (name == "Input" || name == "Output")
        return normalisedValue * 48.0f - 24.0f;

    return normalisedValue;
}
} // namespace

TEST_F (HostFixture, ShowsTheDocumentedTexts)
{
    // The rows sit on the edges where a text changes. Decay turns from "60 s" to "Infinite"
    // between 0.9994 and 0.9995, and Tone reads "Open" from 0.999. Output at -0.04 rounds to zero
    // and must show neither a minus nor a plus sign.
    const struct { const char* parameter; float value; const char* text; } cases[] {
        { "Size", 0.5f, "50 %" }, { "Mix", 0.35f, "35 %" }, { "Duck", 0.75f, "75 %" }, { "Shimmer", 0.0f, "0 %" },
        { "Drift", 0.004f, "0 %" }, { "Drift", 1.0f, "100 %" },
        { "Decay", 0.0f, "2.0 s" }, { "Decay", 0.4f, "7.8 s" }, { "Decay", 0.5f, "11 s" }, { "Decay", 0.9994f, "60 s" },
        { "Decay", 0.9995f, "Infinite" }, { "Decay", 1.0f, "Infinite" },
        { "Tone", 0.0f, "1.2 kHz" }, { "Tone", 0.5f, "8.1 kHz" }, { "Tone", 0.998f, "20.0 kHz" },
        { "Tone", 0.999f, "Open" }, { "Tone", 1.0f, "Open" },
        { "Input", 0.0f, "0.0 dB" }, { "Input", 24.0f, "+24.0 dB" }, { "Output", -24.0f, "-24.0 dB" },
        { "Output", 3.46f, "+3.5 dB" }, { "Input", -0.06f, "-0.1 dB" }, { "Output", -0.04f, "0.0 dB" },
        { "Freeze", 0.0f, "Off" }, { "Freeze", 1.0f, "On" }, { "Sync", 1.0f, "On" }, { "Bypass", 0.0f, "Off" },
    };

    // getText only formats the value it is given, so the parameters keep their settings and the
    // order of the rows does not matter.
    for (const auto& c : cases)
        EXPECT_EQ (parameter (c.parameter).getText (normalised (c.parameter, c.value), 128), c.text)
            << c.parameter << " at " << c.value;
}

TEST_F (HostFixture, ReadsTypedTexts)
{
    // A unit can change the meaning: for Decay a bare "2" is seconds and gives 0, while "50%" is a
    // position and gives 0.5. For Tone a bare "50" is a percentage. Numbers out of range are
    // clamped, so "500" gives 1 and "-40" gives -24 dB, and text without a number reads as 0.
    const struct { const char* parameter; const char* typed; float value; } cases[] {
        { "Mix", "35", 0.35f }, { "Mix", "35 %", 0.35f }, { "Size", "no number", 0.0f }, { "Duck", "500", 1.0f },
        { "Decay", "infinite", 1.0f }, { "Decay", "  INFINITE ", 1.0f }, { "Decay", "50%", 0.5f },
        { "Decay", "2", 0.0f }, { "Decay", "60", 0.995f }, { "Decay", "11.05", 0.5f },
        { "Tone", "50", 0.5f }, { "Tone", "8.1 kHz", 0.4986f }, { "Tone", "8100hz", 0.4986f }, { "Tone", "Open", 1.0f },
        { "Input", "+3.5 dB", 3.5f }, { "Output", "-40", -24.0f }, { "Input", "12", 12.0f },
        { "Freeze", "On", 1.0f }, { "Sync", "off", 0.0f },
    };

    for (const auto& c : cases)
    {
        const auto read = parameter (c.parameter).getValueForText (c.typed);
        // The tolerance is in the table's units, so it is 0.002 dB for the gains and 0.002 of the
        // whole range for the others.
        EXPECT_NEAR (parameterUnits (c.parameter, read), c.value, 2.0e-3f) << c.parameter << " typed \"" << c.typed << "\"";
    }

    // A typed time never reaches the infinite range.
    EXPECT_EQ (parameter ("Decay").getText (parameter ("Decay").getValueForText ("1000"), 64), "60 s");
}

// Text such as "nan" must leave a parameter where it is, unlike "no number", which reads as 0.
TEST_F (HostFixture, RefusesTypedNumbersThatAreNotFinite)
{
    // Values away from the defaults of 35 % and 0 dB, so that keeping the current value can be
    // told from falling back to the default.
    setText ("Mix", "40");
    setText ("Input", "-6");

    for (const auto* typed : { "nan", "NaN %", "inf", "-inf" })
    {
        SCOPED_TRACE (typed);

        for (const auto* name : { "Mix", "Decay", "Tone", "Input" })
        {
            auto& p = parameter (name);
            const auto read = p.getValueForText (typed);
            ASSERT_TRUE (std::isfinite (read)) << name;
            EXPECT_NEAR (read, p.getValue(), 1.0e-6f) << name;
        }

        // The call reports success even though nothing changes; the refusal shows only in the
        // value that stays.
        EXPECT_TRUE (host.setParameterText ("Mix", typed).wasOk());
        EXPECT_EQ (host.getParameterText ("Mix"), "40 %");
    }

    // A value that is not finite would spread into the audio, so the output is checked too.
    auto audio = render (halvornhost::TestSignal::noise, 0.1);
    EXPECT_TRUE (hostingtest::allFinite (audio));
}

// Compares texts rather than values, because rounding loses the exact position: many positions of
// Decay share the text "7.8 s".
TEST_F (HostFixture, EveryParameterTextReadsBackToTheSameText)
{
    for (int index = 0; index < (int) kParameterNames.size(); ++index)
    {
        const juce::String name (kParameterNames[(size_t) index]);
        auto& p = parameter (name);

        // Both ends are included, so "Infinite" and "Open" are read back as well. On Input, step 1
        // is -23.52 dB, shown as "-23.5 dB", which must read back to that same text.
        for (int step = 0; step <= 100; ++step)
        {
            const auto value = (float) step / 100.0f;
            const auto text = p.getText (value, 128);
            const auto back = p.getValueForText (text);

            ASSERT_TRUE (std::isfinite (back)) << name << " \"" << text << "\"";
            EXPECT_EQ (p.getText (back, 128), text) << name << " at " << value;
        }

        // And through the host's own set-by-text, as a user types it.
        const auto shown = p.getText (0.3f, 128);
        ASSERT_TRUE (host.setParameterText (name, shown).wasOk());
        EXPECT_EQ (host.getParameterText (name), shown) << name;
    }
}

TEST_F (HostFixture, ToneShowsKilohertzRisingToOpen)
{
    auto& tone = parameter ("Tone");
    // Starts below the lowest text of 1.2 kHz, so the first step passes the rising check.
    double last = 0.0;

    for (int step = 0; step <= 1000; ++step)
    {
        const auto value = (float) step / 1000.0f;
        const auto text = tone.getText (value, 128);

        // Steps 999 and 1000 end up here; they have no number to parse.
        if (value >= 0.999f)
        {
            EXPECT_EQ (text, "Open");
            continue;
        }

        ASSERT_TRUE (text.endsWith (" kHz")) << text;
        const auto number = text.upToFirstOccurrenceOf (" ", false, false);
        EXPECT_EQ (number.fromFirstOccurrenceOf (".", false, false).length(), 1) << text;

        const auto kilohertz = number.getDoubleValue();
        // Equal neighbours are allowed: one decimal between 1.2 and 20.0 leaves at most 189
        // different texts for about a thousand steps.
        EXPECT_GE (kilohertz, last) << text;
        EXPECT_GE (kilohertz, 1.2);
        EXPECT_LE (kilohertz, 20.0);
        last = kilohertz;
    }
}
