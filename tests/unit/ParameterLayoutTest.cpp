#include "processor/MFRVProcessor.h"
#include "processor/ParameterLayout.h"

#include <gtest/gtest.h>

namespace
{
    class ParameterLayoutTest : public testing::Test
    {
    protected:
        juce::RangedAudioParameter& param (const char* id)
        {
            auto* p = processor.valueTreeState.getParameter (id);
            EXPECT_NE (p, nullptr) << id;
            return *p;
        }

        juce::String textFor (const char* id, float value)
        {
            auto& p = param (id);
            return p.getText (p.convertTo0to1 (value), 0);
        }

        float valueFor (const char* id, const juce::String& text)
        {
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
        EXPECT_FLOAT_EQ (p->convertFrom0to1 (p->getDefaultValue()), e.defaultValue) << e.id;
        EXPECT_EQ (p->getVersionHint(), 1);
        EXPECT_TRUE (p->isAutomatable());
        EXPECT_EQ (juce::String (mfrv::kParameterIdsInOrder[(size_t) i]), e.id);
    }

    EXPECT_EQ (processor.getBypassParameter(), params[11]);
}

TEST_F (ParameterLayoutTest, ValuesShowTheirTexts)
{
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
    const ReadingCase cases[] = {
        { "size", "35", 0.35f },        { "mix", "35 %", 0.35f },         { "duck", "no number", 0.0f },
        { "shimmer", "500", 1.0f },     { "drift", "  12.5", 0.125f },
        { "decay", "infinite", 1.0f },  { "decay", "  INFINITE ", 1.0f }, { "decay", "50%", 0.5f },
        { "decay", "2", 0.0f },         { "decay", "60", 0.995f },        { "decay", "1000", 0.995f },
        { "decay", "-3", 0.0f },        { "decay", "99.95 %", 0.9995f },
        { "tone", "50", 0.5f },         { "tone", "8.1 kHz", 0.081f },    { "tone", "Open", 0.0f },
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
        p.setValueNotifyingHost (0.3f);

        for (const auto* text : { "nan", "inf", "-inf", "nan %", "1e999" })
        {
            const auto normalised = p.getValueForText (text);
            EXPECT_TRUE (std::isfinite (normalised)) << id << " '" << text << "'";
            EXPECT_FLOAT_EQ (normalised, 0.3f) << id << " '" << text << "'";
        }
    }
}

TEST_F (ParameterLayoutTest, DecayTypedAsATimeNeverReachesInfinite)
{
    for (const auto* text : { "59.9", "60", "61", "1000000", "1e30" })
        EXPECT_LT (valueFor ("decay", text), 0.9995f) << text;
}
