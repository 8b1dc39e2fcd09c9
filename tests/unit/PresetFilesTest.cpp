/*
 * Checks reading, writing and naming of preset files against real files in a folder made for each
 * test. Hand-written text goes through the reader to pin its order of checks and its messages, and
 * whole processors are saved and loaded to see which parameters, names and undo steps change.
 * Several tests look at what must stay as it was after a refusal: the files on disk, the preset
 * name and the undo history. The message texts are compared word for word, so rewording one in the
 * program means changing it here too.
 */
#include "processor/MFRVProcessor.h"
#include "processor/PresetFiles.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
    // Reads the value in the parameter's own units, not the 0 to 1 form. The ID must exist, since
    // the returned pointer is used without a check.
    float raw (MFRVProcessor& p, const char* id)
    {
        return p.valueTreeState.getRawParameterValue (id)->load();
    }

    // Takes the value in the parameter's own units, such as -6.5 for output, and converts it
    // because setValueNotifyingHost expects 0 to 1.
    void setRaw (MFRVProcessor& p, const char* id, float value)
    {
        auto* param = p.valueTreeState.getParameter (id);
        param->setValueNotifyingHost (param->convertTo0to1 (value));
    }

    /** A fresh folder for one test, removed afterwards. */
    class PresetFilesTest : public testing::Test
    {
    protected:
        // createTempFile only picks an unused name and creates nothing, so the folder has to be
        // made here. A failed assertion in SetUp keeps the test body from running.
        void SetUp() override
        {
            folder = juce::File::createTempFile ("presets");
            ASSERT_TRUE (folder.createDirectory());
        }

        void TearDown() override  { folder.deleteRecursively(); }

        // Empty text needs its own branch: replaceWithData with no bytes deletes the file instead
        // of leaving an empty one, and the empty-file case would then be reported as missing.
        juce::File write (const juce::String& name, const juce::String& text)
        {
            auto file = folder.getChildFile (name);

            if (text.isEmpty())
                EXPECT_TRUE (file.create().wasOk());
            else
                EXPECT_TRUE (file.replaceWithData (text.toRawUTF8(), text.getNumBytesAsUTF8()));

            return file;
        }

        // Wraps PARAM elements in a root without any attributes. Tests that need a root attribute
        // replace the opening tag in the result, so its exact spelling matters to them.
        static juce::String params (const juce::String& body)
        {
            return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<MoonfoldSpace>\n" + body + "</MoonfoldSpace>\n";
        }

        juce::File folder;
    };
} // namespace

