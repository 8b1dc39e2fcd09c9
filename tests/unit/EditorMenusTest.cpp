// The window's three menus read back item by item (texts, ids, ticks, enabled
// states) and what their items do.
#include "editor/VantelEditor.h"
#include "processor/PresetFiles.h"
#include "support/EditorTestPlatform.h"

#include <gtest/gtest.h>

using editortest::EditorFixture;
using editortest::MenuEntry;
using editortest::findEntry;
using editortest::readMenu;
using editortest::utf8;

namespace
{
    // gtest constructs the fixture, and with it the window in f, before SetUp runs. The files a
    // test creates are therefore newer than the window, and they appear in its menu because
    // buildPresetMenu looks at the folder when it is called.
    class EditorMenus : public ::testing::Test
    {
    protected:
        void SetUp() override     { mfrv::getPresetsFolder().deleteRecursively(); }
        // Runs after a failed fatal assertion too, so files left by an aborted test do not show up
        // in the next test's user list.
        void TearDown() override  { mfrv::getPresetsFolder().deleteRecursively(); }

        // The content "x" is no real preset. It is enough for listing, which goes by file name; a
        // test that loads a preset writes it with writePresetFile instead. A failing ASSERT here
        // leaves this helper but not the test that called it.
        static void makePresetFile (const juce::String& name)
        {
            auto folder = mfrv::getOrCreatePresetsFolder();
            ASSERT_TRUE (folder.getChildFile (name).replaceWithText ("x"));
        }

        // The window can be destroyed alone with f.editor.reset() while the processor and the
        // platform's recorded menus and alerts live on. The tests of late callbacks depend on
        // that.
        EditorFixture f;
    };

    // Names have the form "Category / Preset", as in "Space / Still Air". A name that matches
    // nothing leaves the current program as it was, and if two programs shared a name the later
    // one would win, because the loop does not stop at a match.
    void selectProgram (MFRVProcessor& p, const juce::String& name)
    {
        for (int i = 0; i < p.getNumPrograms(); ++i)
            if (p.getProgramName (i) == name)
                p.setCurrentProgram (i);
    }

    // Gives an empty list both when the title is missing and when the entry is an ordinary item.
    // The result is a vector of its own, so it stays valid after the parent list has gone.
    std::vector<MenuEntry> subMenu (const std::vector<MenuEntry>& entries, const juce::String& title)
    {
        const auto* entry = findEntry (entries, title);

        if (entry == nullptr || ! entry->isSubMenu)
            return {};

        return readMenu (entry->subMenu);
    }

    juce::StringArray lines (std::initializer_list<juce::String> items)
    {
        juce::StringArray result;

        for (const auto& item : items)
            result.add (item);

        return result;
    }

    // Puts "---" in place of each separator, so that one comparison covers the order and the
    // grouping of a menu. A submenu contributes just its title; its items have to be read through
    // subMenu.
    juce::StringArray texts (const std::vector<MenuEntry>& entries)
    {
        juce::StringArray result;

        for (const auto& e : entries)
            result.add (e.isSeparator ? juce::String ("---") : e.text);

        return result;
    }
} // namespace

