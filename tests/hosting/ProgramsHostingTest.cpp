// Factory programs through the VST3 host, and a session state that carries the
// program, the A/B slots and the MIDI mappings through the wrapper and back.
#include "HostFixture.h"

using hostingtest::HostFixture;
using hostingtest::kParameterNames;

namespace
{
    /** The texts a host shows for the default sound, in parameter order. */
    const std::array<const char*, 12> defaultTexts {
        "50 %", "7.8 s", "50 %", "0 %", "8.1 kHz", "35 %", "75 %", "Off", "On", "0.0 dB", "0.0 dB", "Off"
    };

    // Undoes the two layers of a saved state: the host's container first, then JUCE's binary form
    // of XML. The result is null when the component's bytes are not such XML, so check it before
    // use.
    std::unique_ptr<juce::XmlElement> sessionXmlOf (const juce::MemoryBlock& hostState)
    {
        const auto component = halvornhost::getComponentState (hostState);
        return juce::AudioProcessor::getXmlFromBinary (component.getData(), (int) component.getSize());
    }

    // The reverse of sessionXmlOf, for feeding a handwritten session to restoreState. The text
    // must be well-formed, as parseXML returns null for anything else and its result is used
    // directly.
    juce::MemoryBlock hostStateFor (const juce::String& sessionXml)
    {
        const auto xml = juce::parseXML (sessionXml);
        juce::MemoryBlock component;
        juce::AudioProcessor::copyXmlToBinary (*xml, component);
        return halvornhost::makeHostState (component);
    }
} // namespace

TEST_F (HostFixture, OffersTheTenFactoryPresetsAsPrograms)
{
    const juce::StringArray names { "Init", "Space / Ambient Pad", "Space / Short Bloom", "Space / Still Air",
                                    "Vocal / Ad-Lib Throw", "Vocal / Ducked Send", "Vocal / Short Wash",
                                    "Shimmer / Octave Halo", "Shimmer / Full Shimmer", "Shimmer / Background Pad" };

    ASSERT_EQ (host.getNumPrograms(), 10);
    EXPECT_EQ (host.getProgramNames(), names);
    // Programs count from 0, so 9 is the last one and 10 the first that must be refused.
    EXPECT_FALSE (host.selectProgram (10).wasOk());
}

TEST_F (HostFixture, SelectingAProgramSetsItsValuesAndDefaultsElsewhere)
{
    struct Case
    {
        int program;
        // The index counts into both defaultTexts and kParameterNames: { 4, "Open" } expects
        // "Open" where the default is "8.1 kHz".
        std::vector<std::pair<int, const char*>> texts;   // parameter index, text; the rest default
    };

    // The order matters, since one instance goes through all the rows and each program starts from
    // what the one before it left. Program 1 sets index 0 to "79 %"; program 3 does not list it,
    // so it must read "50 %" again.
    const Case cases[] = {
        { 1, { { 0, "79 %" }, { 1, "22 s" }, { 4, "Open" }, { 5, "100 %" }, { 6, "0 %" }, { 10, "+3.3 dB" } } },
        { 3, { { 2, "0 %" } } },   // after Ambient Pad: everything else back to default
        { 6, { { 1, "3.5 s" }, { 6, "0 %" }, { 8, "Off" }, { 10, "-1.5 dB" } } },
        { 9, { { 1, "16 s" }, { 3, "100 %" }, { 5, "100 %" }, { 6, "0 %" }, { 10, "-1.1 dB" } } },
        { 0, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.program);
        ASSERT_TRUE (host.selectProgram (c.program).wasOk());
        EXPECT_EQ (host.getInstance()->getCurrentProgram(), c.program);

        auto expected = defaultTexts;
        for (const auto& [index, text] : c.texts)
            expected[(size_t) index] = text;

        // Every parameter is compared, not just the listed ones, so a value left over from the
        // previous program fails the row.
        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_EQ (host.getParameterText (kParameterNames[i]), expected[i]) << kParameterNames[i];
    }
}

TEST_F (HostFixture, ProgramsLeaveBypassAndFreezeAlone)
{
    setText ("Bypass", "On");
    setText ("Freeze", "On");
    // Mix is the control: its return from 90 to the default 35 % proves that the programs were
    // applied while the two switches stayed as set.
    setText ("Mix", "90");

    ASSERT_TRUE (host.selectProgram (2).wasOk());
    ASSERT_TRUE (host.selectProgram (0).wasOk());

    EXPECT_EQ (host.getParameterText ("Bypass"), "On");
    EXPECT_EQ (host.getParameterText ("Freeze"), "On");
    EXPECT_EQ (host.getParameterText ("Mix"), "35 %");
}

