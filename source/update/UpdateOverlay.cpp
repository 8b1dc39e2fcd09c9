/*
 * Shows the checker's state as a dialog and sends button presses and Escape back to the checker.
 * refresh() turns the state into texts and visibility, then calls updateProgress() and resized().
 * The order matters: layout asks which parts are visible, and resized() must set textWidth before
 * textHeight() measures with it. Wrapped labels are measured and painted through the same lines(),
 * so the height reserved for a text matches what is drawn. The card rectangle that resized()
 * computes is the one paint() fills and outlines.
 */
#include "update/UpdateOverlay.h"

#include "kit/LookAndFeel.h"

#include <cmath>

namespace tessaly::update
{
namespace
{
    const juce::String ellipsis (juce::CharPointer_UTF8 ("\xe2\x80\xa6"));

    constexpr int maxCardWidth = 460;
    constexpr int outerMargin = 16;
    constexpr int cardPadding = 22;
    constexpr int buttonHeight = 34;
    constexpr int minButtonWidth = 96;
    constexpr int buttonTextMargin = 24;
    constexpr int buttonGap = 10;
    constexpr float cornerSize = 10.0f;
    constexpr float notesFontHeight = 14.0f;

    // The button's text width plus a margin, at least 96 but never more than the row has left: a
    // best width of 60 gives 84, raised to 96, and in a row with 50 left it becomes 50.
    int buttonWidth (juce::TextButton& button, int widthLeft)
    {
        const auto best = juce::jmax (minButtonWidth, button.getBestWidthForHeight (buttonHeight) + buttonTextMargin);
        return juce::jmin (best, widthLeft);
    }

    /** Where a word too long for a line may break: after a folder separator
        first, else after one of the marks that join the parts of a name. */
    const juce::String folderBreaks ("/\\"), nameBreaks ("-_.");

