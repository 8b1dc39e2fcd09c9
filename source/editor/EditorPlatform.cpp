/*
 * Carries out the editor's requests to the desktop through JUCE: dialogs, menus, opening pages and
 * folders, the clock and display facts. Dialogs and menus return at once and answer later through
 * the callback they were given. Pages and folders go through a launch queue as jobs that hold
 * their own copy of the target, and on Linux and BSD those jobs also use the shared launcher
 * member.
 */
#include "EditorPlatform.h"

#include "WindowSettings.h"
#include "update/Launcher.h"

namespace
{
    class JucePlatform final : public EditorPlatform
    {
    public:
        std::unique_ptr<juce::FileChooser> launchFileChooser (const ChooserRequest& request,
                                                              std::function<void (const juce::File&)> onChosen) override
        {
            auto chooser = std::make_unique<juce::FileChooser> (request.title, request.initialFile, request.filters,
                                                                true, false, nullptr);

            // The caller must keep the returned chooser alive until the answer arrives, since
            // destroying it ends the dialog. Cancelling also calls onChosen, with an empty
            // juce::File.
            chooser->launchAsync (request.flags, [onChosen = std::move (onChosen)] (const juce::FileChooser& c)
            {
                onChosen (c.getResult());
            });

            return chooser;
        }

        juce::Component* showAlert (const AlertRequest& request, juce::Component& associatedWith,
                                    juce::LookAndFeel* lookAndFeel, std::function<void (int)> onResult) override
        {
            auto* alert = new juce::AlertWindow (request.title, request.message,
                                                 juce::MessageBoxIconType::NoIcon, &associatedWith);
            // Set before the buttons are added, because AlertWindow takes their sizes from its
            // look-and-feel.
            alert->setLookAndFeel (lookAndFeel);

            for (const auto& button : request.buttons)
                alert->addButton (button.text, button.returnValue, button.shortcut1, button.shortcut2);

            // The last argument makes the alert delete itself when dismissed, so the returned
            // pointer is not the caller's to delete and dangles after that. onResult gets the
            // returnValue of the button pressed.
            alert->enterModalState (true, juce::ModalCallbackFunction::create (std::move (onResult)), true);
            return alert;
        }

        void showMenu (juce::PopupMenu menu, const juce::PopupMenu::Options& options,
                       std::function<void (int)> onResult) override
        {
            // Returns before the user has chosen; onResult gets 0 when the menu is closed without
            // a choice.
            menu.showMenuAsync (options, std::move (onResult));
        }

       #if JUCE_LINUX || JUCE_BSD
        // JUCE opens documents here through "/bin/sh -c" with the target inside
        // quotes, so a quote or "$" in a folder's path would be read by the shell.
        // The desktop's opener is started directly instead, with the target as its
        // one argument, the same way the update checker opens its pages.
        // The opener is then waited for (briefly) to learn whether it found
        // anything to open with, which happens away from the message thread.
        void openWebPage (const juce::URL& address, std::function<void (bool)> onAnswer) override
        {
            launches.start ([this, page = address.toString (true)] { return desktop.openPage (page); }, std::move (onAnswer));
        }

        void openFolder (const juce::File& folder, std::function<void (bool)> onAnswer) override
        {
            launches.start ([this, folder] { return desktop.openWithDesktop (folder.getFullPathName()); }, std::move (onAnswer));
        }
       #else
        void openWebPage (const juce::URL& address, std::function<void (bool)> onAnswer) override
        {
            launches.start ([address] { return address.launchInDefaultBrowser(); }, std::move (onAnswer));
        }

        void openFolder (const juce::File& folder, std::function<void (bool)> onAnswer) override
        {
            launches.start ([folder] { return folder.startAsProcess(); }, std::move (onAnswer));
        }
       #endif
        // Counts from an arbitrary start, so only the difference between two readings means
        // anything.
        double millisecondCounter() override                   { return juce::Time::getMillisecondCounterHiRes(); }
        bool isShowing (const juce::Component& window) override { return window.isShowing(); }

        double displayScaleFor (juce::Rectangle<int> screenArea) override
        {
            // The lookup gives null when there is no display, as on a headless machine; the scale
            // is then 1.
            if (const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (screenArea))
                return display->scale;

            return 1.0;
        }

        juce::Rectangle<int> userAreaFor (juce::Rectangle<int> screenArea) override
        {
            return displayUserArea (screenArea);
        }

    private:
        // Declared before launches and so destroyed after it: the queue's jobs reach this launcher
        // through the captured this.
        tessaly::update::SystemLauncher desktop;
        tessaly::update::LaunchQueue launches;
    };
} // namespace

std::unique_ptr<EditorPlatform> EditorPlatform::createDefault()
{
    // Each call makes a separate platform with its own launch queue, owned by the caller.
    return std::make_unique<JucePlatform>();
}
