/*
 * Runs the notices panel from building its children to deleting them. Showing creates the text
 * view and button if they are gone, lays them out and takes the focus. The Close button, Escape
 * and a press outside the card all end in dismiss, which hides the overlay and posts the deletion.
 * A null textView therefore means that the panel has to be built again.
 */
#include "NoticesOverlay.h"

#include "NoticeResources.h"

namespace tessalynotices
{
Overlay::~Overlay()
{
    closeButton.reset();
    textView.reset();
}

juce::String Overlay::loadNoticesText()
{
    return NoticeResources::loadText (NoticeResources::noticesFileName);
}

void Overlay::show()
{
    if (textView == nullptr)
    {
        textView = std::make_unique<juce::TextEditor> (juce::String(), static_cast<juce::juce_wchar> (0));
        textView->setMultiLine (true, false);
        textView->setReadOnly (true);
        textView->setCaretVisible (false);
        textView->setScrollbarsShown (true);
        textView->setColour (juce::TextEditor::backgroundColourId, colours.textBox);
        textView->setColour (juce::TextEditor::textColourId, colours.text);
        textView->setColour (juce::TextEditor::outlineColourId, colours.text.withAlpha (0.2f));
        textView->setColour (juce::TextEditor::focusedOutlineColourId, colours.text.withAlpha (0.2f));
        textView->setFont (juce::Font (juce::Font::getDefaultMonospacedFontName(), 12.0f, juce::Font::plain));
        textView->setText (loadNoticesText(), false);
        textView->setCaretPosition (0);
        addAndMakeVisible (*textView);

        closeButton = std::make_unique<juce::TextButton> ("Close");
        closeButton->setColour (juce::TextButton::buttonColourId, colours.button);
        closeButton->setColour (juce::TextButton::textColourOffId, juce::Colours::white);
        closeButton->setMouseCursor (juce::MouseCursor::PointingHandCursor);
        closeButton->onClick = [this] { onCloseClicked(); };
        addAndMakeVisible (*closeButton);
    }

    // Called directly because new children have no bounds yet, and the overlay's own size may not
    // have changed since the last layout.
    resized();
    setVisible (true);
    toFront (false);
    grabKeyboardFocus();
}

void Overlay::onCloseClicked()
{
    dismiss();
}

void Overlay::dismiss()
{
    setVisible (false);

    // The Close button's click handler leads here, so deleting the button now would destroy it
    // while it is still running. The safe pointer covers an overlay deleted before the task runs.
    juce::MessageManager::callAsync ([safeThis = juce::Component::SafePointer<Overlay> (this)]
    {
        if (safeThis != nullptr && ! safeThis->isVisible())
            safeThis->deleteChildren();
    });
}

void Overlay::deleteChildren()
{
    closeButton.reset();
    textView.reset();
}

juce::Rectangle<int> Overlay::getCardBounds() const
{
    const auto area = getLocalBounds();
    // A 960 x 600 overlay gives a 720 x 560 card, one of 720 x 450 a card of 680 x 410. The lower
    // limits win in a tiny overlay, where the card then sticks out.
    const auto cw = juce::jlimit (200, 720, area.getWidth() - 40);
    const auto ch = juce::jlimit (160, 560, area.getHeight() - 40);
    return { area.getX() + (area.getWidth() - cw) / 2, area.getY() + (area.getHeight() - ch) / 2, cw, ch };
}

void Overlay::mouseDown (const juce::MouseEvent& event)
{
    const auto card = getCardBounds();
    const auto position = event.getPosition();

    if (! card.contains (position))
        dismiss();
}

void Overlay::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black.withAlpha (0.55f));

    const auto card = getCardBounds();
    g.setColour (colours.card);
    g.fillRoundedRectangle (card.toFloat(), 8.0f);

    g.setColour (colours.text);
    g.setFont (juce::Font (15.0f, juce::Font::bold));
    g.drawText ("Third-party notices",
                juce::Rectangle<int> (card.getX() + 16, card.getY(), juce::jmax (card.getWidth() - 32, 0),
                                      juce::jmin (card.getHeight(), 40)),
                juce::Justification::centredLeft, true);
}

bool Overlay::keyPressed (const juce::KeyPress& key)
{
    if (key == juce::KeyPress::escapeKey)
    {
        dismiss();
        return true;
    }

    return false;
}

void Overlay::resized()
{
    if (textView == nullptr || closeButton == nullptr)
        return;

    const auto card = getCardBounds();
    const auto ix = card.getX() + 16;
    const auto iw = juce::jmax (card.getWidth() - 32, 0);
    // The rows take their height in turn, title, button, then text, so no height goes negative. A
    // 560-high card leaves 528: 28 for the title, 32 for the button and 468 for the text, of which
    // 8 stay free as a gap.
    const auto ih = juce::jmax (card.getHeight() - 32, 0);
    const auto th = juce::jmin (ih, 28);
    const auto bh = juce::jmin (ih - th, 32);
    const auto tv = ih - th - bh;
    const auto ty = card.getY() + 16 + th;

    textView->setBounds (ix, ty, iw, tv - juce::jmin (tv, 8));

    const auto bw = juce::jmin (iw, 96);
    closeButton->setBounds (ix + iw - bw, ty + tv + 2, bw, juce::jmax (bh - 4, 0));
}
} // namespace tessalynotices