    /** The pieces of a word that is too long for a line, each as long as fits:
        cut after a separator where one fits, else between characters. */
    juce::StringArray splitLongWord (const juce::String& word, const juce::Font& font, float width)
    {
        juce::StringArray pieces;
        auto rest = word;

        while (rest.isNotEmpty())
        {
            // A rest that fits goes in whole, even if it contains separators; they only matter
            // where a cut is needed.
            if (font.getStringWidthFloat (rest) <= width)
            {
                pieces.add (rest);
                break;
            }

            // Starts at 1, not 0, so each round takes at least one character. Otherwise a width
            // narrower than one character would keep the outer loop from ever ending.
            int fits = 1;

            while (fits < rest.length() && font.getStringWidthFloat (rest.substring (0, fits + 1)) <= width)
                ++fits;

            auto cut = fits;

            // Folder separators win even when a name mark lies further right. If 8 characters of
            // "/Users/my-name" fit, the candidate is "/Users/m"; its last slash is at index 6, so
            // the cut is 7 and the piece is "/Users/".
            for (const auto& breaks : { folderBreaks, nameBreaks })
            {
                // The separator stays at the end of its piece. With none found the index is -1, so
                // after becomes 0 and the next set is tried.
                const auto after = rest.substring (0, fits).lastIndexOfAnyOf (breaks) + 1;

                if (after > 0)
                {
                    cut = after;
                    break;
                }
            }

            pieces.add (rest.substring (0, cut));
            rest = rest.substring (cut);
        }

        return pieces;
    }
} // namespace

//==============================================================================
juce::StringArray UpdateChecker::Overlay::WrappedLabel::lines (float width) const
{
    // getLabelFont() takes a non-const label, hence the cast; the label is not changed here.
    const auto labelFont = getLookAndFeel().getLabelFont (const_cast<WrappedLabel&> (*this));
    juce::StringArray result;

    for (const auto& paragraph : juce::StringArray::fromLines (getText()))
    {
        juce::String line;

        for (const auto& word : juce::StringArray::fromTokens (paragraph, " ", {}))
        {
            // Runs of spaces produce empty tokens. Skipping them collapses each run to one space
            // and drops leading spaces.
            if (word.isEmpty())
                continue;

            const auto joined = line.isEmpty() ? word : line + " " + word;

            if (labelFont.getStringWidthFloat (joined) <= width)
            {
                line = joined;
                continue;
            }

            // A word too wide at the very start of a line has nothing before it to finish, so no
            // empty line is added.
            if (line.isNotEmpty())
                result.add (line);

            line = {};

            // A word wider than a whole line goes on in pieces.
            for (const auto& piece : splitLongWord (word, labelFont, width))
            {
                if (line.isNotEmpty())
                    result.add (line);

                // Each piece but the last is pushed out by the one after it. The last stays open,
                // so the next word can join it. A word that fits on a line by itself comes back as
                // one piece and simply starts the new line.
                line = piece;
            }
        }

        // Added even when empty, so a blank line between paragraphs keeps its height.
        result.add (line);
    }

    return result;
}

// Replaces the label's own painting: lines go from the top left at the full width, without regard
// to the label's border or justification. The width must therefore be the one textHeight()
// measured with, which resized() ensures.
void UpdateChecker::Overlay::WrappedLabel::paint (juce::Graphics& g)
{
    const auto labelFont = getLookAndFeel().getLabelFont (*this);
    g.setFont (labelFont);
    g.setColour (findColour (juce::Label::textColourId));

    auto y = 0.0f;

    for (const auto& line : lines ((float) getWidth()))
    {
        g.drawText (line, juce::Rectangle<float> (0.0f, y, (float) getWidth(), labelFont.getHeight()),
                    juce::Justification::centredLeft, false);
        y += labelFont.getHeight();
    }
}

//==============================================================================
UpdateChecker::Overlay::Bar::Bar()
{
   #if JUCE_VERSION >= 0x07000c
    inner.setStyle (juce::ProgressBar::Style::linear);
   #endif
    // Stays invisible: drawProgressBar() needs a juce::ProgressBar to draw for, while Bar does the
    // painting and runs its own timer.
    addChildComponent (inner);
}

// Only stores the value, in innerValue too because inner refers to that variable. The caller has
// to repaint, as updateProgress() does.
void UpdateChecker::Overlay::Bar::setValue (double newValue)
{
    value = newValue;
    innerValue = newValue;
}

juce::String UpdateChecker::Overlay::Bar::getText() const
{
    if (value < 0.0)
        return {};

    // Rounded to the nearest whole percent: 0.456 shows as "46%".
    return juce::String (juce::roundToInt (value * 100.0)) + "%";
}

void UpdateChecker::Overlay::Bar::paint (juce::Graphics& g)
{
    // The animation starts from painting, so it runs only once the bar is really on screen. The
    // isTimerRunning() test keeps each animated frame from restarting the timer.
    if (value < 0.0 && isShowing() && ! isTimerRunning())
        startTimerHz (30);

    getLookAndFeel().drawProgressBar (g, inner, getWidth(), getHeight(), value, getText());
}

void UpdateChecker::Overlay::Bar::resized()
{
    // A look-and-feel may read the size from the bar it is handed rather than from the width and
    // height arguments, so both must agree.
    inner.setBounds (getLocalBounds());
}

void UpdateChecker::Overlay::Bar::timerCallback()
{
    // Stops itself once the value is known or the bar is hidden; the next paint with a negative
    // value starts it again. The repaint below still runs once, replacing the last animated frame.
    if (value >= 0.0 || ! isShowing())
        stopTimer();

    repaint();
}

//==============================================================================
UpdateChecker::Overlay::Overlay (UpdateChecker& owner)
    : checker (owner)
{
    title.setFont (juce::Font (19.0f, juce::Font::bold));
    title.setJustificationType (juce::Justification::topLeft);
    body.setFont (juce::Font (14.5f, juce::Font::plain));
    body.setJustificationType (juce::Justification::topLeft);
    progressText.setFont (juce::Font (13.0f, juce::Font::plain));
    progressText.setJustificationType (juce::Justification::centredLeft);

    // The texts are measured at the card's text width, so they are drawn at
    // exactly that width: no inner border, wrapped rather than squeezed.
    for (auto* label : std::initializer_list<juce::Label*> { &title, &body, &progressText })
    {
        label->setBorderSize ({});
        label->setMinimumHorizontalScale (1.0f);
    }

    notes.setMultiLine (true, true);
    notes.setReadOnly (true);
    notes.setScrollbarsShown (true);
    notes.setCaretVisible (false);
    notes.setEscapeAndReturnKeysConsumed (false); // Escape in the notes reaches the dialog
    notes.setFont (juce::Font (notesFontHeight, juce::Font::plain));

    for (auto* button : { &primaryButton, &secondaryButton })
    {
        button->setMouseCursor (juce::MouseCursor::PointingHandCursor);
        button->setWantsKeyboardFocus (true);
    }

    primaryButton.setComponentID ("primary");
    secondaryButton.setComponentID ("secondary");
    // The handlers stay the same while the captions change with the state, so the checker decides
    // by its own state what a press means.
    primaryButton.onClick = [this] { checker.primaryAction(); };
    secondaryButton.onClick = [this] { checker.dismiss(); };

    // IDs for finding the parts (the kit paints the button "primary" as the main one).
    title.setComponentID ("title");
    body.setComponentID ("body");
    notes.setComponentID ("notes");
    bar.setComponentID ("bar");
    progressText.setComponentID ("progressText");

    setWantsKeyboardFocus (true);
    setInterceptsMouseClicks (true, true);

    // Added invisible; refresh() decides what each state shows.
    for (auto* child : std::initializer_list<juce::Component*> { &title, &body, &notes, &bar, &progressText,
                                                                  &primaryButton, &secondaryButton })
        addChildComponent (child);
}

UpdateChecker::Overlay::~Overlay() = default;

// An empty string means that part is hidden, since refresh() derives the visibility of the title,
// body and buttons from these texts. The order is title, body, primary button, secondary button.
UpdateChecker::Overlay::Texts UpdateChecker::Overlay::textsForState() const
{
    const auto name = checker.productName();
    const auto v = checker.latestVersionText();
    const auto& current = checker.currentVersion;

    switch (checker.state)
    {
        case State::checking:
            return { "Checking for updates" + ellipsis, "Asking the Tessaly update server for the latest version.", {}, "Cancel" };

        case State::upToDate:
            return { "You're up to date (" + current + ")", "There is no newer version of " + name + ".", "OK", {} };

        case State::updateAvailable:
            return { "Version " + v + " is available", "You have " + current + ". What's new:", "Download and install", "Later" };

        case State::downloading:
            return { "Downloading " + name + " " + v + ellipsis, "You can keep working while it downloads.", {}, "Cancel" };

        // No buttons at all: this step cannot be dismissed from the dialog, and keyPressed()
        // ignores Escape here to match.
        case State::verifying:
            return { "Checking the download" + ellipsis, "Making sure it is exactly the signed release.", {}, {} };

        case State::installerReady:
            return { "Close your DAW to finish",
                     "The installer opens next. Save your session and quit your DAW (and any other app using " + name
                         + ") before you click Install -- a plug-in that is in use cannot be replaced.",
                     "Open the installer", "Later" };

        case State::installerOpen:
            return { "The installer is open",
                     "Save your work, close your DAW, then follow the installer's steps. " + name + " " + v
                         + " is ready the next time you open your DAW.",
                     "OK", {} };

        case State::message:
            return { checker.errorTitle, checker.errorMessage, "Open download page", "Close" };

        case State::hidden:
            break;
    }

    return {};
}

void UpdateChecker::Overlay::refresh (bool takeFocus)
{
    const auto texts = textsForState();

    title.setText (texts.title, juce::dontSendNotification);
    body.setText (texts.body, juce::dontSendNotification);

    const auto& releaseNotes = checker.latest.notes;
    notes.setText (releaseNotes.isNotEmpty() ? releaseNotes : juce::String ("(No release notes.)"), false);

    primaryButton.setButtonText (texts.primary);
    secondaryButton.setButtonText (texts.secondary);

    const auto working = checker.state == State::downloading || checker.state == State::verifying;

    // Visibility has to be settled before resized() below, which gives hidden parts no room.
    title.setVisible (texts.title.isNotEmpty());
    body.setVisible (texts.body.isNotEmpty());
    notes.setVisible (checker.state == State::updateAvailable);
    bar.setVisible (working);
    progressText.setVisible (working);
    primaryButton.setVisible (texts.primary.isNotEmpty());
    secondaryButton.setVisible (texts.secondary.isNotEmpty());

    updateProgress();
    // Called directly because new texts change the layout although the dialog's own size stays the
    // same, so JUCE would not call it.
    resized();
    repaint();

    // A component that is not on screen cannot take the keyboard focus.
    if (! isShowing())
        return;

    if (takeFocus)
    {
        // With a primary button the keyboard can press it at once; without one the dialog itself
        // takes the focus, so that Escape still arrives in keyPressed().
        if (primaryButton.isVisible())
            primaryButton.grabKeyboardFocus();
        else
            grabKeyboardFocus();
    }
    else if (primaryButton.hasKeyboardFocus (false) || secondaryButton.hasKeyboardFocus (false))
    {
        // The focus stays in the dialog, where the user put it, but no longer
        // on a button that now does something else.
        grabKeyboardFocus();
    }
}

void UpdateChecker::Overlay::updateProgress()
{
    const auto verifying = checker.state == State::verifying;
    // Verifying has no measurable length, so -1 switches the bar to its animation.
    bar.setValue (verifying ? -1.0 : checker.progress);

    // Decimal megabytes with one digit: 12345678 bytes read "12.3".
    const auto megabytes = [] (juce::int64 bytes) { return juce::String ((double) bytes / 1000000.0, 1); };

    progressText.setText (verifying ? "Checking size and checksum" + ellipsis
                                    : megabytes (checker.received) + " of " + megabytes (checker.selected.size) + " MB",
                          juce::dontSendNotification);
    bar.repaint();
}

int UpdateChecker::Overlay::textHeight (const juce::Label& label) const
{
    if (! label.isVisible())
        return 0;

    // Counts the lines that paint() will draw: 3 lines of a 17.4 high font make 52.2, rounded up
    // to 53, plus 4 spare pixels. The width is held at 1 or more because textWidth turns negative
    // in a very narrow window.
    if (auto* wrapped = dynamic_cast<const WrappedLabel*> (&label))
    {
        const auto font = getLookAndFeel().getLabelFont (const_cast<juce::Label&> (label));
        return (int) std::ceil ((float) wrapped->lines ((float) juce::jmax (1, textWidth)).size() * font.getHeight()) + 4;
    }

    juce::AttributedString text;
    text.append (label.getText(), getLookAndFeel().getLabelFont (const_cast<juce::Label&> (label)));

    juce::TextLayout layout;
    layout.createLayout (text, (float) juce::jmax (1, textWidth));
    return (int) std::ceil (layout.getHeight()) + 4;
}

void UpdateChecker::Overlay::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black.withAlpha (0.55f));

    const auto background = getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId);
    g.setColour (background);
    g.fillRoundedRectangle (card.toFloat(), cornerSize);

    g.setColour (background.contrasting (0.18f));
    // The half-pixel inset centres the one-pixel outline on whole pixels inside the card's edge,
    // which keeps it sharp.
    g.drawRoundedRectangle ((float) card.getX() + 0.5f, (float) card.getY() + 0.5f,
                            (float) juce::jmax (0, card.getWidth() - 1), (float) juce::jmax (0, card.getHeight() - 1),
                            cornerSize, 1.0f);
}