TEST_F (EditorMenus, PresetMenuGroupsTheFactoryPresetsAndTicksTheCurrentOne)
{
    // The program has to be chosen before the menu is built, because the ticks are fixed at that
    // moment.
    selectProgram (f.processor, "Space / Still Air");
    const auto menu = readMenu (f.editor->buildPresetMenu (true));

    EXPECT_EQ (texts (menu), lines ({ "Init", "---", "Space", "Vocal", "Shimmer", "---", "User", "---",
                                                  "Reset to default", utf8 ("Save preset\xe2\x80\xa6"),
                                                  utf8 ("Load preset\xe2\x80\xa6"), "Open presets folder", "---",
                                                  utf8 ("Check for updates\xe2\x80\xa6") }));

    const auto* init = findEntry (menu, "Init");
    // A factory preset's id is its program index plus one, so Init, program 0, has id 1. That
    // keeps 0 free, which JUCE reports for a menu dismissed without a choice.
    EXPECT_EQ (init->id, 1);
    EXPECT_FALSE (init->ticked);

    const auto space = subMenu (menu, "Space");
    EXPECT_EQ (texts (space), lines ({ "Ambient Pad", "Short Bloom", "Still Air" }));
    const auto* stillAir = findEntry (space, "Still Air");
    // Still Air is program 3, hence id 4. PresetMenuActions follows the same pair in the other
    // direction.
    EXPECT_EQ (stillAir->id, 4);
    EXPECT_TRUE (stillAir->ticked);

    const auto shimmer = subMenu (menu, "Shimmer");
    EXPECT_EQ (findEntry (shimmer, "Background Pad")->id, 10);

    struct Action { const char* text; int id; bool enabled; };
    // The ids are spelled out as numbers, so renumbering the editor's constants fails here. The
    // texts pass through utf8() because the ellipsis is not ASCII, which a juce::String built from
    // a plain char pointer does not accept.
    const Action actions[] {
        { "Reset to default", 20001, true },
        { "Save preset\xe2\x80\xa6", 20002, true },
        { "Load preset\xe2\x80\xa6", 20003, true },
        { "Open presets folder", 20004, true },
        { "Check for updates\xe2\x80\xa6", 20005, true },
    };

    for (const auto& action : actions)
    {
        const auto* entry = findEntry (menu, utf8 (action.text));
        ASSERT_NE (entry, nullptr) << action.text;
        EXPECT_EQ (entry->id, action.id);
        EXPECT_EQ (entry->enabled, action.enabled) << action.text;
    }
}

TEST_F (EditorMenus, ThePresetFieldsMenuHasNoActions)
{
    // With false, the separator before the actions goes as well, so the menu ends at "User" and
    // not with a stray line.
    const auto menu = readMenu (f.editor->buildPresetMenu (false));
    EXPECT_EQ (texts (menu), lines ({ "Init", "---", "Space", "Vocal", "Shimmer", "---", "User" }));
}

TEST_F (EditorMenus, UserPresetFilesAreListedByTheReadersRuleInNaturalOrder)
{
    for (const auto* name : { "b.halvornpreset", "A.mfrvpreset", "c.txt", "Pad 10.halvornpreset",
                              "Pad 2.halvornpreset", "Loud.HALVORNPRESET", "noextension" })
        makePresetFile (name);

    // A directory with a matching extension must not be listed, since it cannot be read as a
    // preset.
    mfrv::getPresetsFolder().getChildFile ("Folder.halvornpreset").createDirectory();

    const auto user = subMenu (readMenu (f.editor->buildPresetMenu (true)), "User");
    // Five of the seven files remain: the extension is matched without regard to case, and "c.txt"
    // and "noextension" drop out. Natural order ignores case and compares numbers by value, so
    // "Pad 2" comes before "Pad 10", where plain text order would reverse them.
    EXPECT_EQ (texts (user), lines ({ "A", "b", "Loud", "Pad 2", "Pad 10" }));

    for (size_t i = 0; i < user.size(); ++i)
    {
        // A user preset's id is 10000 plus its position in the list, so "Pad 10" at position 4 has
        // id 10004.
        EXPECT_EQ (user[i].id, 10000 + static_cast<int> (i));
        EXPECT_TRUE (user[i].enabled);
        EXPECT_FALSE (user[i].ticked);
    }

    // This list was filled by the buildPresetMenu call above and has the menu's order. The handler
    // needs that to get from an id back to a file.
    const auto& files = f.editor->getUserPresetFiles();
    ASSERT_EQ (files.size(), 5);
    EXPECT_EQ (files[0].getFileName(), "A.mfrvpreset");
    EXPECT_EQ (files[4].getFileName(), "Pad 10.halvornpreset");
}

