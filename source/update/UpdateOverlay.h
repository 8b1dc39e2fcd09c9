// The update checker's dialog: a child of the plug-in window that dims and
// covers it, with a centred card (title, body, release notes, progress bar and
// text, up to two buttons) whose texts follow the checker's state. While it is
// shown it takes every click over the window and every key it is given; it takes
// the keyboard focus only for a state the user just asked for.
#pragma once

#include "update/UpdateChecker.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace tessaly::update
{
class UpdateChecker::Overlay final : public juce::Component
{
public:
    /** The progress bar: a value from 0 to 1, or -1 while the length of the
        work is unknown (then it animates). */
    class Bar final : public juce::Component,
                      private juce::Timer
    {
    public:
        Bar();

        void setValue (double newValue);
        double getValue() const noexcept { return value; }

        /** What the bar writes over itself: the percentage, or nothing while
            indeterminate. */
        juce::String getText() const;

        void paint (juce::Graphics& g) override;
        void resized() override;

    private:
        void timerCallback() override;

        double value = 0.0;
        double innerValue = 0.0;
        juce::ProgressBar inner { innerValue };
    };

    /** A label whose text wraps at its full width, between words where it can
        and, in a word longer than a line (a folder path), after a separator
        such as "/" or "-" before anywhere else. */
    class WrappedLabel final : public juce::Label
    {
    public:
        /** The lines of the text at the given width. */
        juce::StringArray lines (float width) const;

        void paint (juce::Graphics& g) override;
    };

    explicit Overlay (UpdateChecker& owner);
    ~Overlay() override;

    /** Texts, visibility and layout for the checker's current state. With
        takeFocus (a state the user just asked for) the dialog takes the keyboard
        focus; otherwise it leaves the focus where it is, only moving it off a
        button of its own whose meaning may have changed. */
    void refresh (bool takeFocus = false);

    /** The bar's value and the progress text. */
    void updateProgress();

    /** The height that a label's text needs at the current text width; 0 when
        the label is hidden. */
    int textHeight (const juce::Label& label) const;

    juce::Rectangle<int> getCardBounds() const noexcept { return card; }

    void paint (juce::Graphics& g) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress& key) override;
    void mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;
    void mouseMagnify (const juce::MouseEvent& event, float scaleFactor) override;
    void lookAndFeelChanged() override;
    void parentHierarchyChanged() override;

private:
    struct Texts
    {
        juce::String title, body, primary, secondary;
    };

    Texts textsForState() const;

    /** The notes box in the kit's regular typeface when the kit's look-and-feel
        is in force (it does not restyle text editors itself). */
    void applyNotesFont();

    UpdateChecker& checker;
    WrappedLabel title, body;
    juce::Label progressText;
    juce::TextEditor notes;
    Bar bar;
    juce::TextButton primaryButton, secondaryButton;
    juce::Rectangle<int> card;
    int textWidth = 0;

    JUCE_DECLARE_NON_COPYABLE (Overlay)
};
} // namespace tessaly::update