void UpdateChecker::Overlay::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    // A window 600 wide gets the full 460 card and 416 for text; one 400 wide gets 368 and 324.
    const auto cardWidth = juce::jlimit (0, maxCardWidth, w - 2 * outerMargin);
    textWidth = cardWidth - 2 * cardPadding;

    const auto titleHeight = textHeight (title);
    const auto bodyHeight = textHeight (body);
    const auto rowHeight = (primaryButton.isVisible() || secondaryButton.isVisible()) ? buttonHeight : 0;

    // These sums must match the gaps taken below. The 44 is the padding above and below, the 52
    // adds the gap of 8 over the body, and the 56 is 14 + 18 + 6 + 18 for the bar and its text.
    // The buttons get 20 of space above them.
    const auto need = (bodyHeight > 0 ? bodyHeight + 52 : 44)
                    + (bar.isVisible() ? 56 : 0)
                    + (rowHeight > 0 ? rowHeight + 20 : 0)
                    + titleHeight;

    const auto available = h - 2 * outerMargin;
    // The notes get the height left over, between 48 and 140. With 268 available and 171 needed,
    // 268 - 171 - 10 gives 87, and the card fills all 268. In a lower window the minimum of 48 may
    // not fit, so the card is capped at the available height.
    const auto notesHeight = notes.isVisible() ? juce::jlimit (48, 140, available - need - 10) : 0;
    const auto cardHeight = juce::jmax (0, juce::jmin (need + (notesHeight > 0 ? notesHeight + 10 : 0), available));

    card = { w / 2 - cardWidth / 2, h / 2 - cardHeight / 2, cardWidth, cardHeight };

    auto inner = card.reduced (cardPadding);
    inner.setSize (juce::jmax (0, inner.getWidth()), juce::jmax (0, inner.getHeight()));
    // A copy: the texts use up stack from the top, while the button row comes off the bottom of
    // inner and so keeps its place whatever the texts take.
    auto stack = inner;

    // Takes a gap and then a part, both cut to what is left: with 10 left, a gap of 8 and a height
    // of 20 give a part 2 high. Later parts get no height.
    const auto take = [&stack] (int gap, int height)
    {
        stack.removeFromTop (juce::jmin (gap, stack.getHeight()));
        return stack.removeFromTop (juce::jmin (height, stack.getHeight()));
    };

    title.setBounds (take (0, titleHeight));

    if (bodyHeight > 0)
        body.setBounds (take (8, bodyHeight));

    if (notesHeight > 0)
        notes.setBounds (take (10, notesHeight));

    if (bar.isVisible())
    {
        bar.setBounds (take (14, 18));
        progressText.setBounds (take (6, 18));
    }

    if (rowHeight > 0)
    {
        auto row = inner.removeFromBottom (juce::jmin (buttonHeight, inner.getHeight()));

        // The primary button sits at the right edge and the secondary to its left, each limited to
        // the width the row still has.
        if (primaryButton.isVisible())
            primaryButton.setBounds (row.removeFromRight (buttonWidth (primaryButton, row.getWidth())));

        if (secondaryButton.isVisible())
        {
            row.removeFromRight (juce::jmin (buttonGap, row.getWidth()));
            secondaryButton.setBounds (row.removeFromRight (buttonWidth (secondaryButton, row.getWidth())));
        }
    }
}