TEST_F (EditorMenus, WithoutPresetFilesTheUserMenuSaysSo)
{
    // SetUp has deleted the folder, so this covers a folder that does not exist as well as one
    // without presets.
    const auto user = subMenu (readMenu (f.editor->buildPresetMenu (true)), "User");
    ASSERT_EQ (user.size(), 1u);
    EXPECT_EQ (user[0].text, "No saved presets yet");
    EXPECT_EQ (user[0].id, -1);
    EXPECT_FALSE (user[0].enabled);
}

TEST_F (EditorMenus, ALoadedUserPresetIsTickedInsteadOfAFactoryOne)
{
    // The two names differ in case alone, so the test needs a file system that keeps them as two
    // files. The tick must then go to the exact spelling.
    makePresetFile ("Pad.halvornpreset");
    makePresetFile ("pad.halvornpreset");
    f.processor.setUserPresetName ("Pad");

    const auto menu = readMenu (f.editor->buildPresetMenu (true));
    EXPECT_FALSE (findEntry (menu, "Init")->ticked);

    for (const auto* category : { "Space", "Vocal", "Shimmer" })
        for (const auto& e : subMenu (menu, category))
            EXPECT_FALSE (e.ticked) << e.text;

    const auto user = subMenu (menu, "User");
    EXPECT_TRUE (findEntry (user, "Pad")->ticked);
    EXPECT_FALSE (findEntry (user, "pad")->ticked);
}

TEST_F (EditorMenus, AtMostTenThousandFilesAreListedSoFileIdsNeverReachTheActions)
{
    auto folder = mfrv::getOrCreatePresetsFolder();

    // Without the limit, 10005 files would take the ids 10000 to 20004. Position 10001 would get
    // 20001, and choosing that file would reset the plug-in to its default.
    for (int i = 0; i < 10005; ++i)
        ASSERT_TRUE (folder.getChildFile ("p" + juce::String (i) + ".halvornpreset").create());

    const auto user = subMenu (readMenu (f.editor->buildPresetMenu (true)), "User");
    ASSERT_EQ (user.size(), 10000u);
    EXPECT_EQ (user.back().id, 19999);
    // The stored list is cut along with the menu, so the last id, 19999, still matches the last
    // file, at position 9999.
    EXPECT_EQ (f.editor->getUserPresetFiles().size(), 10000);
}

TEST_F (EditorMenus, PresetMenuActions)
{
    auto& p = f.processor;
    auto& platform = f.platform;

    // A factory preset.
    f.editor->handlePresetMenuResult (4);
    EXPECT_EQ (p.getCurrentProgram(), 3);
    EXPECT_EQ (f.editor->getPresetField().name, "Space / Still Air");

    // Reset to default.
    f.editor->handlePresetMenuResult (VantelEditor::resetToDefaultId);
    EXPECT_EQ (p.getCurrentProgram(), 0);

    // Save and load open their dialogs.
    f.editor->handlePresetMenuResult (VantelEditor::savePresetId);
    ASSERT_EQ (platform.choosers.size(), 1u);
    EXPECT_EQ (platform.choosers[0].request.title, "Save preset");
    EXPECT_EQ (platform.choosers[0].request.flags, 134);

    f.editor->handlePresetMenuResult (VantelEditor::loadPresetId);
    // Requests are recorded in order and stay in the list, so the save dialog is still at index 0
    // and the load dialog follows at 1.
    ASSERT_EQ (platform.choosers.size(), 2u);
    const auto& load = platform.choosers[1].request;
    EXPECT_EQ (load.title, "Load preset");
    EXPECT_EQ (load.flags, 5);
    EXPECT_EQ (load.filters, "*.halvornpreset;*.mfrvpreset");
    EXPECT_EQ (load.initialFile, mfrv::getPresetsFolder());

    // Opening the presets folder creates it first.
    mfrv::getPresetsFolder().deleteRecursively();
    f.editor->handlePresetMenuResult (VantelEditor::openPresetsFolderId);
    ASSERT_EQ (platform.folders.size(), 1u);
    EXPECT_EQ (platform.folders[0], mfrv::getPresetsFolder());
    // The folder was deleted just before the call, so it can exist here only if the handler
    // created it.
    EXPECT_TRUE (mfrv::getPresetsFolder().isDirectory());

    // Dismissed, or a user id beyond the listed files: nothing.
    p.setCurrentProgram (2);
    // 0 means dismissed, -1 is the id of rows that are mere text, and 10003 would be the fourth
    // user file, though the folder holds none. Program 2 was set first so that a reset or a wrong
    // choice would show.
    f.editor->handlePresetMenuResult (0);
    f.editor->handlePresetMenuResult (-1);
    f.editor->handlePresetMenuResult (10003);
    EXPECT_EQ (p.getCurrentProgram(), 2);
    EXPECT_TRUE (platform.alerts.empty());
}

