// What the window asks of the system: file dialogs, alert boxes, popup menus,
// opening web pages and folders, the clock and the displays. The real one goes
// through JUCE; tests put in their own so that nothing opens or starts.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

/** A file dialog to show: title, juce::FileBrowserComponent flags, wildcard
    patterns separated by ";", and the file or folder it starts at. */
struct ChooserRequest
{
    juce::String title;
    int flags = 0;
    juce::String filters;
    juce::File initialFile;
};

/** An alert box with its buttons; each button closes it with its return value. */
struct AlertRequest
{
    struct Button
    {
        juce::String text;
        int returnValue = 0;
        juce::KeyPress shortcut1, shortcut2;
    };

    juce::String title, message;
    std::vector<Button> buttons;
};

class EditorPlatform
{
public:
    virtual ~EditorPlatform() = default;

    /** Shows a file dialog; onChosen gets the chosen file, or the empty file when
        the dialog was cancelled. The returned chooser (null when there is none to
        keep) must live until the dialog ends. */
    virtual std::unique_ptr<juce::FileChooser> launchFileChooser (const ChooserRequest& request,
                                                                  std::function<void (const juce::File&)> onChosen) = 0;

    /** Shows a modal alert over the window; onResult gets the button's return
        value (0 when the alert was closed otherwise). Returns the alert's window,
        which deletes itself when dismissed, or null. */
    virtual juce::Component* showAlert (const AlertRequest& request, juce::Component& associatedWith,
                                        juce::LookAndFeel* lookAndFeel, std::function<void (int)> onResult) = 0;

    /** Shows a popup menu; onResult gets the chosen item id (0 when dismissed). */
    virtual void showMenu (juce::PopupMenu menu, const juce::PopupMenu::Options& options,
                           std::function<void (int)> onResult) = 0;

    /** Opens a page in the browser, or a folder in the file manager; onAnswer
        gets, on the message thread and possibly a moment later, whether it
        opened. */
    virtual void openWebPage (const juce::URL& address, std::function<void (bool)> onAnswer) = 0;
    virtual void openFolder (const juce::File& folder, std::function<void (bool)> onAnswer) = 0;

    /** The high-resolution millisecond counter. */
    virtual double millisecondCounter() = 0;

    /** Whether the window is on screen (JUCE's isShowing). */
    virtual bool isShowing (const juce::Component& window) = 0;
    /** The scale factor of the display that shows most of the area; 1 without one. */
    virtual double displayScaleFor (juce::Rectangle<int> screenArea) = 0;
    /** The user area of the display for the area (see displayUserArea). */
    virtual juce::Rectangle<int> userAreaFor (juce::Rectangle<int> screenArea) = 0;

    /** The platform of the real system, through JUCE. Each window owns its own,
        so that the launches it started (and their thread) end with it. */
    static std::unique_ptr<EditorPlatform> createDefault();
};