bool UpdateChecker::Overlay::keyPressed (const juce::KeyPress& key)
{
    const auto modifiers = key.getModifiers();
    const auto plainEscape = key.getKeyCode() == juce::KeyPress::escapeKey
                          && ! (modifiers.isShiftDown() || modifiers.isCtrlDown() || modifiers.isAltDown()
                                || modifiers.isCommandDown());

    // Reported as handled, so that keys meant for the dialog do not travel on to the components
    // around it.
    if (! plainEscape)
        return true;

    // Escape does what the secondary button does, whatever its caption.
    if (secondaryButton.isVisible())
    {
        checker.dismiss();
        return true;
    }

    switch (checker.state)
    {
        case State::verifying:
            break;

        // These states have a Cancel button once refresh() has run, so this is reached only when
        // the state changed after the last refresh.
        case State::checking:
        case State::downloading:
            checker.cancelJob();
            checker.dismiss();
            break;

        case State::hidden:
        case State::upToDate:
        case State::updateAvailable:
        case State::installerReady:
        case State::installerOpen:
        case State::message:
            checker.dismiss();
            break;
    }

    return true;
}

void UpdateChecker::Overlay::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&)
{
    // Taken here, so that nothing under the dialog scrolls.
}

// The base class would pass the gesture on to the parent; the empty body keeps it here.
void UpdateChecker::Overlay::mouseMagnify (const juce::MouseEvent&, float)
{
}

void UpdateChecker::Overlay::lookAndFeelChanged()
{
    applyNotesFont();
}

// getLookAndFeel() searches up through the parents, so a new parent can bring the kit's
// look-and-feel with it.
void UpdateChecker::Overlay::parentHierarchyChanged()
{
    applyNotesFont();
}

void UpdateChecker::Overlay::applyNotesFont()
{
    auto font = juce::Font (notesFontHeight, juce::Font::plain);

    if (auto* kit = dynamic_cast<vantel::LookAndFeel*> (&getLookAndFeel()))
        font = vantel::kitFont (kit->fonts, false, notesFontHeight);

    // setFont() affects only text added later, so the notes already in the box need the second
    // call.
    notes.setFont (font);
    notes.applyFontToAllText (font);
}
} // namespace tessaly::update
