#include "editor/VantelEditor.h"
#include "support/EditorTestPlatform.h"

#include <gtest/gtest.h>

using editortest::EditorFixture;

TEST (EditorWindow, OpensAtTheDesignSizeWithTheContentScaledAsAWhole)
{
    EditorFixture f;
    EXPECT_EQ (f.editor->getWidth(), 960);
    EXPECT_EQ (f.editor->getHeight(), 600);

    f.editor->setSize (1440, 900);
    auto& content = f.editor->getContent();
    EXPECT_EQ (content.getBounds(), juce::Rectangle<int> (0, 0, 960, 600));
    EXPECT_EQ (content.getTransform(), juce::AffineTransform::scale (1.5f));
}