// Each row fails at one particular check, and rows that could fail at two show which comes first.
// "missing.txt" has a wrong extension and does not exist, and the message is about the extension.
TEST_F (PresetFilesTest, ReaderChecksRunInOrderWithTheirMessages)
{
    const auto good = params ("  <PARAM id=\"size\" value=\"0.8\"/>\n");

    struct Case
    {
        const char* name;
        juce::String text;        // not written when the name is a folder or missing
        const char* message;      // after the quoted name; empty for success
    };

    // Cutting 10 characters from the good text leaves "</Moonf" of the closing tag, so the root is
    // never closed. The root tag is matched ignoring case, as the "lower" row shows, but the
    // product attribute is not: "moonfoldspace" there counts as another product. That same row
    // also shows that a PARAM with an unknown ID and a numeric value is enough to pass as having
    // settings.
    const Case cases[] = {
        { "notes.txt", good, " is not a Halvorn preset. Halvorn presets end in .halvornpreset." },
        { "missing.txt", {}, " is not a Halvorn preset. Halvorn presets end in .halvornpreset." },
        { "missing.halvornpreset", {}, " could not be found." },
        { "empty.halvornpreset", "", " is empty, so it was not loaded." },
        { "cut.halvornpreset", good.substring (0, good.length() - 10), " is damaged or incomplete, so it was not loaded." },
        { "junk.halvornpreset", "not xml at all", " is damaged or incomplete, so it was not loaded." },
        { "trailing.halvornpreset", good + "<MoonfoldSpace/>", " is damaged or incomplete, so it was not loaded." },
        { "other.halvornpreset", R"(<OtherThing productName="Other Reverb"><PARAM id="size" value="1"/></OtherThing>)",
          " is a preset for Other Reverb, so it was not loaded." },
        { "product.halvornpreset", R"(<MoonfoldSpace product="Nimbus"><PARAM id="size" value="1"/></MoonfoldSpace>)",
          " is a preset for Nimbus, so it was not loaded." },
        { "caseproduct.halvornpreset", R"(<MoonfoldSpace product="moonfoldspace"><PARAM id="size" value="1"/></MoonfoldSpace>)",
          " is a preset for moonfoldspace, so it was not loaded." },
        { "nameless.halvornpreset", R"(<OtherThing><PARAM id="size" value="1"/></OtherThing>)",
          " is not a Halvorn preset, so it was not loaded." },
        { "loud.halvornpreset", params (R"(<PARAM id="size" value="loud"/>)"), " has no Halvorn settings in it, so it was not loaded." },
        { "noid.halvornpreset", params (R"(<PARAM value="0.5"/><PARAM id="size"/><PARAM id="mix" value=" "/>)"),
          " has no Halvorn settings in it, so it was not loaded." },
        { "self-closed.halvornpreset", "<MoonfoldSpace/>", " has no Halvorn settings in it, so it was not loaded." },
        { "Pad.HALVORNPRESET", good, "" },
        { "Old.mfrvpreset", good, "" },
        { "lower.halvornpreset", R"(<moonfoldspace product="MoonfoldSpace"><param id="x" value="-1.5e+2"/></moonfoldspace>)", "" },
        { "spaced.halvornpreset", good + "\n\n  \t\n", "" },
        { "comments.halvornpreset", params (R"(<!-- <a><b><c> --><PARAM id="size" value="0.8" note="a > b"/><![CDATA[<x><y>]]>)"), "" },
        // The parser recurses per level and per entity: these would overflow the stack.
        { "selfish.halvornpreset", "<!DOCTYPE MoonfoldSpace [<!ENTITY x \"&x;\">]>" + params (R"(<PARAM id="size" value="&x;"/>)"),
          " is damaged or incomplete, so it was not loaded." },
        { "deep.halvornpreset", "<MoonfoldSpace>" + juce::String::repeatedString ("<a>", 100000)
                                    + juce::String::repeatedString ("</a>", 100000) + "</MoonfoldSpace>",
          " is damaged or incomplete, so it was not loaded." },
        // A "/>" inside an instruction or comment is no self-closing tag, and closing
        // tags hidden in a DOCTYPE do not pay for the elements after it.
        { "instructions.halvornpreset", "<MoonfoldSpace>" + juce::String::repeatedString ("<a<?/>?>>", 30000) + "</MoonfoldSpace>",
          " is damaged or incomplete, so it was not loaded." },
        { "commented.halvornpreset", "<MoonfoldSpace>" + juce::String::repeatedString ("<a<!--/>-->>", 30000) + "</MoonfoldSpace>",
          " is damaged or incomplete, so it was not loaded." },
        { "doctype.halvornpreset", "<!DOCTYPE MoonfoldSpace [" + juce::String::repeatedString ("</a>", 1000) + "]>"
                                       + params (juce::String::repeatedString ("<a>", 1000) + R"(<PARAM id="size" value="0.8"/>)"
                                                 + juce::String::repeatedString ("</a>", 1000)),
          " is damaged or incomplete, so it was not loaded." },
    };

    // A name that begins with "missing" is not written to disk, so a new row with such a name
    // tests an absent file whatever its text says.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = juce::String (c.name).startsWith ("missing") ? folder.getChildFile (c.name) : write (c.name, c.text);

        std::unique_ptr<juce::XmlElement> xml;
        const auto result = mfrv::readPresetFile (file, xml);

        // The result names the file on failure as well, so a caller can report it without keeping
        // its own copy.
        EXPECT_EQ (result.file, file);
        EXPECT_EQ (result.ok, juce::String (c.message).isEmpty());
        // Failure messages start with the file name in quotes, and success leaves the message
        // empty. The table holds just the part after the name.
        EXPECT_EQ (result.message, result.ok ? juce::String() : "\"" + juce::String (c.name) + "\"" + c.message);
        // The element is handed over only when all checks pass. The pointer is new for each row,
        // so a leftover from an earlier row cannot hide a mistake.
        EXPECT_EQ (xml != nullptr, result.ok);
    }
}

