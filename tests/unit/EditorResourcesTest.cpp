// The embedded window files and notices, and the two-resolution picture holder.
#include "editor/EditorResources.h"
#include "editor/NoticeResources.h"
#include "editor/ScaledImage.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{
struct EmbeddedFile
{
    const char* resourceName;
    const char* fileName;
};

// The order counts, because the first test compares this table with the embedded lists index by
// index. A new embedded file needs a row here and a higher count in that test.
constexpr EmbeddedFile editorFiles[] {
    { "scene1x_jpg", "scene@1x.jpg" },
    { "scene2x_jpg", "scene@2x.jpg" },
    { "logo_svg", "logo.svg" },
    { "logo1x_png", "logo@1x.png" },
    { "logo2x_png", "logo@2x.png" },
    { "DMSansRegular_ttf", "DMSans-Regular.ttf" },
    { "DMSansBold_ttf", "DMSans-Bold.ttf" },
    { "tessalywordmarkwhite_png", "tessaly-wordmark-white.png" },
};

TEST (EditorResources, ListsTheEightFilesInOrderWithTheirResourceNames)
{
    // Must stop the test on a mismatch, since the loop below indexes both embedded lists up to 7.
    ASSERT_EQ (EditorResources::namedResourceListSize, 8);

    for (int i = 0; i < 8; ++i)
    {
        SCOPED_TRACE (editorFiles[i].fileName);
        EXPECT_STREQ (EditorResources::namedResourceList[i], editorFiles[i].resourceName);
        EXPECT_STREQ (EditorResources::fileNameList[i], editorFiles[i].fileName);

        // Starting at -1 shows that both lookups write the size. Equal pointers below show that
        // they lead to the same bytes, not to two copies.
        int byName = -1, byFile = -1;
        const auto* data = EditorResources::getNamedResource (editorFiles[i].resourceName, byName);
        ASSERT_NE (data, nullptr);
        EXPECT_GT (byName, 0);
        EXPECT_EQ (EditorResources::findFile (editorFiles[i].fileName, byFile), data);
        EXPECT_EQ (byFile, byName);
    }
}

TEST (EditorResources, UnknownNamesFindNothing)
{
    // An empty name, an unlisted file, a wrong case, and a resource name where a file name is
    // expected. A failed lookup must also overwrite the -1 with 0.
    for (const char* name : { "", "scene@3x.jpg", "SCENE@1X.JPG", "scene1x_jpg" })
    {
        int size = -1;
        EXPECT_EQ (EditorResources::findFile (name, size), nullptr) << name;
        EXPECT_EQ (size, 0);
    }

    // The cast gives all elements the type const char*; a bare nullptr has its own type and the
    // list would not compile. The name is not streamed into the message, because it can be null.
    for (const char* name : { static_cast<const char*> (nullptr), "", "logo_SVG", "nothing" })
    {
        int size = -1;
        EXPECT_EQ (EditorResources::getNamedResource (name, size), nullptr);
        EXPECT_EQ (size, 0);
    }

    EXPECT_FALSE (loadImageResource ("missing.png").isValid());
    EXPECT_FALSE (loadImageResource ("DMSans-Bold.ttf").isValid()); // listed, but not a picture
}

TEST (EditorResources, PicturesDecodeAtTheirDesignSizes)
{
    struct Expected
    {
        const char* fileName;
        int width, height;
    };

    // Each 2x picture is exactly double its 1x one, for example 960 x 504 and 1920 x 1008.
    for (const auto& expected : { Expected { "scene@1x.jpg", 960, 504 }, Expected { "scene@2x.jpg", 1920, 1008 },
                                  Expected { "logo@1x.png", 408, 120 }, Expected { "logo@2x.png", 816, 240 } })
    {
        const auto image = loadImageResource (expected.fileName);
        ASSERT_TRUE (image.isValid()) << expected.fileName;
        EXPECT_EQ (image.getWidth(), expected.width) << expected.fileName;
        EXPECT_EQ (image.getHeight(), expected.height) << expected.fileName;
    }

    const auto wordmark = loadImageResource ("tessaly-wordmark-white.png");
    ASSERT_TRUE (wordmark.isValid());
    EXPECT_TRUE (wordmark.hasAlphaChannel());
    EXPECT_GT (wordmark.getWidth(), wordmark.getHeight());
}

