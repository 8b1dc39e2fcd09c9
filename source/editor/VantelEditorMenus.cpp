// The window's menus (presets, settings, MIDI learn), its alerts and the preset
// file dialogs. Every menu and dialog callback holds a safe pointer to the window
// and does nothing once it is gone.
#include "VantelEditor.h"

#include "processor/FactoryPresets.h"
#include "processor/PresetFiles.h"
#include "update/BuildPlatform.h"
#include "update/BuildSettings.h"

#include <algorithm>

namespace
{
    // The product's identity, from the build (cmake/HalvornIdentity.cmake).
    const juce::String productName { JucePlugin_Name };
    const juce::String productVersion { JucePlugin_VersionString };
    const juce::String makerName { JucePlugin_Manufacturer };
    // Used by the two file dialogs; the preset menu filters with mfrv::hasPresetExtension instead,
    // so a new extension has to be added to both.
    const juce::String presetFilters { "*.halvornpreset;*.mfrvpreset" };

    // For texts with characters outside ASCII, which juce::String's plain char constructor does
    // not accept.
    juce::String fromUtf8 (const char* utf8Text)
    {
        return juce::String (juce::CharPointer_UTF8 (utf8Text));
    }

    /** The preset files in the folder, by the reader's own extension rule (in any
        case), in natural order ignoring case, at most maxCount of them. */
    juce::Array<juce::File> listPresetFiles (const juce::File& folder, int maxCount)
    {
        // Everything in the folder itself is fetched, without subfolders, and the extension rule
        // is applied afterwards, since a wildcard may be case-sensitive on some systems.
        auto files = folder.findChildFiles (juce::File::findFiles, false, "*");

        files.removeIf ([] (const juce::File& f) { return ! mfrv::hasPresetExtension (f); });

        std::sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b)
        {
            // Natural order puts "Room 2" before "Room 10".
            return a.getFileName().compareNatural (b.getFileName(), false) < 0;
        });

        // Cut only after sorting, so the files that stay are the first by name and not whichever
        // the system listed first.
        if (files.size() > maxCount)
            files.removeRange (maxCount, files.size() - maxCount);

        return files;
    }

    /** The maker's web address without its scheme, for the about box. */
    juce::String makerAddress()
    {
        const auto home = tessaly::update::homePageUrl();
        // An address without "://" gives an empty line here.
        return home.fromFirstOccurrenceOf ("://", false, false).trimCharactersAtEnd ("/");
    }
} // namespace

//==============================================================================
juce::PopupMenu::Options VantelEditor::popupOptions (juce::Component& anchor)
{
    // With the window as parent, the menu is drawn inside it rather than as a desktop window of
    // its own. The target area still has to be in screen coordinates.
    return juce::PopupMenu::Options()
        .withParentComponent (this)
        .withStandardItemHeight (menuItemHeight())
        .withTargetScreenArea (anchor.getScreenBounds());
}

int VantelEditor::menuItemHeight() const
{
    // Follows the scale of the look and feel: a menuScale of 1.5 gives rows of 42.
    return juce::roundToInt (28.0f * (lookAndFeel != nullptr ? lookAndFeel->menuScale : 1.0f));
}