TEST_F (PresetFilesTest, SizeLimitsAndFolders)
{
    std::unique_ptr<juce::XmlElement> xml;

    // A folder with the right extension passes the name check and must then count as not found,
    // rather than being opened.
    const auto folderNamedLikeAPreset = folder.getChildFile ("dir.halvornpreset");
    ASSERT_TRUE (folderNamedLikeAPreset.createDirectory());
    EXPECT_EQ (mfrv::readPresetFile (folderNamedLikeAPreset, xml).message, "\"dir.halvornpreset\" could not be found.");

    const auto body = "<PARAM id=\"size\" value=\"0.8\"/>\n";
    auto atLimit = params (body);
    // The padding goes inside the root as spaces, which keeps the XML valid. The text is plain
    // ASCII, so its length in characters equals its size in bytes, and the padded file lands
    // exactly on the limit.
    atLimit = atLimit.replace ("<MoonfoldSpace>", "<MoonfoldSpace>" + juce::String::repeatedString (" ", static_cast<int> (mfrv::maxPresetFileBytes) - atLimit.length()));
    const auto limitFile = write ("limit.halvornpreset", atLimit);
    ASSERT_EQ (limitFile.getSize(), mfrv::maxPresetFileBytes);
    EXPECT_TRUE (mfrv::readPresetFile (limitFile, xml).ok);

    // One space more than the limit is refused, so the limit itself is the largest size accepted.
    const auto large = write ("large.halvornpreset", atLimit + " ");
    EXPECT_EQ (mfrv::readPresetFile (large, xml).message, "\"large.halvornpreset\" is too large to be a preset, so it was not loaded.");
}

// A preset's DOCTYPE may name other files on the machine; they must never be read.
TEST_F (PresetFilesTest, ExternalEntitiesAreNeverResolved)
{
    // The second file sits beside the preset because the DOCTYPE names it without a path, and a
    // file-based parser looks for it in the folder of the file being parsed.
    write ("secret.dtd", "<!ENTITY secret \"0.9\">");
    const auto file = write ("sneaky.halvornpreset",
                             "<?xml version=\"1.0\"?>\n<!DOCTYPE MoonfoldSpace SYSTEM \"secret.dtd\">\n"
                             "<MoonfoldSpace><PARAM id=\"size\" value=\"&secret;\"/></MoonfoldSpace>\n");

    // A file-based parser would read the other file (so the test means something).
    const auto fileParsed = juce::parseXML (file);
    ASSERT_NE (fileParsed, nullptr);
    ASSERT_EQ (fileParsed->getChildByName ("PARAM")->getStringAttribute ("value"), "0.9");

    std::unique_ptr<juce::XmlElement> xml;
    const auto result = mfrv::readPresetFile (file, xml);
    // A preset has no DOCTYPE: one is refused before any parser could resolve it.
    EXPECT_EQ (result.message, "\"sneaky.halvornpreset\" is damaged or incomplete, so it was not loaded.");

    // The same file through the full load: size keeps its default of 0.5 and no undo step appears,
    // so the refusal comes before the processor is touched.
    MFRVProcessor p;
    EXPECT_FALSE (mfrv::loadPresetFile (p, file).ok);
    EXPECT_FLOAT_EQ (raw (p, "size"), 0.5f);
    EXPECT_FALSE (p.undoHistory.canUndo());
}