TEST (EditorResources, SceneKeepsTheKnobFacesDark)
{
    // The 1x picture is used because one of its pixels is one window unit, so knob positions need
    // only the vertical offset.
    const auto scene = loadImageResource ("scene@1x.jpg");
    ASSERT_TRUE (scene.isValid());

    // Mean brightness over a disc around each knob centre (window units; the scene starts at y = 40).
    auto meanBrightness = [&scene] (int cx, int cy, int radius)
    {
        double sum = 0.0;
        int count = 0;

        for (int y = cy - radius; y <= cy + radius; ++y)
            for (int x = cx - radius; x <= cx + radius; ++x)
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius)
                {
                    // Window row 300 is picture row 260. The discs have to stay inside the
                    // picture, as a pixel outside it reads as transparent black and would pull the
                    // mean down.
                    sum += scene.getPixelAt (x, y - 40).getPerceivedBrightness();
                    ++count;
                }

        return sum / count;
    };

    // The reference is a disc in the middle of the scene, between the knobs.
    const auto middle = meanBrightness (480, 285, 60);

    for (const auto& knob : { juce::Point<int> { 168, 300 }, { 792, 300 }, { 168, 478 }, { 792, 478 }, { 480, 478 } })
    {
        // The two upper knobs, at y = 300, are measured with radius 70, the three at y = 478 with
        // radius 30.
        const auto knobArea = meanBrightness (knob.x, knob.y, knob.y < 400 ? 70 : 30);
        EXPECT_LT (knobArea, 0.08) << knob.x << ", " << knob.y;
        // A relative limit beside the absolute one: a knob area of 0.07 passes the first check,
        // but still needs a middle brighter than 0.14.
        EXPECT_LT (knobArea * 2.0, middle) << knob.x << ", " << knob.y;
    }
}

TEST (EditorResources, VectorLogoAndTypefacesLoad)
{
    int size = 0;
    const auto* svg = EditorResources::findFile ("logo.svg", size);
    ASSERT_NE (svg, nullptr);
    const auto drawable = juce::Drawable::createFromImageData (svg, (size_t) size);
    ASSERT_NE (drawable, nullptr);
    // 204 is half of 408, the width of the 1x logo picture, so the vector logo has to sit centred
    // within 20 units.
    EXPECT_NEAR (drawable->getDrawableBounds().getCentreX(), 204.0f, 20.0f);
    EXPECT_LE (drawable->getDrawableBounds().getBottom(), 98.0f); // clear of the subtitle under the logo

    for (const char* name : { "DMSans-Regular.ttf", "DMSans-Bold.ttf" })
    {
        const auto* data = EditorResources::findFile (name, size);
        ASSERT_NE (data, nullptr) << name;
        const auto typeface = juce::Typeface::createSystemTypefaceFor (data, (size_t) size);
        ASSERT_NE (typeface, nullptr) << name;
        EXPECT_TRUE (typeface->getName().startsWith ("DM Sans")) << typeface->getName();
    }
}

TEST (NoticeResources, NoticesNameWhatThePlugInContains)
{
    ASSERT_EQ (NoticeResources::namedResourceListSize, 1);
    EXPECT_STREQ (NoticeResources::namedResourceList[0], "THIRDPARTYNOTICES_txt");
    EXPECT_STREQ (NoticeResources::fileNameList[0], "THIRD-PARTY-NOTICES.txt");

    int size = 0;
    const auto* data = NoticeResources::getNamedResource ("THIRDPARTYNOTICES_txt", size);
    ASSERT_NE (data, nullptr);
    // Checked on the raw bytes, before they are turned into a string.
    EXPECT_TRUE (juce::CharPointer_UTF8::isValidString (data, size));

    const auto text = NoticeResources::loadText();
    // An equal byte count shows that nothing was cut off or altered on the way into the string.
    EXPECT_EQ ((int) text.getNumBytesAsUTF8(), size);

    for (const char* expected : { "JUCE", "Raw Material Software", "VST3 SDK", "Steinberg", "libsodium",
                                  "Frank Denis", "DM Sans", "SIL OPEN FONT LICENSE Version 1.1",
                                  "GNU GENERAL PUBLIC LICENSE", "Version 3, 29 June 2007" })
        EXPECT_TRUE (text.contains (expected)) << expected;

    // The lookup is case-sensitive, and an unknown name gives an empty string.
    EXPECT_TRUE (NoticeResources::loadText ("THIRD-PARTY-NOTICES.TXT").isEmpty());
}

/** The notices' numbered sections: each heading is a line "N. Name" between two
    lines of "=", and its text runs to the next heading. */
struct NoticeSection
{
    int number = 0;
    juce::String name, text;
};