// Gives each entry an id that handlePresetMenuResult turns back into a preset: factory presets
// count up from firstFactoryPresetId by their place in the list, user files from
// firstUserPresetId.
juce::PopupMenu VantelEditor::buildPresetMenu (bool withActions)
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (lookAndFeel.get());

    const auto& presets = mfrv::getFactoryPresets();
    const auto userName = processor.getUserPresetName();
    const auto current = processor.getCurrentProgram();

    juce::StringArray categories;
    std::vector<juce::PopupMenu> categoryMenus;

    for (size_t i = 0; i < presets.size(); ++i)
    {
        const auto& preset = presets[i];
        const auto id = firstFactoryPresetId + static_cast<int> (i);
        // The processor still reports a program number while a user preset is named, so the name
        // has to be empty before a factory preset gets the tick.
        const auto ticked = userName.isEmpty() && static_cast<int> (i) == current;
        const auto category = preset.getCategory();

        if (category.isEmpty())
        {
            menu.addItem (id, preset.name, true, ticked);
            continue;
        }

        // categories and categoryMenus grow together, and one index serves both. Categories appear
        // in the order in which their first preset is met.
        auto index = categories.indexOf (category);

        if (index < 0)
        {
            categories.add (category);
            categoryMenus.emplace_back();
            index = categories.size() - 1;
        }

        // Only the part after the first separator is shown, as the submenu already names the
        // category: "Rooms / Small" reads "Small".
        categoryMenus[static_cast<size_t> (index)].addItem (id, preset.name.fromFirstOccurrenceOf (" / ", false, false),
                                                            true, ticked);
    }

    menu.addSeparator();

    // Added only once they are complete, because addSubMenu takes its menu by value and later
    // items would not appear.
    for (int i = 0; i < categories.size(); ++i)
        menu.addSubMenu (categories[i], categoryMenus[static_cast<size_t> (i)]);

    // Kept in a member because the choice comes back later as a number, which
    // handlePresetMenuResult uses as an index into this same list. The limit must keep the ids
    // from running past lastUserPresetId.
    userPresetFiles = listPresetFiles (mfrv::getPresetsFolder(), maxListedPresetFiles);

    juce::PopupMenu userMenu;

    for (int i = 0; i < userPresetFiles.size(); ++i)
    {
        const auto name = userPresetFiles.getReference (i).getFileNameWithoutExtension();
        userMenu.addItem (firstUserPresetId + i, name, true, name == userName);
    }

    // JUCE disables a submenu without items, so this disabled line lets the user open it and read
    // why it is empty.
    if (userPresetFiles.isEmpty())
        userMenu.addItem (noSavedPresetsId, "No saved presets yet", false);

    menu.addSeparator();
    menu.addSubMenu ("User", userMenu);

    // The header's Menu key asks for these entries; a click on the preset field gets the presets
    // alone.
    if (withActions)
    {
        menu.addSeparator();
        menu.addItem (resetToDefaultId, "Reset to default");
        menu.addItem (savePresetId, fromUtf8 ("Save preset\xe2\x80\xa6"));
        menu.addItem (loadPresetId, fromUtf8 ("Load preset\xe2\x80\xa6"));
        menu.addItem (openPresetsFolderId, "Open presets folder");
        menu.addSeparator();
        menu.addItem (checkForUpdatesId, fromUtf8 ("Check for updates\xe2\x80\xa6"));
    }

    return menu;
}

void VantelEditor::showPresetMenu (bool withActions, juce::Component& anchor)
{
    platform.showMenu (buildPresetMenu (withActions), popupOptions (anchor),
                       [safeThis = juce::Component::SafePointer<VantelEditor> (this)] (int id)
                       {
                           if (safeThis != nullptr)
                               safeThis->handlePresetMenuResult (id);
                       });
}

// Tells the ranges apart by testing them from low to high, so factory ids must stay below user
// ids, and the ids of the actions outside both.
void VantelEditor::handlePresetMenuResult (int id)
{
    // JUCE reports 0 when a menu is dismissed without a choice.
    if (id < 1)
        return;

    if (id < firstUserPresetId)
    {
        processor.setCurrentProgram (id - firstFactoryPresetId);
    }
    else if (id <= lastUserPresetId)
    {
        const auto index = id - firstUserPresetId;

        // The upper end of the id range is fixed while the list may be shorter, so the index is
        // checked before use.
        if (index < userPresetFiles.size())
            loadPresetFromFile (userPresetFiles.getReference (index));
    }
    else if (id == resetToDefaultId)
    {
        processor.resetToDefault();
    }
    else if (id == savePresetId)
    {
        showSavePresetDialog();
    }
    else if (id == loadPresetId)
    {
        showLoadPresetDialog();
    }
    else if (id == openPresetsFolderId)
    {
        const auto folder = mfrv::getOrCreatePresetsFolder();

        // The folder is copied into the callback, since the message may be needed after this
        // method has returned.
        platform.openFolder (folder, [safeThis = juce::Component::SafePointer<VantelEditor> (this), folder] (bool opened)
        {
            if (! opened && safeThis != nullptr)
                safeThis->showAlert ("The presets folder didn't open",
                                     tessaly::update::buildOsName() + " would not open the folder. It is at "
                                         + folder.getFullPathName() + ".");
        });
    }
    else if (id == checkForUpdatesId)
    {
        updateChecker.check();
    }

    // For saving and loading through a dialog this runs before a file is chosen; writePreset and
    // loadPresetFromFile refresh again once there is a result.
    refreshHeader();
}