TEST_F (PresetFilesTest, ExtensionRuleAndDefaultNames)
{
    // What follows the last dot is replaced when it is made of at most 15 letters and digits with
    // at least one letter, so "mp3" goes but "2024" stays. A space or underscore in it also makes
    // it part of the name. The preset extension itself is recognised in any case and keeps its
    // spelling, while the older .mfrvpreset is exchanged for the current one.
    const std::pair<const char*, const char*> extensionCases[] = {
        { "Pad", "Pad.halvornpreset" },
        { "Pad.halvornpreset", "Pad.halvornpreset" },
        { "Pad.HalvornPreset", "Pad.HalvornPreset" },
        { "Pad.mfrvpreset", "Pad.halvornpreset" },
        { "Pad.txt", "Pad.halvornpreset" },
        { "Pad.mp3", "Pad.halvornpreset" },
        { "Pad v1.2", "Pad v1.2.halvornpreset" },            // digits only: part of the name
        { "Take.2024", "Take.2024.halvornpreset" },
        { "Pad v1.2 final", "Pad v1.2 final.halvornpreset" },
        { "Pad.abcdefghijklmno", "Pad.halvornpreset" },       // 15 letters
        { "Pad.abcdefghijklmnop", "Pad.abcdefghijklmnop.halvornpreset" },
        { "Pad.", "Pad..halvornpreset" },
        { "Pad.tx_t", "Pad.tx_t.halvornpreset" },
    };

    for (const auto& [chosen, expected] : extensionCases)
        EXPECT_EQ (mfrv::withPresetExtension (folder.getChildFile (chosen)), folder.getChildFile (expected)) << chosen;

    // An empty File stays empty instead of turning into a file that is named by the extension
    // alone. The writer relies on this to report that no file was chosen.
    EXPECT_EQ (mfrv::withPresetExtension (juce::File()), juce::File());

    // Only the part after the last slash is used, trimmed, and characters such as the question
    // mark and quotes are dropped. "Space / " leaves nothing after the slash, so the fallback name
    // applies.
    const std::pair<const char*, const char*> nameCases[] = {
        { "Space / Ambient Pad", "Ambient Pad" }, { "Init", "Init" }, { "A / B / C", "C" },
        { "  Pad  ", "Pad" }, { "", "My preset" }, { "Space / ", "My preset" }, { "What? \"Pad\"", "What Pad" },
    };

    for (const auto& [presetName, expected] : nameCases)
        EXPECT_EQ (mfrv::defaultPresetFileName (presetName), expected) << presetName;
}

TEST_F (PresetFilesTest, WrittenFileRoundTripsWithoutMappings)
{
    // Saves one processor, inspects the XML, then loads the file into a second processor that
    // starts from different values. That covers both directions without trusting the loader to
    // confirm the writer.
    MFRVProcessor source;
    source.setCurrentProgram (3);
    setRaw (source, "size", 0.8f);
    setRaw (source, "output", -6.5f);
    setRaw (source, "bypass", 1.0f);
    source.midiLearn.clearAllMappings();   // a mappings element in the tree that must stay out
    // Saving is not an edit, so the number of undo steps is compared before and after.
    const auto undoEntries = source.undoHistory.getStacks().undo.size();

    const auto result = mfrv::writePresetFile (source, folder.getChildFile ("Pad"));
    ASSERT_TRUE (result.ok) << result.message;
    EXPECT_EQ (result.message, "");
    // The path was given without an extension. The result carries the path really written, which
    // is why the later steps use result.file.
    EXPECT_EQ (result.file, folder.getChildFile ("Pad.halvornpreset"));
    EXPECT_EQ (source.getUserPresetName(), "Pad");
    EXPECT_EQ (source.getPresetTag(), "user:Pad");
    EXPECT_EQ (source.undoHistory.getStacks().undo.size(), undoEntries);

    const auto text = result.file.loadFileAsString();
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));

    const auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("MoonfoldSpace"));

    const std::pair<const char*, const char*> attributes[] = {
        { "program", "3" }, { "product", "MoonfoldSpace" }, { "productName", "Halvorn" }, { "presetFormat", "1" }, { "presetName", "Pad" },
    };
    // This assertion has to stop the test on a different count, because the loop below indexes
    // both the element and the table with the same number. The order of the attributes is checked
    // as well as their values.
    ASSERT_EQ (xml->getNumAttributes(), 5);

    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ (xml->getAttributeName (i), attributes[i].first);
        EXPECT_EQ (xml->getAttributeValue (i), attributes[i].second);
    }

    // One child for each of the twelve parameters, bypass and freeze included. Those two are
    // written to the file although a load ignores them.
    EXPECT_EQ (xml->getNumChildElements(), 12);
    EXPECT_EQ (xml->getChildByName ("MIDI_MAPPINGS"), nullptr);
    EXPECT_EQ (xml->getChildByName ("COMPARE"), nullptr);

    MFRVProcessor target;
    // Freeze is set to show that a load leaves it alone, and drift to show that a load replaces it
    // and that undo brings 0.9 back.
    setRaw (target, "freeze", 1.0f);
    setRaw (target, "drift", 0.9f);
    const auto loaded = mfrv::loadPresetFile (target, result.file);
    ASSERT_TRUE (loaded.ok) << loaded.message;

    for (const auto* id : mfrv::kParameterIdsInOrder)
    {
        const juce::String name (id);
        // Bypass and freeze belong to the running instance, not to the preset, so they are
        // compared on their own below: the source saved bypass as 1, yet the target stays at 0.
        if (name == "bypass" || name == "freeze")
            continue;
        EXPECT_NEAR (raw (target, id), raw (source, id), 1.0e-5f) << id;
    }

    EXPECT_EQ (raw (target, "bypass"), 0.0f);
    EXPECT_EQ (raw (target, "freeze"), 1.0f);
    EXPECT_EQ (target.getCurrentProgram(), 3);
    EXPECT_EQ (target.getUserPresetName(), "Pad");

    // A single undo takes back the whole load, parameters and preset identity together. The tag
    // returns to "program:0", the program the target started with.
    target.undoHistory.undo();
    EXPECT_FLOAT_EQ (raw (target, "drift"), 0.9f);
    EXPECT_FLOAT_EQ (raw (target, "size"), 0.5f);
    EXPECT_EQ (target.getPresetTag(), "program:0");
}

