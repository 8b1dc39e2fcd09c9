/*
 * Holds the processor's parameters to fixed tables: their order, ranges and defaults, the text
 * shown for a value, and the value read from a typed text. Two scales are in play, the plain value
 * (dB for input and output, 0 to 1 for the others) and the normalised 0 to 1 value that JUCE
 * passes around. The fixture's helpers convert between them, so the tables can use plain values.
 * Tone and decay get tests of their own, because their texts show a frequency or a time and end in
 * a word, Open or Infinite.
 */
#include "parameters/ParameterMappings.h"
#include "processor/MFRVProcessor.h"
#include "processor/ParameterLayout.h"

#include <gtest/gtest.h>

namespace
{
    // GoogleTest builds a new fixture for each test, so a value set in one test is not seen by the
    // next.
    class ParameterLayoutTest : public testing::Test
    {
    protected:
        juce::RangedAudioParameter& param (const char* id)
        {
            auto* p = processor.valueTreeState.getParameter (id);
            // Reports an unknown ID by name. The ASSERT macros return without a value and so can't
            // be used in a function that returns a reference.
            EXPECT_NE (p, nullptr) << id;
            return *p;
        }

        juce::String textFor (const char* id, float value)
        {
            // Takes the plain value and normalises it first, because getText expects 0 to 1: 0 dB
            // goes in as 0.5.
            auto& p = param (id);
            return p.getText (p.convertTo0to1 (value), 0);
        }

        float valueFor (const char* id, const juce::String& text)
        {
            // The reverse of textFor: the typed text gives a normalised value, which is turned
            // back into a plain one. For input, "12" is read as 0.75 and returned as 12 dB.
            auto& p = param (id);
            return p.convertFrom0to1 (p.getValueForText (text));
        }

        MFRVProcessor processor;
    };

    struct TextCase
    {
        const char* id;
        float value;
        const char* text;
    };

    // The mirror of TextCase: the text is what a user types and the value is the plain one it
    // should give.
    struct ReadingCase
    {
        const char* id;
        const char* text;
        float value;
    };
} // namespace

TEST_F (ParameterLayoutTest, TwelveParametersInOrderWithRangesDefaultsAndLabels)
{
    struct Expected
    {
        const char* id;
        const char* name;
        float start, end, defaultValue;
        const char* label;
    };

    const Expected expected[] = {
        { "size",    "Size",    0, 1, 0.5f,  "%" },  { "decay",  "Decay",  0, 1, 0.4f,  "%" },
        { "drift",   "Drift",   0, 1, 0.5f,  "%" },  { "shimmer", "Shimmer", 0, 1, 0.0f, "%" },
        { "tone",    "Tone",    0, 1, 0.5f,  "%" },  { "mix",    "Mix",    0, 1, 0.35f, "%" },
        { "duck",    "Duck",    0, 1, 0.75f, "%" },  { "freeze", "Freeze", 0, 1, 0.0f,  "" },
        { "sync",    "Sync",    0, 1, 1.0f,  "" },   { "input",  "Input", -24, 24, 0.0f, "dB" },
        { "output",  "Output", -24, 24, 0.0f, "dB" }, { "bypass", "Bypass", 0, 1, 0.0f,  "" },
    };

    const auto& params = processor.getParameters();
    // Must stop the test on a mismatch, as the loop below indexes twelve entries.
    ASSERT_EQ (params.size(), 12);

    for (int i = 0; i < 12; ++i)
    {
        const auto& e = expected[i];
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->getParameterID(), e.id) << i;
        EXPECT_EQ (p->getName (100), e.name);
        EXPECT_EQ (p->getLabel(), e.label) << e.id;
        EXPECT_FLOAT_EQ (p->getNormalisableRange().start, e.start) << e.id;
        EXPECT_FLOAT_EQ (p->getNormalisableRange().end, e.end) << e.id;
        // getDefaultValue is normalised, so it is converted before the comparison: 0 dB is stored
        // as 0.5.
        EXPECT_FLOAT_EQ (p->convertFrom0to1 (p->getDefaultValue()), e.defaultValue) << e.id;
        EXPECT_EQ (p->getVersionHint(), 1);
        EXPECT_TRUE (p->isAutomatable());
        // The ID table has to follow the layout index by index, so a parameter added or moved in
        // one must change in the other.
        EXPECT_EQ (juce::String (mfrv::kParameterIdsInOrder[(size_t) i]), e.id);
    }

    // The host must be given the very parameter object at the end of the list, not another with
    // the same meaning.
    EXPECT_EQ (processor.getBypassParameter(), params[11]);
}