//==============================================================================
juce::PopupMenu VantelEditor::buildSettingsMenu()
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (lookAndFeel.get());

    // Measured from the window as it is, so the right size is ticked even if it was not set
    // through this menu.
    const auto scale = static_cast<float> (getWidth()) / static_cast<float> (windowsize::designWidth);
    const auto screenBounds = getScreenBounds();
    // A window that is not on screen has no useful position, so an empty rectangle is passed
    // instead of its bounds.
    const auto display = platform.userAreaFor (platform.isShowing (*this) && ! screenBounds.isEmpty()
                                                   ? screenBounds : juce::Rectangle<int>());

    juce::PopupMenu sizeMenu;

    for (auto step : windowsize::steps)
    {
        // The percentage is carried in the id: 125 % becomes windowSizeBaseId + 125, and
        // handleSettingsMenuResult reads the scale back from it.
        const auto percent = juce::roundToInt (step * 100.0f);
        // The width is a whole number of pixels, so the measured scale rarely equals the step
        // exactly.
        const auto ticked = std::abs (scale - step) < 0.01f;
        // The current size stays enabled even when it does not fit the display; otherwise its tick
        // would sit on a greyed line.
        sizeMenu.addItem (windowSizeBaseId + percent, juce::String (percent) + " %",
                          ticked || scaleFitsDisplay (step, display), ticked);
    }

    menu.addSubMenu ("Window size", sizeMenu);

    menu.addSeparator();
    menu.addSectionHeader ("MIDI");
    menu.addItem (disabledLineId, "Right-click a control to learn it", false);

    auto anyMapping = false;

    // One mapping is enough to enable the entry, and the lookups stop at the first one found. The
    // controller and channel are needed only to make the call.
    for (auto* id : mfrv::kParameterIdsInOrder)
    {
        int controller = -1, channel = -1;
        anyMapping = anyMapping || processor.midiLearn.findMapping (id, controller, channel);
    }

    menu.addItem (clearAllMappingsId, "Clear all MIDI mappings", anyMapping);

    menu.addSeparator();
    // This entry carries its own action, so handleSettingsMenuResult has no branch for it. The
    // safe pointer is to the overlay, the only object the action uses.
    menu.addItem (fromUtf8 ("Third-party notices\xe2\x80\xa6"),
                  [safeOverlay = juce::Component::SafePointer<tessalynotices::Overlay> (&noticesOverlay)]
                  {
                      if (safeOverlay != nullptr)
                          safeOverlay->show();
                  });

    menu.addSeparator();
    menu.addItem (aboutId, "About " + productName + fromUtf8 ("\xe2\x80\xa6"));
    // Shares its id with the hint above. That works because a disabled line cannot be chosen, so
    // the id never has to be told apart.
    menu.addItem (disabledLineId, "Version " + productVersion, false);

    return menu;
}

void VantelEditor::showSettingsMenu()
{
    platform.showMenu (buildSettingsMenu(), popupOptions (*getHeaderKey ("Settings")),
                       [safeThis = juce::Component::SafePointer<VantelEditor> (this)] (int id)
                       {
                           if (safeThis != nullptr)
                               safeThis->handleSettingsMenuResult (id);
                       });
}

void VantelEditor::handleSettingsMenuResult (int id)
{
    if (id < 1)
        return;

    // The single ids are tested before the window sizes, whose test has no upper bound and would
    // otherwise take any larger id.
    if (id == aboutId)
    {
        AlertRequest about;
        about.title = productName;
        about.message = "Version " + productVersion + "\n" + makerName + "\n" + makerAddress();
        // One button answers to both Return and Escape, so either key closes the box.
        about.buttons.push_back ({ "OK", 1, juce::KeyPress (juce::KeyPress::returnKey),
                                   juce::KeyPress (juce::KeyPress::escapeKey) });

        keepTrackOf (platform.showAlert (about, *this, lookAndFeel.get(), [] (int) {}));
    }
    else if (id == clearAllMappingsId)
    {
        processor.midiLearn.clearAllMappings();
    }
    else if (id > windowSizeBaseId)
    {
        // An id 150 above the base gives 1.5. The limits hold even if a step outside them is added
        // to the menu.
        const auto scale = juce::jlimit (windowsize::minScale, windowsize::maxScale,
                                         static_cast<float> (id - windowSizeBaseId) / 100.0f);
        // Width and height come from the same scale, which keeps the proportions of the design to
        // within a pixel.
        setSize (juce::roundToInt (static_cast<float> (windowsize::designWidth) * scale),
                 juce::roundToInt (static_cast<float> (windowsize::designHeight) * scale));
        // Stores the chosen scale itself, not one worked back from the rounded width.
        storeWindowScale (settings.get(), scale);
    }
}