// Works in two passes, because a section's end is the start of the next heading: first all
// headings are collected, then the text between them is cut out. Text without headings gives an
// empty vector.
std::vector<NoticeSection> noticeSections (const juce::String& notices)
{
    juce::StringArray lines;
    lines.addLines (notices);
    std::vector<NoticeSection> sections;

    // Starts at 1 and stops before the last line, so both neighbours of a line exist. With fewer
    // than three lines the loop does not run.
    for (int i = 1; i + 1 < lines.size(); ++i)
    {
        if (! lines[i - 1].startsWith ("=====") || ! lines[i + 1].startsWith ("====="))
            continue;

        NoticeSection section;
        // "3. expat" gives number 3 and name "expat".
        section.number = lines[i].upToFirstOccurrenceOf (". ", false, false).getIntValue();
        section.name = lines[i].fromFirstOccurrenceOf (". ", false, false).trim();
        sections.push_back (section);
    }

    // Each section's text: from its heading to the next one.
    for (size_t n = 0; n < sections.size(); ++n)
    {
        // The line breaks on both sides make the search match a whole heading line, not the
        // indented entry "  3. expat" in the contents. This relies on "\n" line ends and on
        // headings without trailing spaces, since the name was trimmed.
        const auto heading = "\n" + juce::String (sections[n].number) + ". " + sections[n].name + "\n";
        const auto start = notices.indexOf (heading);
        // The search for the next heading begins at this one, so the end cannot fall before the
        // start. The last section runs to the end of the notices.
        const auto end = n + 1 < sections.size()
                           ? notices.indexOf (start, "\n" + juce::String (sections[n + 1].number) + ". " + sections[n + 1].name + "\n")
                           : notices.length();
        sections[n].text = notices.substring (start, end);
    }

    return sections;
}

TEST (NoticeResources, EveryOutsideLibraryThePlugInLinksHasItsNotice)
{
    // The outside libraries that the build links into the plug-in, found by
    // following what its targets link (cmake/HalvornOutsideLibraries.cmake).
    const auto linked = juce::StringArray::fromTokens (HALVORN_OUTSIDE_LIBRARIES, ",", {});
    // With an empty list the loop over the libraries would check nothing and the test would pass.
    ASSERT_FALSE (linked.isEmpty());

    const auto notices = NoticeResources::loadText();
    const auto sections = noticeSections (notices);
    // The contents are whatever stands before the first line of "=", so the list has to stay above
    // the first heading.
    const auto contents = notices.upToFirstOccurrenceOf ("=====", false, false);

    for (size_t n = 0; n < sections.size(); ++n)
    {
        // Sections must be numbered 1, 2, 3 and so on, without gaps or repeats.
        EXPECT_EQ (sections[n].number, (int) n + 1) << sections[n].name;
        // The two leading spaces keep "1. " from being found inside "11. ".
        EXPECT_TRUE (contents.contains ("  " + juce::String (sections[n].number) + ". ")) << sections[n].name;
    }

    for (const auto& library : linked)
    {
        SCOPED_TRACE (library);
        // Case is ignored, as the build and the notices may spell a library differently.
        const auto found = std::find_if (sections.begin(), sections.end(),
                                         [&] (const NoticeSection& s) { return s.name.equalsIgnoreCase (library); });
        // Has to be an ASSERT because found is dereferenced below. It also catches the case of no
        // sections at all, which the numbering loop would pass.
        ASSERT_NE (found, sections.end()) << "no notice for " << library << " in THIRD-PARTY-NOTICES.txt";

        // Listed in the contents under its number, with its copyright and licence.
        EXPECT_TRUE (contents.containsIgnoreCase (juce::String (found->number) + ". " + library));
        EXPECT_TRUE (found->text.contains ("Copyright"));
        EXPECT_TRUE (found->text.contains ("\"AS IS\""));
    }

    // The two MIT libraries behind the guards, with their licence's own words.
    for (const char* mit : { "RapidJSON", "expat" })
    {
        const auto found = std::find_if (sections.begin(), sections.end(),
                                         [&] (const NoticeSection& s) { return s.name.equalsIgnoreCase (mit); });
        ASSERT_NE (found, sections.end()) << mit;
        EXPECT_TRUE (found->text.contains ("Permission is hereby granted, free of charge")) << mit;
        EXPECT_TRUE (found->text.contains ("The above copyright notice and this permission notice shall be included in")) << mit;
    }
}

//==============================================================================
juce::Image filledImage (int width, int height, juce::Colour colour)
{
    // The false leaves the pixels uninitialised, which is fine only because clear() then fills the
    // whole image.
    juce::Image image (juce::Image::RGB, width, height, false);
    image.clear (image.getBounds(), colour);
    return image;
}