TEST_F (ParameterLayoutTest, ValuesShowTheirTexts)
{
    // Several values sit on either side of a switch: decay turns to Infinite at 0.9995 and tone to
    // Open at 0.999. For the gains, -0.04 rounds to zero and must lose its minus sign.
    const TextCase cases[] = {
        { "size", 0.5f, "50 %" },       { "mix", 0.35f, "35 %" },         { "duck", 0.75f, "75 %" },
        { "shimmer", 0.0f, "0 %" },     { "drift", 0.004f, "0 %" },
        { "decay", 0.0f, "2.0 s" },     { "decay", 0.4f, "7.8 s" },       { "decay", 0.5f, "11 s" },
        { "decay", 0.9994f, "60 s" },   { "decay", 0.9995f, "Infinite" }, { "decay", 1.0f, "Infinite" },
        { "tone", 0.0f, "1.2 kHz" },    { "tone", 0.5f, "8.1 kHz" },      { "tone", 0.998f, "20.0 kHz" },
        { "tone", 0.999f, "Open" },     { "tone", 1.0f, "Open" },
        { "input", 0.0f, "0.0 dB" },    { "output", 24.0f, "+24.0 dB" },  { "input", -24.0f, "-24.0 dB" },
        { "input", 3.46f, "+3.5 dB" },  { "output", -0.06f, "-0.1 dB" },  { "output", -0.04f, "0.0 dB" },
        { "freeze", 0.0f, "Off" },      { "sync", 1.0f, "On" },           { "bypass", 1.0f, "On" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (textFor (c.id, c.value), c.text) << c.id << " " << c.value;
}

TEST_F (ParameterLayoutTest, TypedTextsGiveTheirValues)
{
    // For decay the percent sign decides the meaning: "50%" is the position 0.5, while a bare "2"
    // is two seconds, the bottom of the range. A time stops at 0.995, but "99.95 %" may enter the
    // Infinite zone. Out of range numbers are clamped, and text without a number gives 0.
    const ReadingCase cases[] = {
        { "size", "35", 0.35f },        { "mix", "35 %", 0.35f },         { "duck", "no number", 0.0f },
        { "shimmer", "500", 1.0f },     { "drift", "  12.5", 0.125f },
        { "decay", "infinite", 1.0f },  { "decay", "  INFINITE ", 1.0f }, { "decay", "50%", 0.5f },
        { "decay", "2", 0.0f },         { "decay", "60", 0.995f },        { "decay", "1000", 0.995f },
        { "decay", "-3", 0.0f },        { "decay", "99.95 %", 0.9995f },
        { "tone", "50", 0.5f },         { "tone", "50 %", 0.5f },
        { "input", "+3.5 dB", 3.5f },   { "output", "-40", -24.0f },      { "input", "12", 12.0f },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (valueFor (c.id, c.text), c.value, 1e-5f) << c.id << " '" << c.text << "'";
}

TEST_F (ParameterLayoutTest, NonFiniteTextsAreRefusedAndTheValueStays)
{
    for (const auto* id : { "size", "decay", "tone", "mix", "input", "output" })
    {
        auto& p = param (id);
        // 0.3 is the default of none of these parameters, so getting it back shows that the
        // current value was kept rather than reset.
        p.setValueNotifyingHost (0.3f);

        for (const auto* text : { "nan", "inf", "-inf", "nan %", "1e999" })
        {
            const auto normalised = p.getValueForText (text);
            // Checked apart from the value because NaN passes through ordinary clamping
            // comparisons unnoticed. "1e999" is an ordinary number in writing but too large for a
            // double.
            EXPECT_TRUE (std::isfinite (normalised)) << id << " '" << text << "'";
            EXPECT_FLOAT_EQ (normalised, 0.3f) << id << " '" << text << "'";
        }
    }
}

TEST_F (ParameterLayoutTest, DecayTypedAsATimeNeverReachesInfinite)
{
    // However long the time, the result stays under 0.9995, where the text changes to Infinite;
    // that end is reached by the word or by a percentage.
    for (const auto* text : { "59.9", "60", "61", "1000000", "1e30" })
        EXPECT_LT (valueFor ("decay", text), 0.9995f) << text;
}

TEST_F (ParameterLayoutTest, ToneReadsTheFrequencyItShows)
{
    // 8.1 kHz lies on the lower half of the curve: (8100 - 200) / 19800 = 0.05 + 0.7 x.
    const float at8100 = (7900.0f / 19800.0f - 0.05f) / 0.7f;
    // The largest float under 0.999, where the text becomes Open.
    const float belowOpen = std::nextafter (0.999f, 0.0f);

    // A unit makes the number a frequency, in any case and with or without a space; a bare number
    // or a percentage is the position itself. 14.6 kHz lies on the upper half, 0.4 + 1.2 (x -
    // 0.5), giving about 0.773. 500 Hz is below the lowest frequency, about 1.2 kHz, and is
    // clamped to 0. "1e38 kHz" would overflow a float once multiplied by 1000 and must still end
    // just below Open.
    const ReadingCase cases[] = {
        { "tone", "Open", 1.0f },       { "tone", "  oPEN ", 1.0f },      { "tone", "OPEN", 1.0f },
        { "tone", "8.1 kHz", at8100 },  { "tone", "8.1kHz", at8100 },     { "tone", "8.1 KHZ", at8100 },
        { "tone", "8100 Hz", at8100 },  { "tone", "8100hz", at8100 },     { "tone", " 8100 HZ ", at8100 },
        { "tone", "14.6 kHz", 0.5f + (14400.0f / 19800.0f - 0.4f) / 1.2f },
        { "tone", "500 Hz", 0.0f },     { "tone", "-3 kHz", 0.0f },       { "tone", "kHz", 0.0f },
        { "tone", "20 kHz", belowOpen }, { "tone", "96 kHz", belowOpen },  // a frequency stops short of Open
        { "tone", "1e38 kHz", belowOpen }, { "tone", "3e38 Hz", belowOpen }, { "tone", "-1e38 kHz", 0.0f },
        { "tone", "50", 0.5f },         { "tone", "12.5 %", 0.125f },     { "tone", "no number", 0.0f },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (valueFor (c.id, c.text), c.value, 1e-5f) << "'" << c.text << "'";

    // The tolerance above is too coarse to tell the two sides of 0.999 apart, so the text is
    // checked as well.
    EXPECT_EQ (textFor ("tone", valueFor ("tone", "20 kHz")), "20.0 kHz");
}

TEST_F (ParameterLayoutTest, EveryToneTextReadsBackToTheSameText)
{
    auto& tone = param ("tone");
    // Counts the steps that showed a frequency, so the loop can't pass by comparing nothing but
    // Open.
    int frequencies = 0;

    for (int step = 0; step <= 20000; ++step)
    {
        const auto value = (float) step / 20000.0f;
        const auto text = tone.getText (value, 0);
        const auto back = tone.getValueForText (text);

        // Compares texts, not values: many positions share one rounded text, so the value read
        // back may differ from the one that was shown.
        ASSERT_EQ (tone.getText (back, 0), text) << "at " << value;
        frequencies += text.endsWith (" kHz") ? 1 : 0;
    }

    EXPECT_GT (frequencies, 19000);

    // Around every step of the text, where float rounding would show first.
    for (int tenths = 12; tenths <= 200; ++tenths)
    {
        // Covers 1.2 to 20.0 kHz in steps of 0.1, each frequency text the parameter can show.
        const auto text = juce::String (tenths / 10.0, 1) + " kHz";
        const auto back = tone.getValueForText (text);
        EXPECT_EQ (tone.getText (back, 0), text);
        // toneForCurve has to undo toneCurve on both halves of the curve, including near the bend
        // at 0.5.
        EXPECT_NEAR (mfrv::toneForCurve (mfrv::toneCurve (back)), back, 1e-5f);
    }
}

TEST_F (ParameterLayoutTest, TheValueFieldKnowsWhichTextsHoldAReading)
{
    // Readable means only that the text starts with a number, after any spaces, or is the end word
    // of that parameter. So "open" counts for tone but not for size, "opened" is no match, and a
    // unit without a number is refused. Whether the number is finite or in range is not decided
    // here.
    const struct { const char* id; const char* text; bool readable; } cases[] = {
        { "size", "42", true },          { "size", " 42 %", true },        { "size", "-3", true },
        { "size", ".5", true },          { "size", "+7", true },           { "size", "nan", true },   // refused later, as not finite
        { "size", "abc", false },        { "size", "", false },            { "size", "% 42", false },
        { "size", "open", false },       { "size", "infinite", true },     // "inf" starts it: not finite, refused later
        { "decay", "Infinite", true },   { "decay", " INFINITE ", true },  { "decay", "forever", false },
        { "decay", "12 s", true },
        { "tone", "open", true },        { "tone", " Open ", true },       { "tone", "8.1 kHz", true },
        { "tone", "kHz", false },        { "tone", "bright", false },      { "tone", "opened", false },
        { "input", "+3 dB", true },      { "input", "dB", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (mfrv::isReadableText (c.id, c.text), c.readable) << c.id << " '" << c.text << "'";
}