TEST_F (HostFixture, ARestoredProgramKeepsTheStoredValues)
{
    ASSERT_TRUE (host.selectProgram (3).wasOk());
    // The edit makes the stored values differ from the program's own. A restore that applied
    // program 3 again would lose the 70 %.
    setText ("Drift", "70");
    const auto state = host.saveState();

    // A second host with its own instance, so the values can only have come from the saved state.
    halvornhost::OfflineHost fresh;
    loadInto (fresh);
    ASSERT_TRUE (fresh.restoreState (state).wasOk());

    EXPECT_EQ (fresh.getInstance()->getCurrentProgram(), 3);
    EXPECT_EQ (fresh.getParameterText ("Drift"), "70 %");
}

TEST_F (HostFixture, SessionCarriesCompareSlotsAndMidiMappingsThroughTheWrapper)
{
    // Sparse on purpose of the checks below: four parameters, one mapping, and an inactive slot
    // with two values, one of them not a number.
    const auto session = juce::String (R"(<MoonfoldSpace program="7">)"
                                       R"(<PARAM id="shimmer" value="0.5"/><PARAM id="decay" value="0.6"/>)"
                                       R"(<PARAM id="duck" value="0.0"/><PARAM id="output" value="-1.6"/>)"
                                       R"(<MIDI_MAPPINGS><MAP cc="7" ch="1" param="output"/></MIDI_MAPPINGS>)"
                                       R"(<COMPARE active="B"><OTHER preset="user:Pad">)"
                                       R"(<P id="size" v="0.25"/><P id="mix" v="nan"/></OTHER></COMPARE>)"
                                       R"(</MoonfoldSpace>)");

    ASSERT_TRUE (host.restoreState (hostStateFor (session)).wasOk());
    EXPECT_EQ (host.getInstance()->getCurrentProgram(), 7);
    EXPECT_EQ (host.getParameterText ("Shimmer"), "50 %");
    EXPECT_EQ (host.getParameterText ("Output"), "-1.6 dB");

    const auto saved = sessionXmlOf (host.saveState());
    ASSERT_NE (saved, nullptr);
    EXPECT_EQ (saved->getIntAttribute ("program"), 7);

    const auto children = saved->getNumChildElements();
    // Twelve parameters, then MIDI_MAPPINGS and COMPARE as the last two. The saved session is
    // complete although the restored one named four parameters. The elements are fetched by
    // position below, so their order is tested too.
    ASSERT_EQ (children, 14);
    auto* mappings = saved->getChildElement (children - 2);
    ASSERT_TRUE (mappings->hasTagName ("MIDI_MAPPINGS"));
    ASSERT_EQ (mappings->getNumChildElements(), 1);
    EXPECT_EQ (mappings->getFirstChildElement()->getIntAttribute ("cc"), 7);
    EXPECT_EQ (mappings->getFirstChildElement()->getStringAttribute ("param"), "output");

    auto* compare = saved->getChildElement (children - 1);
    ASSERT_TRUE (compare->hasTagName ("COMPARE"));
    EXPECT_EQ (compare->getStringAttribute ("active"), "B");
    auto* other = compare->getChildByName ("OTHER");
    ASSERT_NE (other, nullptr);
    EXPECT_EQ (other->getStringAttribute ("preset"), "user:Pad");
    ASSERT_EQ (other->getNumChildElements(), 12);

    // A missing entry or attribute reads as -1, which none of the expected values equals, so it
    // fails the comparison instead of dereferencing null.
    const auto storedValue = [other] (const char* id)
    {
        auto* p = other->getChildByAttribute ("id", id);
        return p != nullptr ? p->getDoubleAttribute ("v", -1.0) : -1.0;
    };
    EXPECT_DOUBLE_EQ (storedValue ("size"), 0.25);
    // 0.35 has no exact binary form, so a value that went through a float is slightly off and
    // needs the tolerance; 0.25 and 1.0 are exact.
    EXPECT_NEAR (storedValue ("mix"), 0.35, 1.0e-6);    // not finite: the default
    // The session gave no "sync" for this slot, so the value was filled in.
    EXPECT_DOUBLE_EQ (storedValue ("sync"), 1.0);

    // The restored mapping moves "output" when the host sends controller 7.
    juce::AudioBuffer<float> audio (2, 256);
    // A new AudioBuffer's samples are not initialised.
    audio.clear();
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 7, 127), 0);
    host.getInstance()->processBlock (audio, midi);

    // The new text may show only after messages have been dispatched, so the loop runs them in 20
    // ms slices and leaves as soon as it appears. After 50 slices, about a second, it gives up and
    // the check below fails.
    for (int i = 0; i < 50 && host.getParameterText ("Output") != "+24.0 dB"; ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

    EXPECT_EQ (host.getParameterText ("Output"), "+24.0 dB");
}