TEST_F (EditorMenus, AUserPresetIdLoadsTheFileListedWhenTheMenuWasBuilt)
{
    f.processor.valueTreeState.getParameter ("size")->setValueNotifyingHost (0.9f);
    ASSERT_TRUE (mfrv::writePresetFile (f.processor, mfrv::getOrCreatePresetsFolder().getChildFile ("Wide.halvornpreset")).ok);
    makePresetFile ("Gone.halvornpreset");
    // Back to the default before loading, so that the 0.9 found afterwards must have come from the
    // file.
    f.processor.resetToDefault();

    const auto user = subMenu (readMenu (f.editor->buildPresetMenu (true)), "User");
    ASSERT_EQ (texts (user), lines ({ "Gone", "Wide" }));

    f.editor->handlePresetMenuResult (findEntry (user, "Wide")->id);
    EXPECT_EQ (f.processor.getUserPresetName(), "Wide");
    EXPECT_NEAR (f.processor.valueTreeState.getParameter ("size")->getValue(), 0.9f, 1.0e-6);
    EXPECT_EQ (f.editor->getPresetField().kind, "USER");

    // A file deleted since the menu was built fails with the reader's message.
    mfrv::getPresetsFolder().getChildFile ("Gone.halvornpreset").deleteFile();
    // "Gone" has id 10000 from the menu built earlier. If the handler scanned the folder again,
    // position 0 would now be "Wide", and the wrong preset would load without any message.
    f.editor->handlePresetMenuResult (findEntry (user, "Gone")->id);
    ASSERT_EQ (f.platform.alerts.size(), 1u);
    EXPECT_EQ (f.platform.alerts[0].request.title, "The preset was not loaded");
    EXPECT_EQ (f.platform.alerts[0].request.message, "\"Gone.halvornpreset\" could not be found.");
}