TEST_F (PresetFilesTest, LoadingAPartialPresetResetsTheRestAndDefendsAgainstBadNumbers)
{
    // One valid size is enough to get the file past the reader, and the odd values beside it then
    // reach the loader. The replaced opening tag adds a program number that is out of range.
    const auto file = write ("Partial.halvornpreset",
                             params (R"(  <PARAM id="size" value="0.25"/>
  <PARAM id="size" value="0.75"/>
  <PARAM id="mix" value="nan"/>
  <PARAM id="output" value="inf"/>
  <PARAM id="input" value="100"/>
  <PARAM id="tone" value="loud"/>
)").replace ("<MoonfoldSpace>", "<MoonfoldSpace program=\"99\">"));

    // Program 1 gives size 0.79, the value the undo below has to restore. Bypass and freeze are
    // moved off their defaults so that a load that reset them would show.
    MFRVProcessor p;
    p.setCurrentProgram (1);
    setRaw (p, "bypass", 1.0f);
    setRaw (p, "freeze", 1.0f);

    const auto result = mfrv::loadPresetFile (p, file);
    ASSERT_TRUE (result.ok) << result.message;

    EXPECT_FLOAT_EQ (raw (p, "size"), 0.75f);      // the last PARAM of an ID wins, as in a session
    EXPECT_FLOAT_EQ (raw (p, "mix"), 0.35f);       // not finite: default
    EXPECT_FLOAT_EQ (raw (p, "output"), 0.0f);
    EXPECT_FLOAT_EQ (raw (p, "input"), 24.0f);     // limited to the range
    EXPECT_FLOAT_EQ (raw (p, "tone"), 0.0f);       // not a number reads as 0
    EXPECT_FLOAT_EQ (raw (p, "duck"), 0.75f);      // missing: default
    EXPECT_EQ (raw (p, "bypass"), 1.0f);
    EXPECT_EQ (raw (p, "freeze"), 1.0f);
    // 99 is not an existing program, so the load falls back to program 0 rather than keeping
    // program 1 from before.
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_EQ (p.getUserPresetName(), "Partial");

    // The name goes back to empty because the state before the load was a program, not a user
    // preset.
    p.undoHistory.undo();
    EXPECT_FLOAT_EQ (raw (p, "size"), 0.79f);
    EXPECT_EQ (p.getCurrentProgram(), 1);
    EXPECT_EQ (p.getUserPresetName(), "");

    // A file that fails the checks changes nothing.
    const auto bad = write ("Bad.halvornpreset", "<MoonfoldSpace>");
    // Redo is still possible after the refused load. A load that recorded a step before checking
    // the file would have discarded it.
    EXPECT_FALSE (mfrv::loadPresetFile (p, bad).ok);
    EXPECT_FLOAT_EQ (raw (p, "size"), 0.79f);
    EXPECT_TRUE (p.undoHistory.canRedo());
}