//==============================================================================
juce::PopupMenu VantelEditor::buildMidiLearnMenu (const juce::String& parameterId)
{
    juce::PopupMenu menu;
    // An unknown parameter id leaves the menu empty, which showMidiLearnMenu takes as the sign to
    // show nothing.
    auto* parameter = processor.valueTreeState.getParameter (parameterId);

    if (parameter == nullptr)
        return menu;

    menu.addSectionHeader (parameter->getName (32));

    // Cancel is offered only on the control that is being learned. On another control the entry
    // starts learning there, which moves the target.
    if (learnTargetId == parameterId)
        menu.addItem (cancelLearnId, "Cancel MIDI Learn");
    else
        menu.addItem (learnId, "MIDI Learn");

    int controller = -1, channel = -1;

    // The mapping is named in the entry itself; without one the line stays as disabled
    // information.
    if (processor.midiLearn.findMapping (parameterId, controller, channel))
        menu.addItem (forgetId, "Forget CC " + juce::String (controller) + " (channel " + juce::String (channel) + ")");
    else
        menu.addItem (forgetId, "No MIDI controller mapped", false);

    menu.addSeparator();
    menu.addItem (clearAllId, "Clear all MIDI mappings");
    return menu;
}

void VantelEditor::showMidiLearnMenu (const juce::String& parameterId)
{
    auto menu = buildMidiLearnMenu (parameterId);

    if (menu.getNumItems() == 0)
        return;

    menu.setLookAndFeel (lookAndFeel.get());

    // Opens at the pointer, as a target of one pixel, because this method knows the parameter but
    // not the control that was clicked.
    const auto mouse = juce::Desktop::getMousePosition();
    const auto options = juce::PopupMenu::Options()
                             .withParentComponent (this)
                             .withStandardItemHeight (menuItemHeight())
                             .withTargetScreenArea ({ mouse.x, mouse.y, 1, 1 });

    // The parameter id is copied into the callback, as the reference passed in may be gone by the
    // time the user chooses.
    platform.showMenu (menu, options,
                       [safeThis = juce::Component::SafePointer<VantelEditor> (this), parameterId] (int id)
                       {
                           if (safeThis != nullptr)
                               safeThis->onMidiLearnMenuResult (id, parameterId);
                       });
}

void VantelEditor::onMidiLearnMenuResult (int id, const juce::String& parameterId)
{
    auto& learn = processor.midiLearn;

    if (id == learnId && parameterId.isNotEmpty())
    {
        // Set before learning starts, so that a controller captured at once already finds its
        // parameter in onMidiLearnChanged.
        learnTargetId = parameterId;
        learn.startLearn();
    }
    else if (id == forgetId && parameterId.isNotEmpty())
    {
        learn.forgetParameter (parameterId);
    }
    else if (id == clearAllId)
    {
        learn.clearAllMappings();
    }
    else if (id == cancelLearnId)
    {
        // The same order as for the Escape key: without a target, a late capture is cancelled and
        // not assigned.
        learnTargetId.clear();

        if (learn.getLearnState() != MidiLearnManager::LearnState::idle)
            learn.cancelLearn();
    }
}

//==============================================================================
void VantelEditor::showAlert (const juce::String& title, const juce::String& message)
{
    AlertRequest request;
    request.title = title;
    request.message = message;
    request.buttons.push_back ({ "OK", 1, juce::KeyPress (juce::KeyPress::returnKey),
                                 juce::KeyPress (juce::KeyPress::escapeKey) });

    // The alert only informs, so its answer is ignored.
    keepTrackOf (platform.showAlert (request, *this, lookAndFeel.get(), [] (int) {}));
}

// Each new alert first clears out the entries whose alert has since been deleted, so the list does
// not grow over a long session.
void VantelEditor::keepTrackOf (juce::Component* alert)
{
    // Alerts delete themselves when dismissed; those still open close with the window.
    openAlerts.erase (std::remove_if (openAlerts.begin(), openAlerts.end(),
                                      [] (const auto& open) { return open == nullptr; }),
                      openAlerts.end());

    if (alert != nullptr)
        openAlerts.emplace_back (alert);
}

