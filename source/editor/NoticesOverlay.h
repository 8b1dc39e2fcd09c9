// The "Third-party notices" panel: a card over the dimmed window with the embedded
// notices text of the libraries and the typeface the plug-in contains.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace tessalynotices
{
class Overlay : public juce::Component
{
public:
    struct Colours
    {
        juce::Colour card { 0xff1c1e22 }, text { 0xffe8e8e8 }, button { 0xff3a78f2 }, textBox { 0xff121417 };
    };

    Overlay() = default;
    ~Overlay() override;

    /** Builds the text view and the Close button when needed, then shows the card in
        front with the keyboard focus. */
    void show();
    /** Hides at once; the children go in a posted task unless the card shows again first. */
    void dismiss();

    void mouseDown (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;

    /** The card in the overlay's coordinates. */
    juce::Rectangle<int> getCardBounds() const;

    juce::TextEditor* getTextView() const noexcept       { return textView.get(); }
    juce::TextButton* getCloseButton() const noexcept    { return closeButton.get(); }

    /** The embedded notices text, decoded as UTF-8; empty when it is missing. */
    static juce::String loadNoticesText();

    Colours colours;

private:
    void onCloseClicked();
    void deleteChildren();

    std::unique_ptr<juce::TextEditor> textView;
    std::unique_ptr<juce::TextButton> closeButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Overlay)
};
} // namespace tessalynotices