// The writer may change the extension, so the file it would create can differ from the one the
// user agreed to replace. It refuses when that other file exists, and writes when the path passed
// in is already the final one.
TEST_F (PresetFilesTest, TheWriterNeverReplacesAFileTheUserDidNotChoose)
{
    MFRVProcessor p;
    setRaw (p, "size", 0.8f);

    const auto existing = write ("Pad.halvornpreset", "keep me");
    write ("Pad.mfrvpreset", "legacy");

    // The dialog confirmed replacing Pad.mfrvpreset, not Pad.halvornpreset.
    const auto refused = mfrv::writePresetFile (p, folder.getChildFile ("Pad.mfrvpreset"));
    // wouldReplaceOtherFile sets this refusal apart from other failures. Together with the
    // returned file it lets the caller ask about the right name and try again with that path.
    EXPECT_FALSE (refused.ok);
    EXPECT_TRUE (refused.wouldReplaceOtherFile);
    EXPECT_EQ (refused.file, existing);
    EXPECT_EQ (refused.message, "\"Pad.halvornpreset\" already exists, so it was not replaced. Choose another name.");
    EXPECT_EQ (existing.loadFileAsString(), "keep me");
    // The processor takes the new preset name only after a successful write.
    EXPECT_EQ (p.getUserPresetName(), "");

    // Once the user confirms, the resulting file itself is passed and replaced.
    const auto confirmed = mfrv::writePresetFile (p, refused.file);
    // The path now ends in the preset extension and is left unchanged, so replacing the existing
    // file is what was asked for. The older Pad.mfrvpreset stays as it was.
    ASSERT_TRUE (confirmed.ok) << confirmed.message;
    EXPECT_TRUE (existing.loadFileAsString().contains ("presetName=\"Pad\""));
    EXPECT_EQ (folder.getChildFile ("Pad.mfrvpreset").loadFileAsString(), "legacy");

    // "Pad v1.2" keeps its digits and leaves "Pad v1" alone.
    const auto v1 = write ("Pad v1.halvornpreset", "v1");
    const auto versioned = mfrv::writePresetFile (p, folder.getChildFile ("Pad v1.2"));
    ASSERT_TRUE (versioned.ok) << versioned.message;
    EXPECT_EQ (versioned.file.getFileName(), "Pad v1.2.halvornpreset");
    EXPECT_EQ (p.getUserPresetName(), "Pad v1.2");
    EXPECT_EQ (v1.loadFileAsString(), "v1");

    // The writer leaves no temporary files behind.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), 4);
}

TEST_F (PresetFilesTest, WriteFailuresSayWhatWentWrong)
{
    MFRVProcessor p;
    // A name that differs from every file name used below, so any failed write that still changed
    // it would show at the check further down.
    p.setUserPresetName ("Before");

    // Running as root, a read-only folder would not stop the write: a regular file
    // in the way of the folder does.
    const auto blocker = write ("blocker", "a file, not a folder");
    // The parent path runs through a regular file, so no folder can be created there, whatever the
    // permissions are.
    const auto impossible = blocker.getChildFile ("Presets").getChildFile ("Pad.halvornpreset");
    const auto noFolder = mfrv::writePresetFile (p, impossible);
    EXPECT_FALSE (noFolder.ok);
    EXPECT_EQ (noFolder.message, "The folder " + impossible.getParentDirectory().getFullPathName() + " could not be created.");

    // A folder where the file should go cannot be replaced.
    const auto inTheWay = folder.getChildFile ("Taken.halvornpreset");
    // create also makes the missing parent folders, so "Taken.halvornpreset" becomes a folder with
    // a file in it.
    ASSERT_TRUE (inTheWay.getChildFile ("inside").create());
    const auto noWrite = mfrv::writePresetFile (p, inTheWay);
    EXPECT_FALSE (noWrite.ok);
    EXPECT_EQ (noWrite.message, "The preset could not be written to " + inTheWay.getFullPathName()
                                    + ". Check that the folder is not read-only.");

    // Nor can an empty one: it stays, and no file takes its place.
    const auto emptyInTheWay = folder.getChildFile ("Empty.halvornpreset");
    // An empty folder is a case of its own, because deleting it to make room would succeed where a
    // full one resists.
    ASSERT_TRUE (emptyInTheWay.createDirectory());
    const auto noWriteOverEmpty = mfrv::writePresetFile (p, emptyInTheWay);
    EXPECT_FALSE (noWriteOverEmpty.ok);
    EXPECT_EQ (noWriteOverEmpty.message, "The preset could not be written to " + emptyInTheWay.getFullPathName()
                                             + ". Check that the folder is not read-only.");
    EXPECT_TRUE (emptyInTheWay.isDirectory());

    EXPECT_EQ (mfrv::writePresetFile (p, juce::File()).message, "No file was chosen.");
    EXPECT_EQ (p.getUserPresetName(), "Before");

    // A missing folder with a possible path is created.
    const auto deep = folder.getChildFile ("a/b/Deep");
    EXPECT_TRUE (mfrv::writePresetFile (p, deep).ok);
    EXPECT_TRUE (folder.getChildFile ("a/b/Deep.halvornpreset").existsAsFile());
}