TEST_F (EditorMenus, SettingsMenuOffersTheSizesThatFitTheDisplay)
{
    // The window measures 960 x 600 at 100 %. At 125 % it is 1200 x 750, which fits the width of
    // 1366 but not the height of 728, so that step and the larger ones are disabled.
    f.platform.userArea = { 0, 0, 1366, 728 };
    const auto menu = readMenu (f.editor->buildSettingsMenu());

    EXPECT_EQ (texts (menu), lines ({ "Window size", "---", "MIDI", "Right-click a control to learn it",
                                                  "Clear all MIDI mappings", "---", utf8 ("Third-party notices\xe2\x80\xa6"),
                                                  "---", utf8 ("About Halvorn\xe2\x80\xa6"), "Version 1.0.1" }));

    struct Size { const char* text; int id; bool ticked, enabled; };
    // A size step's id is 100 plus its percentage, so 75 % is 175 and 200 % is 300.
    const Size sizes[] {
        { "75 %", 175, false, true },  { "100 %", 200, true, true },  { "125 %", 225, false, false },
        { "150 %", 250, false, false }, { "200 %", 300, false, false },
    };

    const auto sizeMenu = subMenu (menu, "Window size");
    ASSERT_EQ (sizeMenu.size(), 5u);

    for (size_t i = 0; i < sizeMenu.size(); ++i)
    {
        SCOPED_TRACE (sizes[i].text);
        EXPECT_EQ (sizeMenu[i].text, sizes[i].text);
        EXPECT_EQ (sizeMenu[i].id, sizes[i].id);
        EXPECT_EQ (sizeMenu[i].ticked, sizes[i].ticked);
        EXPECT_EQ (sizeMenu[i].enabled, sizes[i].enabled);
    }

    EXPECT_TRUE (findEntry (menu, "MIDI")->isSectionHeader);
    EXPECT_FALSE (findEntry (menu, "Right-click a control to learn it")->enabled);
    EXPECT_EQ (findEntry (menu, "Right-click a control to learn it")->id, -1);
    EXPECT_EQ (findEntry (menu, utf8 ("About Halvorn\xe2\x80\xa6"))->id, 1);
    EXPECT_FALSE (findEntry (menu, "Version 1.0.1")->enabled);

    // The size in use stays enabled even where it would not fit.
    f.editor->setSize (1200, 750);
    const auto larger = subMenu (readMenu (f.editor->buildSettingsMenu()), "Window size");
    EXPECT_TRUE (findEntry (larger, "125 %")->ticked);
    EXPECT_TRUE (findEntry (larger, "125 %")->enabled);
    EXPECT_FALSE (findEntry (larger, "100 %")->ticked);
}

TEST_F (EditorMenus, SettingsMenuActions)
{
    // A size step resizes the window and stores the scale.
    f.editor->handleSettingsMenuResult (250);
    EXPECT_EQ (f.editor->getWidth(), 1440);
    EXPECT_EQ (f.editor->getHeight(), 900);
    EXPECT_EQ (f.editor->getSettings()->getValue ("windowScale"), "1.5");

    // "Clear all MIDI mappings" is enabled once a mapping exists.
    auto clearAll = [&] { return *findEntry (readMenu (f.editor->buildSettingsMenu()), "Clear all MIDI mappings"); };
    EXPECT_FALSE (clearAll().enabled);
    EXPECT_EQ (clearAll().id, 2);

    auto& learn = f.processor.midiLearn;
    // A mapping comes about in three steps: learning starts for a parameter, processMidi sees a
    // controller, and timerCallback completes it. The timer is called by hand here; before that
    // call the mapping is not expected to exist.
    f.editor->onMidiLearnMenuResult (VantelEditor::learnId, "tone");
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 7, 64), 0);
    learn.processMidi (midi);
    learn.timerCallback();
    ASSERT_EQ (learn.getMappings().size(), 1u);
    EXPECT_TRUE (clearAll().enabled);
    EXPECT_NE (findEntry (readMenu (f.editor->buildMidiLearnMenu ("tone")), "Forget CC 7 (channel 1)"), nullptr);

    // Ids belong to the menu they came from: clearing the mappings is 2 in this menu but 3 in the
    // MIDI learn menu, so a result must go to its own menu's handler.
    f.editor->handleSettingsMenuResult (VantelEditor::clearAllMappingsId);
    EXPECT_TRUE (learn.getMappings().empty());
    EXPECT_FALSE (clearAll().enabled);

    // Ids with no meaning do nothing.
    for (const auto id : { 0, -1, 3, 50, 100 })
        f.editor->handleSettingsMenuResult (id);

    // Under the rule of 100 plus the percentage, an id of 100 would ask for a window of 0 %. The
    // unchanged width shows that none of these ids was taken for a size.
    EXPECT_EQ (f.editor->getWidth(), 1440);
    EXPECT_TRUE (f.platform.alerts.empty());
}