// Both preset dialogs come through here. The callbacks they pass in hold a plain this pointer, so
// the check of the safe pointer must stay in front of the call to onChosen.
void VantelEditor::launchFileChooser (const ChooserRequest& request, std::function<void (const juce::File&)> onChosen)
{
    // Held in a member because a JUCE file chooser has to stay alive until its asynchronous dialog
    // has finished.
    fileChooser = platform.launchFileChooser (request,
        [safeThis = juce::Component::SafePointer<VantelEditor> (this), onChosen = std::move (onChosen)] (const juce::File& file)
        {
            // An empty file means that the dialog was cancelled.
            if (safeThis != nullptr && file != juce::File())
                onChosen (file);
        });
}

void VantelEditor::showSavePresetDialog()
{
    ChooserRequest request;
    request.title = "Save preset";
    // The dialog's own overwrite warning covers just the name as the user typed it; writePreset
    // deals with the name that the extension rule makes of it.
    request.flags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                  | juce::FileBrowserComponent::warnAboutOverwriting;
    request.filters = presetFilters;
    // Suggests the name now shown in the header, turned into a file name, so saving a loaded user
    // preset again starts from its own name.
    request.initialFile = mfrv::getOrCreatePresetsFolder()
                              .getChildFile (mfrv::defaultPresetFileName (currentPresetName()) + mfrv::presetExtension);

    launchFileChooser (request, [this] (const juce::File& chosen) { onSaveChosen (chosen); });
}

void VantelEditor::showLoadPresetDialog()
{
    ChooserRequest request;
    request.title = "Load preset";
    request.flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;
    request.filters = presetFilters;
    request.initialFile = mfrv::getOrCreatePresetsFolder();

    launchFileChooser (request, [this] (const juce::File& chosen) { onLoadChosen (chosen); });
}

void VantelEditor::onSaveChosen (const juce::File& chosen)
{
    writePreset (chosen, false);
}

// Tries to write first and asks only if the result reports another file in the way. After an OK it
// runs once more with the final name. confirmedReplace is not passed to the writer: it only
// prevents a second question, so a repeated refusal ends in the failure alert.
void VantelEditor::writePreset (const juce::File& chosen, bool confirmedReplace)
{
    const auto result = mfrv::writePresetFile (processor, chosen);

    if (! result.ok && result.wouldReplaceOtherFile && ! confirmedReplace)
    {
        // The dialog asked about the name the user chose; the extension rule made
        // another name that already exists, so ask again for that one.
        AlertRequest question;
        question.title = "Replace the existing preset?";
        question.message = "\"" + result.file.getFileName() + "\" already exists in "
                         + result.file.getParentDirectory().getFullPathName() + ". Do you want to replace it?";
        // The numbers are the answers the callback receives: 1 replaces, anything else leaves the
        // file as it is.
        question.buttons.push_back ({ "OK", 1, juce::KeyPress (juce::KeyPress::returnKey), {} });
        question.buttons.push_back ({ "Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey), {} });

        // Copied because the local result is gone when the answer arrives. It is the name with the
        // extension rule applied, not the one first chosen.
        const auto target = result.file;
        keepTrackOf (platform.showAlert (question, *this, lookAndFeel.get(),
            [safeThis = juce::Component::SafePointer<VantelEditor> (this), target] (int answer)
            {
                if (safeThis == nullptr)
                    return;

                if (answer == 1)
                    safeThis->writePreset (target, true);
                else
                    safeThis->refreshHeader();
            }));

        // The question is still open at this point, so the failure alert below must not appear as
        // well.
        return;
    }

    if (! result.ok)
        showAlert ("The preset was not saved", result.message);

    // Reached after success and failure alike; a saved preset may have changed the name the header
    // shows.
    refreshHeader();
}

void VantelEditor::onLoadChosen (const juce::File& chosen)
{
    loadPresetFromFile (chosen);
}

// Shared by the preset menu and the load dialog. A failure is reported here, so callers need not
// look at the result.
bool VantelEditor::loadPresetFromFile (const juce::File& file)
{
    const auto result = mfrv::loadPresetFile (processor, file);

    if (! result.ok)
        showAlert ("The preset was not loaded", result.message);

    refreshHeader();
    return result.ok;
}
