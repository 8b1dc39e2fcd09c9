// The update dialog over the real window: it covers the window at every scale,
// follows its size, and is drawn with the window's look-and-feel (a picture is
// written under the build folder).
#include "editor/VantelEditor.h"
#include "support/EditorTestPlatform.h"
#include "update/UpdateOverlay.h"

#include <gtest/gtest.h>

using State = tessaly::update::UpdateChecker::State;

TEST (UpdateDialogInWindow, CoversTheWindowAndFollowsItsSize)
{
    editortest::EditorFixture f;
    auto& checker = f.editor->getUpdateChecker();
    EXPECT_EQ (checker.getOverlay(), nullptr); // made on first use

    tessaly::update::UpdateDecision decision;
    decision.result = tessaly::update::DecisionResult::updateAvailable;
    decision.product.name = "Halvorn";
    decision.product.version = { 1, 0, 2 };
    decision.product.notes = "A brighter shimmer.\nThe ducker lets go more gently.";
    checker.handleCheckResult (decision, "win-x64", {});
    ASSERT_EQ (checker.getState(), State::updateAvailable);

    auto* overlay = checker.getOverlay();
    ASSERT_NE (overlay, nullptr);
    EXPECT_EQ (overlay->getParentComponent(), f.editor.get());
    // Above every child of the window but the tooltip window, which always stays on top.
    for (int i = f.editor->getIndexOfChildComponent (overlay) + 1; i < f.editor->getNumChildComponents(); ++i)
    {
        EXPECT_TRUE (dynamic_cast<juce::TooltipWindow*> (f.editor->getChildComponent (i)) != nullptr)
            << f.editor->getChildComponent (i)->getName();
    }
    EXPECT_EQ (overlay->getBounds(), f.editor->getLocalBounds());
    EXPECT_TRUE (dynamic_cast<vantel::LookAndFeel*> (&overlay->getLookAndFeel()) != nullptr);

    const auto image = f.editor->createComponentSnapshot (f.editor->getLocalBounds(), true, 1.0f);
    auto file = juce::File::getSpecialLocation (juce::File::currentExecutableFile)
                    .getParentDirectory().getChildFile ("update-dialog/in-window.png");
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (image, out);

    // The window around the card is dimmed.
    overlay->setVisible (false);
    const auto undimmed = f.editor->createComponentSnapshot (f.editor->getLocalBounds(), true, 1.0f);
    overlay->setVisible (true);

    for (auto point : { juce::Point<int> (20, 20), juce::Point<int> (167, 300), juce::Point<int> (900, 580) })
    {
        const auto under = undimmed.getPixelAt (point.x, point.y);
        const auto shown = image.getPixelAt (point.x, point.y);
        EXPECT_NEAR (shown.getBrightness(), under.getBrightness() * 0.45f, 0.02f) << point.toString();
    }

    // A resized window keeps the dialog over all of it, the card centred.
    f.editor->setSize (720, 450);
    EXPECT_EQ (overlay->getBounds(), f.editor->getLocalBounds());
    EXPECT_EQ (overlay->getCardBounds().getCentre().x, 360);

    checker.dismiss();
    EXPECT_FALSE (overlay->isVisible());
}