TEST_F (EditorMenus, TheAboutBoxNamesTheProductVersionAndMaker)
{
    f.editor->handleSettingsMenuResult (VantelEditor::aboutId);
    ASSERT_EQ (f.platform.alerts.size(), 1u);

    const auto& about = f.platform.alerts[0].request;
    EXPECT_EQ (about.title, "Halvorn");
    EXPECT_EQ (about.message, "Version 1.0.1\nTessaly\ntessaly.example");
    ASSERT_EQ (about.buttons.size(), 1u);
    EXPECT_EQ (about.buttons[0].text, "OK");
    EXPECT_EQ (about.buttons[0].returnValue, 1);
    EXPECT_EQ (about.buttons[0].shortcut1, juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_EQ (about.buttons[0].shortcut2, juce::KeyPress (juce::KeyPress::escapeKey));

    // Closing it does nothing more.
    f.platform.alerts[0].onResult (1);
    EXPECT_EQ (f.platform.alerts.size(), 1u);
}

TEST_F (EditorMenus, TheNoticesItemShowsTheOverlay)
{
    const auto menu = readMenu (f.editor->buildSettingsMenu());
    const auto* notices = findEntry (menu, utf8 ("Third-party notices\xe2\x80\xa6"));
    ASSERT_NE (notices, nullptr);
    // This item works through its own action and not through an id given to
    // handleSettingsMenuResult, so the test calls the action directly.
    ASSERT_TRUE (static_cast<bool> (notices->action));

    auto& overlay = f.editor->getNoticesOverlay();
    EXPECT_FALSE (overlay.isVisible());
    notices->action();
    EXPECT_TRUE (overlay.isVisible());
    EXPECT_NE (overlay.getTextView(), nullptr);

    // The action holds a safe pointer: after the window is gone it does nothing.
    auto action = notices->action;
    // The overlay reference above belongs to the window and must not be used from here on. The
    // action was copied and does not depend on it.
    f.editor.reset();
    action();
}

TEST_F (EditorMenus, MidiLearnMenuFollowsTheMappingAndTheLearnTarget)
{
    auto menu = readMenu (f.editor->buildMidiLearnMenu ("mix"));
    EXPECT_EQ (texts (menu), lines ({ "Mix", "MIDI Learn", "No MIDI controller mapped", "---",
                                                  "Clear all MIDI mappings" }));
    EXPECT_TRUE (menu[0].isSectionHeader);
    EXPECT_EQ (findEntry (menu, "MIDI Learn")->id, 1);
    // Id 2 is shared by two rows that replace each other: this disabled text while nothing is
    // mapped, and the enabled "Forget CC" row once something is.
    EXPECT_EQ (findEntry (menu, "No MIDI controller mapped")->id, 2);
    EXPECT_FALSE (findEntry (menu, "No MIDI controller mapped")->enabled);
    EXPECT_EQ (findEntry (menu, "Clear all MIDI mappings")->id, 3);

    f.editor->onMidiLearnMenuResult (VantelEditor::learnId, "mix");
    menu = readMenu (f.editor->buildMidiLearnMenu ("mix"));
    EXPECT_EQ (findEntry (menu, "Cancel MIDI Learn")->id, 4);
    EXPECT_EQ (findEntry (menu, "MIDI Learn"), nullptr);

    // Another control's menu still offers learning.
    EXPECT_NE (findEntry (readMenu (f.editor->buildMidiLearnMenu ("duck")), "MIDI Learn"), nullptr);

    f.editor->onMidiLearnMenuResult (VantelEditor::cancelLearnId, "mix");
    // Cancelling has to clear two places, the window's target and the manager's state. If one were
    // left, the window and the manager would disagree about whether a control is being learned.
    EXPECT_TRUE (f.editor->getLearnTargetId().isEmpty());
    EXPECT_EQ (f.processor.midiLearn.getLearnState(), MidiLearnManager::LearnState::idle);

    // Unknown IDs give an empty menu, which is not shown.
    EXPECT_EQ (f.editor->buildMidiLearnMenu ("nothing").getNumItems(), 0);
    f.editor->showMidiLearnMenu ("nothing");
    EXPECT_TRUE (f.platform.menus.empty());
}

TEST_F (EditorMenus, MidiLearnFromAControlsContextMenuToAMapping)
{
    auto& learn = f.processor.midiLearn;
    // Relies on the order of the knobs: index 5 must be the mix knob, as the learn target checked
    // below confirms.
    auto* mixKnob = f.editor->getKnobs()[5];

    // Right click on the knob opens its menu; "MIDI Learn" starts learning.
    mixKnob->onRightClick();
    ASSERT_EQ (f.platform.menus.size(), 1u);
    EXPECT_EQ (f.platform.menus[0].options.getParentComponent(), f.editor.get());
    f.platform.menus[0].onResult (VantelEditor::learnId);

    EXPECT_EQ (f.editor->getLearnTargetId(), "mix");
    EXPECT_EQ (learn.getLearnState(), MidiLearnManager::LearnState::learning);
    // The knob's highlight is brought up to date by refreshControls, so it is called by hand after
    // each change of the learn target.
    f.editor->refreshControls();
    EXPECT_TRUE (mixKnob->learning);

    // The audio thread sees CC 21 on channel 2; the manager's timer completes it and
    // the window assigns it to its target at once.
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::controllerEvent (2, 21, 100), 0);
    learn.processMidi (midi);
    learn.timerCallback();

    int controller = -1, channel = -1;
    ASSERT_TRUE (learn.findMapping ("mix", controller, channel));
    EXPECT_EQ (controller, 21);
    EXPECT_EQ (channel, 2);
    EXPECT_TRUE (f.editor->getLearnTargetId().isEmpty());

    f.editor->refreshControls();
    EXPECT_FALSE (mixKnob->learning);

    // The next time the menu offers to forget it, and forgetting works.
    const auto menu = readMenu (f.editor->buildMidiLearnMenu ("mix"));
    const auto* forget = findEntry (menu, "Forget CC 21 (channel 2)");
    ASSERT_NE (forget, nullptr);
    EXPECT_EQ (forget->id, 2);
    EXPECT_TRUE (forget->enabled);

    f.editor->onMidiLearnMenuResult (VantelEditor::forgetId, "mix");
    EXPECT_FALSE (learn.findMapping ("mix", controller, channel));
}

