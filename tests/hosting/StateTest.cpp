// Session state through the host: saved from one instance and restored into a
// fresh one, through files, and damaged or foreign blobs that must change nothing.
#include "HostFixture.h"

using halvornhost::BlockPlan;
using halvornhost::TestSignal;
using hostingtest::HostFixture;
using hostingtest::kParameterNames;

namespace
{
// Reads the normalised 0 to 1 values by index, in the order of kParameterNames. A caller may
// therefore name element i with kParameterNames[i] when a comparison fails.
std::vector<float> valuesOf (const halvornhost::OfflineHost& host)
{
    std::vector<float> values;

    for (int i = 0; i < (int) kParameterNames.size(); ++i)
        values.push_back (host.getParameter (i)->getValue());

    return values;
}

// Takes the same indices as valuesOf, passed as decimal text ("0", "1", ...), and collects what a
// user would read. Texts are rounded for display, so equal texts alone do not prove equal values;
// the restore test compares both.
juce::StringArray textsOf (const halvornhost::OfflineHost& host)
{
    juce::StringArray texts;

    for (int i = 0; i < (int) kParameterNames.size(); ++i)
        texts.add (host.getParameterText (juce::String (i)));

    return texts;
}

/** The plug-in's own session XML inside a state saved through the host. */
std::unique_ptr<juce::XmlElement> sessionXmlOf (const juce::MemoryBlock& hostState)
{
    // The host's state wraps the plug-in's own, so the wrapper has to come off first.
    // getXmlFromBinary gives null when the header does not match, which is why callers assert on
    // the result before using it.
    const auto component = halvornhost::getComponentState (hostState);
    return juce::AudioProcessor::getXmlFromBinary (component.getData(), (int) component.getSize());
}

// Moves all twelve parameters through their display texts. It returns void because ASSERT_TRUE
// leaves with a plain return, and that return ends this helper, not the test that called it.
void setEveryParameter (halvornhost::OfflineHost& host)
{
    const std::pair<const char*, const char*> edits[] {
        { "Size", "80" }, { "Decay", "20 s" }, { "Drift", "10" }, { "Shimmer", "40" }, { "Tone", "30" },
        { "Mix", "60" }, { "Duck", "20" }, { "Freeze", "On" }, { "Sync", "Off" }, { "Input", "-3.5" },
        { "Output", "+2" }, { "Bypass", "On" },
    };

    for (const auto& [name, text] : edits)
        ASSERT_TRUE (host.setParameterText (name, text).wasOk()) << name;
}
} // namespace

TEST_F (HostFixture, StateSavedFromOneInstanceRestoresIntoAFreshOne)
{
    // The program is chosen before the edits, so the edited values are the last ones set. Program
    // number and values are then checked separately after the restore.
    ASSERT_TRUE (host.selectProgram (4).wasOk());
    setEveryParameter (host);

    // Render a little first, so the values have also reached the audio side.
    render (TestSignal::noise, 0.1);
    const auto state = host.saveState();
    ASSERT_FALSE (state.isEmpty());

    halvornhost::OfflineHost fresh;
    HostFixture::loadInto (fresh);
    // Without a difference beforehand, the equality after the restore would prove nothing.
    ASSERT_NE (textsOf (fresh), textsOf (host));
    ASSERT_TRUE (fresh.restoreState (state).wasOk());

    // Values are compared with a small tolerance and texts exactly, so neither a lost value nor a
    // changed display can slip through.
    const auto expected = valuesOf (host);
    const auto restored = valuesOf (fresh);

    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR (restored[i], expected[i], 1.0e-6f) << kParameterNames[i];

    EXPECT_EQ (textsOf (fresh), textsOf (host));
    EXPECT_EQ (fresh.getInstance()->getCurrentProgram(), 4);

    // The restored instance renders, and saves the same values again.
    auto audio = halvornhost::makeTestSignal (TestSignal::noise, 48000.0, 2, 0.2);
    ASSERT_TRUE (fresh.render (audio, BlockPlan::fixed (512)).wasOk());
    EXPECT_TRUE (hostingtest::allFinite (audio));

    // A second generation: host to fresh to third. Something that restores correctly but is
    // dropped when saved again would show up here.
    halvornhost::OfflineHost third;
    HostFixture::loadInto (third);
    ASSERT_TRUE (third.restoreState (fresh.saveState()).wasOk());
    EXPECT_EQ (textsOf (third), textsOf (host));
}

