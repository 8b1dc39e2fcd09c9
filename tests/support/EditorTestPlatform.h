// A platform layer for window tests: it records the dialogs, alerts, menus and
// pages the window asks for instead of showing or opening anything, and gives
// the window a clock, a display and an on-screen state of the test's choosing.
#pragma once

#include "editor/EditorPlatform.h"
#include "editor/VantelEditor.h"

#include <functional>
#include <memory>
#include <vector>

namespace editortest
{
class RecordingPlatform : public EditorPlatform
{
public:
    struct Chooser
    {
        ChooserRequest request;
        std::function<void (const juce::File&)> onChosen;
    };

    struct Alert
    {
        AlertRequest request;
        std::function<void (int)> onResult;
    };

    struct Menu
    {
        juce::PopupMenu menu;
        juce::PopupMenu::Options options;
        std::function<void (int)> onResult;
    };

    std::unique_ptr<juce::FileChooser> launchFileChooser (const ChooserRequest& request,
                                                          std::function<void (const juce::File&)> onChosen) override
    {
        choosers.push_back ({ request, std::move (onChosen) });
        return nullptr;
    }

    juce::Component* showAlert (const AlertRequest& request, juce::Component&, juce::LookAndFeel*,
                                std::function<void (int)> onResult) override
    {
        alerts.push_back ({ request, std::move (onResult) });
        return nullptr;
    }

    void showMenu (juce::PopupMenu menu, const juce::PopupMenu::Options& options,
                   std::function<void (int)> onResult) override
    {
        menus.push_back ({ std::move (menu), options, std::move (onResult) });
    }

    void openWebPage (const juce::URL& address, std::function<void (bool)> onAnswer) override
    {
        pages.push_back (address.toString (true));
        onAnswer (opens);
    }

    void openFolder (const juce::File& folder, std::function<void (bool)> onAnswer) override
    {
        folders.push_back (folder);
        onAnswer (opens);
    }

    double millisecondCounter() override                   { return nowMs; }
    bool isShowing (const juce::Component&) override       { return showing; }
    double displayScaleFor (juce::Rectangle<int>) override { return displayScale; }
    juce::Rectangle<int> userAreaFor (juce::Rectangle<int>) override { return userArea; }

    std::vector<Chooser> choosers;
    std::vector<Alert> alerts;
    std::vector<Menu> menus;
    std::vector<juce::String> pages;
    std::vector<juce::File> folders;
    bool opens = true; // what the desktop answers when asked to open a page or folder

    double nowMs = 1000.0;
    bool showing = false;
    double displayScale = 1.0;
    juce::Rectangle<int> userArea { 0, 0, 1920, 1040 };
};

/** One item of a menu as read by the tests. */
struct MenuEntry
{
    juce::String text;
    int id = 0;
    bool ticked = false, enabled = false, isSubMenu = false, isSectionHeader = false, isSeparator = false;
    juce::PopupMenu subMenu;   // a copy, so entries outlive the menu they were read from
    std::function<void()> action;
};

/** The items of a menu, not recursing into submenus. */
inline std::vector<MenuEntry> readMenu (const juce::PopupMenu& menu)
{
    std::vector<MenuEntry> entries;
    juce::PopupMenu::MenuItemIterator it (menu, false);

    while (it.next())
    {
        auto& item = it.getItem();
        entries.push_back ({ item.text, item.itemID, item.isTicked, item.isEnabled, item.subMenu != nullptr,
                             item.isSectionHeader, item.isSeparator,
                             item.subMenu != nullptr ? *item.subMenu : juce::PopupMenu(), item.action });
    }

    return entries;
}

/** The entry with the text, or null. */
inline const MenuEntry* findEntry (const std::vector<MenuEntry>& entries, const juce::String& text)
{
    for (const auto& e : entries)
        if (e.text == text)
            return &e;

    return nullptr;
}

inline juce::String utf8 (const char* text)
{
    return juce::String (juce::CharPointer_UTF8 (text));
}

/** A processor and its window on a recording platform. The settings file lives in
    the test's temporary HOME; it is removed first unless the test keeps it. */
struct EditorFixture
{
    enum class Settings { fresh, keep };

    explicit EditorFixture (Settings settings = Settings::fresh)
    {
        if (settings == Settings::fresh)
            if (auto file = openSettingsFile ("MoonfoldSpace"))
                file->getFile().deleteFile();

        editor = std::make_unique<VantelEditor> (processor, platform);
    }

    void reopen()
    {
        editor.reset();
        editor = std::make_unique<VantelEditor> (processor, platform);
    }

    RecordingPlatform platform;
    MFRVProcessor processor;
    std::unique_ptr<VantelEditor> editor;
};
} // namespace editortest
