// The notices overlay: its card, the text it shows, and how it is shown and
// dismissed (Escape, Close, a click outside), including a show again before the
// posted clean-up runs.
#include "editor/NoticesOverlay.h"
#include "editor/VantelEditor.h"
#include "support/EditorTestPlatform.h"

#include <gtest/gtest.h>

using editortest::EditorFixture;

namespace
{
    juce::MouseEvent pressAt (juce::Component& component, juce::Point<float> position)
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position,
                                 juce::ModifierKeys::leftButtonModifier, juce::MouseInputSource::defaultPressure,
                                 0.0f, 0.0f, 0.0f, 0.0f, &component, &component, now, position, now, 1, false);
    }

    void runPostedTasks()
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    }
} // namespace

TEST (EditorNotices, CardGeometry)
{
    tessalynotices::Overlay overlay;

    struct Case { juce::Rectangle<int> bounds, card; };   // the card in the overlay's own coordinates
    const Case cases[] {
        { { 0, 0, 960, 600 },   { 120, 20, 720, 560 } },   // widest and tallest card
        { { 0, 0, 720, 450 },   { 20, 20, 680, 410 } },
        { { 0, 0, 100, 100 },   { -50, -30, 200, 160 } },  // never below 200 x 160
        { { 10, 20, 961, 601 }, { 120, 20, 720, 560 } },   // integer halves
    };

    for (const auto& c : cases)
    {
        overlay.setBounds (c.bounds);
        EXPECT_EQ (overlay.getCardBounds(), c.card) << c.bounds.toString();
    }
}

TEST (EditorNotices, ShowsTheEmbeddedNoticesInTheWindowsColours)
{
    EditorFixture f;
    auto& overlay = f.editor->getNoticesOverlay();

    EXPECT_FALSE (overlay.isVisible());
    EXPECT_EQ (overlay.getParentComponent(), f.editor.get());
    EXPECT_EQ (overlay.getBounds(), f.editor->getLocalBounds());
    EXPECT_EQ (overlay.getTextView(), nullptr);
    EXPECT_EQ (overlay.colours.card, vantel::palette().panel);
    EXPECT_EQ (overlay.colours.textBox, vantel::palette().surface);

    overlay.show();
    EXPECT_TRUE (overlay.isVisible());

    auto* text = overlay.getTextView();
    ASSERT_NE (text, nullptr);
    EXPECT_TRUE (text->isReadOnly());
    EXPECT_TRUE (text->isMultiLine());
    EXPECT_FALSE (text->isCaretVisible());
    EXPECT_EQ (text->getCaretPosition(), 0);
    EXPECT_TRUE (text->getText().startsWith ("THIRD-PARTY NOTICES"));
    EXPECT_TRUE (text->getText().contains ("DM Sans"));
    EXPECT_EQ (text->getText(), tessalynotices::Overlay::loadNoticesText());
    EXPECT_EQ (text->findColour (juce::TextEditor::backgroundColourId), vantel::palette().surface);

    // Text and button inside the card: 16 in, title row 28, button row 32, 8 under the text.
    const auto card = overlay.getCardBounds();
    EXPECT_EQ (text->getBounds(), juce::Rectangle<int> (card.getX() + 16, card.getY() + 44, card.getWidth() - 32, 460));
    auto* close = overlay.getCloseButton();
    ASSERT_NE (close, nullptr);
    EXPECT_EQ (close->getButtonText(), "Close");
    EXPECT_EQ (close->getBounds(), juce::Rectangle<int> (card.getRight() - 16 - 96, card.getY() + 16 + 28 + 468 + 2, 96, 28));
}

TEST (EditorNotices, EscapeCloseAndClicksOutsideDismiss)
{
    EditorFixture f;
    auto& overlay = f.editor->getNoticesOverlay();

    // Escape: hidden at once, children gone once the posted task runs.
    overlay.show();
    EXPECT_TRUE (overlay.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (overlay.isVisible());
    EXPECT_NE (overlay.getTextView(), nullptr);
    runPostedTasks();
    EXPECT_EQ (overlay.getTextView(), nullptr);
    EXPECT_EQ (overlay.getCloseButton(), nullptr);

    // Other keys are not consumed.
    overlay.show();
    EXPECT_FALSE (overlay.keyPressed (juce::KeyPress ('a')));

    // The Close button.
    overlay.getCloseButton()->onClick();
    EXPECT_FALSE (overlay.isVisible());
    runPostedTasks();

    // A press inside the card, also on its title, does nothing; outside it dismisses.
    overlay.show();
    const auto card = overlay.getCardBounds();
    overlay.mouseDown (pressAt (overlay, card.getTopLeft().toFloat() + juce::Point<float> (20.0f, 10.0f)));
    EXPECT_TRUE (overlay.isVisible());
    overlay.mouseDown (pressAt (overlay, card.getBottomRight().toFloat() - juce::Point<float> (1.0f, 1.0f)));
    EXPECT_TRUE (overlay.isVisible());
    overlay.mouseDown (pressAt (overlay, card.getBottomRight().toFloat()));
    EXPECT_FALSE (overlay.isVisible());
    runPostedTasks();
    overlay.show();
    overlay.mouseDown (pressAt (overlay, { 2.0f, 2.0f }));
    EXPECT_FALSE (overlay.isVisible());
}

TEST (EditorNotices, ShownAgainBeforeTheCleanUpKeepsItsText)
{
    EditorFixture f;
    auto& overlay = f.editor->getNoticesOverlay();

    overlay.show();
    auto* text = overlay.getTextView();
    overlay.dismiss();
    overlay.show();
    runPostedTasks();

    EXPECT_TRUE (overlay.isVisible());
    EXPECT_EQ (overlay.getTextView(), text);

    // A clean-up posted just before the window closes finds nothing to do.
    overlay.dismiss();
    f.editor.reset();
    runPostedTasks();
}