TEST_F (HostFixture, SavedStateCarriesEveryParameterValue)
{
    setText ("Mix", "70");
    const auto xml = sessionXmlOf (host.saveState());
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("MoonfoldSpace"));

    juce::StringArray ids;

    for (auto* param : xml->getChildWithTagNameIterator ("PARAM"))
    {
        ids.add (param->getStringAttribute ("id"));
        EXPECT_TRUE (param->hasAttribute ("value")) << param->getStringAttribute ("id");
    }

    // Sorting makes the check independent of the order in the XML. One joined string then catches
    // a missing, an extra and a repeated id: a second "mix" would give "...,mix,mix,...".
    ids.sort (false);
    EXPECT_EQ (ids.joinIntoString (","), "bypass,decay,drift,duck,freeze,input,mix,output,shimmer,size,sync,tone");
    // The fallback of -1 keeps a missing attribute from passing as program 0.
    EXPECT_EQ (xml->getIntAttribute ("program", -1), 0);
}

TEST_F (HostFixture, StateFilesRoundTripAndBadFilesAreReported)
{
    setEveryParameter (host);
    // createTempFile only picks an unused name and creates nothing, so the save below also has to
    // make the folder.
    const auto folder = juce::File::createTempFile ("halvorn-state");
    const auto file = folder.getChildFile ("session.state");
    ASSERT_TRUE (host.saveStateToFile (file).wasOk());

    halvornhost::OfflineHost fresh;
    HostFixture::loadInto (fresh);
    ASSERT_TRUE (fresh.loadStateFromFile (file).wasOk());
    EXPECT_EQ (textsOf (fresh), textsOf (host));

    // Taken after the good load; both failed loads that follow must leave these texts as they are.
    const auto before = textsOf (fresh);
    EXPECT_TRUE (fresh.loadStateFromFile (folder.getChildFile ("missing.state")).failed());

    const auto garbage = folder.getChildFile ("garbage.state");
    ASSERT_TRUE (garbage.replaceWithText ("not a state"));
    const auto result = fresh.loadStateFromFile (garbage);
    EXPECT_TRUE (result.failed());
    // The message has to name the file, so that a user can tell which one was refused.
    EXPECT_TRUE (result.getErrorMessage().contains (garbage.getFullPathName()));
    EXPECT_EQ (textsOf (fresh), before);

    folder.deleteRecursively();
}