TEST (ScaledImage, ReturnsEachResolutionAtItsOwnScale)
{
    ScaledImage picture;
    // Comparing two juce::Image objects asks whether they share the same pixel data, not whether
    // they look alike. The checks below therefore show that the stored picture itself is returned,
    // not a copy.
    const auto oneX = filledImage (96, 50, juce::Colours::red);
    const auto twoX = filledImage (192, 100, juce::Colours::blue);
    picture.set (oneX, twoX);

    // Scales close to 1 count as exactly 1, so the picture is not blurred by a tiny rescale. The
    // same holds around 2 below.
    for (auto scale : { 1.0f, 1.009f, 0.995f })
        EXPECT_EQ (picture.get (scale, 96, 50), oneX) << scale;

    for (auto scale : { 2.0f, 2.009f, 1.991f })
        EXPECT_EQ (picture.get (scale, 96, 50), twoX) << scale;

    // Neither resolution went through the rescaling path, so nothing was cached.
    EXPECT_FALSE (picture.cached.isValid());
}

TEST (ScaledImage, OtherScalesRescaleOnceFromTheSharpestPicture)
{
    ScaledImage picture;
    picture.set (filledImage (960, 504, juce::Colours::red), filledImage (1920, 1008, juce::Colours::blue));

    // 960 x 504 at 1.5 is 1440 x 756. The blue pixel shows that the rescale came from the 2x
    // picture.
    const auto atOneAndAHalf = picture.get (1.5f, 960, 504);
    EXPECT_EQ (atOneAndAHalf.getWidth(), 1440);
    EXPECT_EQ (atOneAndAHalf.getHeight(), 756);
    EXPECT_EQ (atOneAndAHalf.getPixelAt (700, 300), juce::Colours::blue);
    EXPECT_EQ (picture.get (1.5005f, 960, 504), atOneAndAHalf);  // the same rescale, not a new one
    // The cache keeps the scale it was made for, not the slightly different one asked for last.
    EXPECT_FLOAT_EQ (picture.cachedScale, 1.5f);

    // 3.0 is too far from the cached 1.5, so a new image of 960 * 3 = 2880 pixels is made.
    const auto atThree = picture.get (3.0f, 960, 504);
    EXPECT_EQ (atThree.getWidth(), 2880);
    EXPECT_NE (atThree, atOneAndAHalf);

    // Tiny scales still give at least one pixel.
    EXPECT_EQ (picture.get (0.0001f, 960, 504).getWidth(), 1);

    // New pictures drop the rescale.
    picture.set (filledImage (960, 504, juce::Colours::green), {});
    EXPECT_FALSE (picture.cached.isValid());
    EXPECT_FLOAT_EQ (picture.cachedScale, 0.0f);
    const auto fromOneX = picture.get (2.0f, 960, 504);  // no 2x picture: a rescale of the 1x one
    EXPECT_EQ (fromOneX.getWidth(), 1920);
    EXPECT_EQ (fromOneX.getPixelAt (10, 10), juce::Colours::green);
}

TEST (ScaledImage, WithoutPicturesGivesNull)
{
    ScaledImage picture;
    EXPECT_FALSE (picture.hasImage());

    // Covers both exact scales and the one between them that would need a rescale.
    for (auto scale : { 1.0f, 1.5f, 2.0f })
        EXPECT_FALSE (picture.get (scale, 960, 504).isValid());
}

TEST (ScaledImage, DrawImageAtStretchesIntoTheRectangle)
{
    // Cleared to transparent, so the white corner is the only pixel that should leave a mark on
    // the target.
    juce::Image source (juce::Image::ARGB, 4, 4, true);
    source.setPixelAt (0, 0, juce::Colours::white);

    // At its pixel size the image lands pixel for pixel; elsewhere it stretches.
    juce::Image target (juce::Image::RGB, 16, 16, true);
    {
        // The inner scope destroys the graphics context, which finishes the drawing, before the
        // pixels are read.
        juce::Graphics g (target);
        g.setColour (juce::Colours::red); // must not tint the transparent pixels
        drawImageAt (g, source, { 2.0f, 2.0f, 4.0f, 4.0f }, 1.0f);
        drawImageAt (g, source, { 8.0f, 8.0f, 8.0f, 8.0f }, 1.0f);
    }

    // In the first draw each source pixel covers one target pixel, so the white one lands at (2,
    // 2) and its neighbours stay black.
    EXPECT_EQ (target.getPixelAt (2, 2), juce::Colours::white);
    EXPECT_EQ (target.getPixelAt (3, 3), juce::Colours::black);
    EXPECT_EQ (target.getPixelAt (3, 2), juce::Colours::black);
    // In the second draw each source pixel covers 2 x 2 target pixels. Smoothing may dim the
    // corner, hence a threshold and not plain white; (14, 14) falls on the transparent source
    // pixel (3, 3).
    EXPECT_GT (target.getPixelAt (8, 8).getBrightness(), 0.5f);
    EXPECT_EQ (target.getPixelAt (14, 14), juce::Colours::black);
}
} // namespace