TEST_F (EditorMenus, PillsAndEngageOpenTheirOwnLearnMenus)
{
    f.editor->getFreezePill().onRightClick();
    f.editor->getSyncPill().onRightClick();
    f.editor->getEngageKey().onRightClick();
    ASSERT_EQ (f.platform.menus.size(), 3u);

    EXPECT_EQ (readMenu (f.platform.menus[0].menu)[0].text, "Freeze");
    EXPECT_EQ (readMenu (f.platform.menus[1].menu)[0].text, "Sync");
    EXPECT_EQ (readMenu (f.platform.menus[2].menu)[0].text, "Bypass");

    // Learning a switch highlights no knob.
    f.platform.menus[0].onResult (VantelEditor::learnId);
    EXPECT_EQ (f.editor->getLearnTargetId(), "freeze");
    f.editor->refreshControls();

    // "freeze" belongs to a pill and matches no knob, so the refresh must leave each knob unlit.
    for (auto* knob : f.editor->getKnobs())
        EXPECT_FALSE (knob->learning);

    // A menu answered after the window closed does nothing.
    auto late = f.platform.menus[2].onResult;
    f.editor.reset();
    late (VantelEditor::learnId);
    // Learning for "freeze" was still under way when the window closed. Idle therefore shows two
    // things: closing the window ended that learning, and the late answer did not start another.
    EXPECT_EQ (f.processor.midiLearn.getLearnState(), MidiLearnManager::LearnState::idle);
}