TEST_F (HostFixture, DamagedOrForeignPluginStateChangesNothing)
{
    setText ("Mix", "80");
    setText ("Decay", "30 s");
    setText ("Freeze", "On");
    setText ("Size", "10");

    // The plug-in's part without the host's wrapper. The blobs cut from it are wrapped again
    // below, so the host accepts them and the plug-in itself has to turn them down.
    const auto good = halvornhost::getComponentState (host.saveState());
    // The header is 8 bytes, a 4-byte mark and a 4-byte length. Above 16 bytes, the 6-byte cut
    // ends inside the header, while the half still holds all of it (17 / 2 = 8) but less text than
    // its length promises.
    ASSERT_GT (good.getSize(), 16u);

    // Copies the first byte of each int, which on a little-endian machine is the low one: 0x21
    // becomes the single byte 0x21.
    auto bytes = [] (std::initializer_list<int> values) {
        juce::MemoryBlock block;
        for (auto v : values)
            block.append (&v, 1);
        return block;
    };

    juce::MemoryBlock randomBytes (4096);
    // The fixed seed gives the same bytes on each run, so a failure can be repeated.
    juce::Random random (99);
    random.fillBitsRandomly (randomBytes.getData(), randomBytes.getSize());

    juce::MemoryBlock foreignXml;
    // Header and XML are both well formed here; the root element's name is what has to get it
    // rejected.
    juce::AudioProcessor::copyXmlToBinary (juce::XmlElement ("SomethingElse"), foreignXml);

    juce::MemoryBlock truncatedHeader (good.getData(), 6);
    juce::MemoryBlock half (good.getData(), good.getSize() / 2);
    // A correct mark and a length of 0, although the text "<a/>" and its terminator follow.
    auto zeroCount = bytes ({ 'V', 'C', '2', '!', 0, 0, 0, 0, '<', 'a', '/', '>', 0 });

    // Nesting that overflows JUCE's recursive XML parser, in a well-formed wrapper.
    const auto deepText = "<MoonfoldSpace>" + juce::String::repeatedString ("<a>", 30000) + "</MoonfoldSpace>";
    juce::MemoryBlock deep;
    {
        // The inner scope matters: the stream may leave the block larger than what was written and
        // trims it when it is destroyed, which has to happen before the block is copied into the
        // table.
        juce::MemoryOutputStream out (deep, false);
        // writeInt puts the low byte first, so this gives the same 'V', 'C', '2', '!' that
        // zeroCount spells out.
        out.writeInt (0x21324356);
        // The length leaves out the terminating zero byte that is written last.
        out.writeInt ((int) deepText.getNumBytesAsUTF8());
        out.write (deepText.toRawUTF8(), deepText.getNumBytesAsUTF8());
        out.writeByte (0);
    }

    const std::pair<const char*, juce::MemoryBlock> blobs[] {
        { "empty", juce::MemoryBlock() },
        { "one byte", bytes ({ 0x21 }) },
        { "random bytes", randomBytes },
        { "foreign root element", foreignXml },
        { "truncated header", truncatedHeader },
        { "first half of a real state", half },
        { "zero byte count", zeroCount },
        { "30,000 nested elements", deep },
    };

    const auto before = textsOf (host);

    for (const auto& [label, blob] : blobs)
    {
        SCOPED_TRACE (label);
        // Success here means that the host accepted its wrapper, not that the plug-in took the
        // blob. The comparison of the texts is what shows that the plug-in ignored it.
        ASSERT_TRUE (host.restoreState (halvornhost::makeHostState (blob)).wasOk());
        EXPECT_EQ (textsOf (host), before);

        // A rejected blob must not upset the audio side either, so the instance renders after each
        // one.
        auto audio = halvornhost::makeTestSignal (TestSignal::impulse, 48000.0, 2, 0.05);
        ASSERT_TRUE (host.render (audio, BlockPlan::fixed (512)).wasOk());
        EXPECT_TRUE (hostingtest::allFinite (audio));
    }

    // The host itself refuses data that is not a state it saved.
    EXPECT_TRUE (host.restoreState (randomBytes).failed());
    EXPECT_EQ (textsOf (host), before);
}

TEST_F (HostFixture, RestoredNonFiniteValuesBecomeDefaults)
{
    setText ("Mix", "80");
    auto xml = sessionXmlOf (host.saveState());
    ASSERT_NE (xml, nullptr);

    // Size is the control: it proves that the edited XML was applied at all, so that Mix cannot
    // pass merely because the whole state was refused.
    for (auto* param : xml->getChildWithTagNameIterator ("PARAM"))
    {
        if (param->getStringAttribute ("id") == "mix")
            param->setAttribute ("value", "nan");
        if (param->getStringAttribute ("id") == "size")
            param->setAttribute ("value", "0.9");
    }

    juce::MemoryBlock component;
    juce::AudioProcessor::copyXmlToBinary (*xml, component);

    halvornhost::OfflineHost fresh;
    HostFixture::loadInto (fresh);
    ASSERT_TRUE (fresh.restoreState (halvornhost::makeHostState (component)).wasOk());
    // 0.9 is stored as a normalised value and reads "90 %". Mix has to show its default of 35 %,
    // not the 80 % it had when the state was saved.
    EXPECT_EQ (fresh.getParameterText ("Size"), "90 %");
    EXPECT_EQ (fresh.getParameterText ("Mix"), "35 %");

    auto audio = halvornhost::makeTestSignal (TestSignal::noise, 48000.0, 2, 0.2);
    ASSERT_TRUE (fresh.render (audio, BlockPlan::fixed (512)).wasOk());
    EXPECT_TRUE (hostingtest::allFinite (audio));
}