TEST_F (PresetFilesTest, EveryNameThatFitsCanBeWrittenAndLongerOnesAreNamed)
{
    MFRVProcessor p;
    // The extension is 14 characters long, so a name of 241 characters reaches the limit of 255
    // bytes exactly. The limit applies to the final file name, and a temporary file with a longer
    // name must not lower it.
    const auto extensionLength = juce::String (mfrv::presetExtension).length();

    // Up to 255 bytes with the extension: written, read back, no temporary file left.
    for (const auto length : { 228, 229, 235, 241 })
    {
        const auto name = juce::String::repeatedString ("n", length);
        const auto result = mfrv::writePresetFile (p, folder.getChildFile (name));
        EXPECT_TRUE (result.ok) << length << ": " << result.message;
        EXPECT_EQ (result.file.getFileName().length(), length + extensionLength);
        EXPECT_EQ (p.getUserPresetName(), name);

        std::unique_ptr<juce::XmlElement> xml;
        EXPECT_TRUE (mfrv::readPresetFile (result.file, xml).ok) << length;
    }

    // Four lengths give four different names, and folders are counted too, so anything extra left
    // by a write would show.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 4);

    // One more character does not fit, and the message says so. Letters of two
    // bytes count twice.
    p.setUserPresetName ("Before");

    // Both names come to 256 bytes with the extension: 242 + 14, and 121 letters of two bytes +
    // 14. The second has only 135 characters, so a limit counted in characters would let it
    // through.
    for (const auto& name : { juce::String::repeatedString ("n", 242), juce::String::repeatedString (juce::CharPointer_UTF8 ("\xc3\xa9"), 121) })
    {
        const auto result = mfrv::writePresetFile (p, folder.getChildFile (name));
        EXPECT_FALSE (result.ok);
        EXPECT_EQ (result.message, "\"" + name + mfrv::presetExtension
                                       + "\" is too long for a file name, so it was not saved. Choose a shorter name.");
    }

    EXPECT_EQ (p.getUserPresetName(), "Before");
    // Still the four files from the first loop, so a refused name leaves nothing in the folder.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 4);
}

TEST_F (PresetFilesTest, PresetsFolderIsUnderTheUsersDocuments)
{
    const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    // The presets folder is deleted further down, so the documents folder has to resolve inside
    // the temporary home of the tests and not to the user's own.
    EXPECT_TRUE (documents.isAChildOf (testsupport::temporaryHome()) || documents == testsupport::temporaryHome());

    const auto presets = mfrv::getPresetsFolder();
    EXPECT_EQ (presets, documents.getChildFile ("Tessaly/Halvorn/Presets"));

    presets.deleteRecursively();
    // Confirms the folder is gone first, so that its presence afterwards can only come from
    // getOrCreatePresetsFolder.
    EXPECT_FALSE (presets.exists());
    EXPECT_EQ (mfrv::getOrCreatePresetsFolder(), presets);
    EXPECT_TRUE (presets.isDirectory());
}
