// The window's backdrop, painted without a display: the layers of the quantised
// glow and logo glow and their caches per pixel scale, repaints of the animated
// regions, the fallbacks without pictures, the glint sprites, the title and the
// scene crops behind the knobs.
#include "editor/VantelEditor.h"
#include "support/EditorTestPlatform.h"

#include <gtest/gtest.h>

using editortest::EditorFixture;

/** Reaches the editor's animation state and backdrop caches. */
struct BackdropTestAccess
{
    static float& glowLevel (VantelEditor& e)           { return e.glowLevel; }
    static float& logoGlowLevel (VantelEditor& e)       { return e.logoGlowLevel; }
    static std::array<VantelEditor::Glint, 7>& glints (VantelEditor& e)  { return e.glints; }
    static ScaledImage& scene (VantelEditor& e)         { return e.sceneImage; }
    static ScaledImage& logo (VantelEditor& e)          { return e.logoImage; }
    static std::unique_ptr<juce::Drawable>& logoDrawable (VantelEditor& e)  { return e.logoDrawable; }
    static std::array<juce::Image, 16>& backdropLayers (VantelEditor& e)   { return e.backdropLayers; }
    static std::array<juce::Image, 8>& logoLayers (VantelEditor& e)        { return e.logoLayers; }
    static float layerCacheScale (VantelEditor& e)      { return e.layerCacheScale; }
    static float spriteScale (VantelEditor& e)          { return e.spriteScale; }
    static const juce::Image& glowSprite (VantelEditor& e)        { return e.glowSprite; }
    static const juce::Image& largeGlintSprite (VantelEditor& e)  { return e.largeGlintSprite; }
    static const juce::Image& smallGlintSprite (VantelEditor& e)  { return e.smallGlintSprite; }
    static const juce::Image& logoGlowSprite (VantelEditor& e)    { return e.logoGlowSprite; }
    static vantel::FontPair& fonts (VantelEditor& e)    { return e.fonts; }
};

namespace
{
using Access = BackdropTestAccess;

const juce::Rectangle<int> glintSquare { 358, 159, 244, 244 };
const juce::Rectangle<int> logoArea { 276, 28, 408, 120 };

/** The content painted headless at a pixel scale. */
juce::Image snapshot (VantelEditor& editor, float scale, juce::Rectangle<int> area = { 0, 0, 960, 600 })
{
    return editor.getContent().createComponentSnapshot (area, true, scale);
}

/** Paints the content into an existing picture of the whole window (one pixel per
    unit), clipped to a region, as a repaint of that region does. */
void repaintInto (juce::Image& canvas, VantelEditor& editor, juce::Rectangle<int> region)
{
    juce::Graphics g (canvas);
    g.reduceClipRegion (region);
    editor.getContent().paintEntireComponent (g, false);
}

int difference (juce::Colour a, juce::Colour b)
{
    return juce::jmax (std::abs ((int) a.getRed() - (int) b.getRed()),
                       std::abs ((int) a.getGreen() - (int) b.getGreen()),
                       std::abs ((int) a.getBlue() - (int) b.getBlue()));
}

/** Largest channel difference between two pictures over a region. */
int largestDifference (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> region)
{
    int largest = 0;

    for (int y = region.getY(); y < region.getBottom(); ++y)
        for (int x = region.getX(); x < region.getRight(); ++x)
            largest = juce::jmax (largest, difference (a.getPixelAt (x, y), b.getPixelAt (x, y)));

    return largest;
}

template <typename Images>
int countValid (const Images& images)
{
    int count = 0;

    for (const auto& image : images)
        count += image.isValid() ? 1 : 0;

    return count;
}

void darkenGlints (VantelEditor& editor)
{
    for (auto& glint : Access::glints (editor))
        glint.level = 0.0f;
}
} // namespace

TEST (EditorBackdrop, GlowLevelsPickTheirLayer)
{
    struct Case
    {
        float glow;
        int layer;
    };

    // Round half to even: 0.5 x 15 = 7.5 gives 8, 0.03 x 15 = 0.45 gives 0.
    for (const auto c : { Case { 0.5f, 8 }, Case { 0.03f, 0 }, Case { 0.0f, 0 }, Case { 1.0f, 15 }, Case { 0.1f, 2 } })
    {
        SCOPED_TRACE (c.glow);
        EditorFixture f;
        darkenGlints (*f.editor);
        Access::glowLevel (*f.editor) = c.glow;

        snapshot (*f.editor, 1.0f, glintSquare);
        const auto& layers = Access::backdropLayers (*f.editor);
        EXPECT_EQ (countValid (layers), 1);
        ASSERT_TRUE (layers[(size_t) c.layer].isValid());
        EXPECT_EQ (layers[(size_t) c.layer].getWidth(), 244);

        // Painting again at the same level reuses the layer.
        const auto first = layers[(size_t) c.layer];
        snapshot (*f.editor, 1.0f);
        EXPECT_EQ (layers[(size_t) c.layer], first);
    }
}

TEST (EditorBackdrop, LayerZeroShowsThePlainSceneAndTheGlowBrightensIt)
{
    EditorFixture f;
    darkenGlints (*f.editor);
    const auto scene = Access::scene (*f.editor).image1x;
    ASSERT_TRUE (scene.isValid());

    const auto dark = snapshot (*f.editor, 1.0f);

    for (const auto& point : { juce::Point<int> { 360, 161 }, { 480, 281 }, { 600, 400 }, { 420, 250 } })
        EXPECT_LE (difference (dark.getPixelAt (point.x, point.y), scene.getPixelAt (point.x, point.y - 40)), 2)
            << point.toString();

    Access::glowLevel (*f.editor) = 1.0f;
    const auto lit = snapshot (*f.editor, 1.0f);
    const auto centreDark = dark.getPixelAt (480, 281), centreLit = lit.getPixelAt (480, 281);
    EXPECT_GT (centreLit.getBrightness(), centreDark.getBrightness() + 0.2f);
    EXPECT_GT (centreLit.getBlue(), centreLit.getRed());

    // The glow stays within its sprite area: outside the glint square nothing changed.
    EXPECT_EQ (largestDifference (dark, lit, { 0, 40, 300, 500 }), 0);
}

TEST (EditorBackdrop, CachesAreMadeAgainForANewPixelScale)
{
    EditorFixture f;
    Access::glowLevel (*f.editor) = 0.5f;
    Access::logoGlowLevel (*f.editor) = 1.0f;

    snapshot (*f.editor, 1.0f);
    EXPECT_FLOAT_EQ (Access::layerCacheScale (*f.editor), 1.0f);
    EXPECT_EQ (Access::backdropLayers (*f.editor)[8].getWidth(), 244);
    EXPECT_EQ (Access::logoLayers (*f.editor)[7].getWidth(), 408);
    EXPECT_EQ (Access::glowSprite (*f.editor).getWidth(), 240);

    const auto image = snapshot (*f.editor, 1.5f);
    EXPECT_EQ (image.getWidth(), 1440);
    EXPECT_FLOAT_EQ (Access::layerCacheScale (*f.editor), 1.5f);
    EXPECT_FLOAT_EQ (Access::spriteScale (*f.editor), 1.5f);
    EXPECT_EQ (Access::backdropLayers (*f.editor)[8].getWidth(), 366);
    EXPECT_EQ (Access::logoLayers (*f.editor)[7].getWidth(), 612);
    EXPECT_EQ (Access::glowSprite (*f.editor).getWidth(), 360);
    EXPECT_EQ (Access::largeGlintSprite (*f.editor).getWidth(), 36);
    EXPECT_EQ (Access::smallGlintSprite (*f.editor).getWidth(), 24);
    EXPECT_EQ (Access::logoGlowSprite (*f.editor).getWidth(), 612);

    // The scene's rescale for 1.5 comes from the 2x picture and is kept.
    const auto& scene = Access::scene (*f.editor);
    EXPECT_EQ (scene.cached.getWidth(), 1440);
    EXPECT_EQ (scene.cached.getHeight(), 756);

    // Only the layers in use were made; a new level adds its own.
    EXPECT_EQ (countValid (Access::backdropLayers (*f.editor)), 1);
    Access::glowLevel (*f.editor) = 0.0f;
    snapshot (*f.editor, 1.5f, glintSquare);
    EXPECT_EQ (countValid (Access::backdropLayers (*f.editor)), 2);
}

TEST (EditorBackdrop, SpriteScaleIsClamped)
{
    EditorFixture f;

    f.editor->renderGlowSprite (8.0f);
    EXPECT_FLOAT_EQ (Access::spriteScale (*f.editor), 4.0f);
    EXPECT_EQ (Access::glowSprite (*f.editor).getWidth(), 960);
    EXPECT_EQ (Access::smallGlintSprite (*f.editor).getWidth(), 64);

    f.editor->renderGlowSprite (0.1f);
    EXPECT_FLOAT_EQ (Access::spriteScale (*f.editor), 0.5f);
    EXPECT_EQ (Access::glowSprite (*f.editor).getWidth(), 120);
    EXPECT_EQ (Access::logoGlowSprite (*f.editor).getWidth(), 204);
    EXPECT_EQ (Access::logoGlowSprite (*f.editor).getHeight(), 60);
}

TEST (EditorBackdrop, RepaintsOfTheAnimatedRegionsDoNotPileUp)
{
    struct Case
    {
        const char* name;
        bool scene, logo;
    };

    // Without a logo picture the logo glow is drawn straight over the scene; the
    // scene must then be drawn under it for every repaint of the logo band.
    for (const auto c : { Case { "all pictures", true, true }, Case { "no logo picture", true, false },
                          Case { "no scene", false, true }, Case { "no pictures", false, false } })
    {
        SCOPED_TRACE (c.name);
        EditorFixture f;
        auto& editor = *f.editor;

        if (! c.scene)
            Access::scene (editor).set ({}, {});

        if (! c.logo)
            Access::logo (editor).set ({}, {});

        Access::glowLevel (editor) = 0.7f;
        Access::logoGlowLevel (editor) = 1.0f;
        Access::glints (editor)[0].level = 1.0f;
        Access::glints (editor)[3].level = 0.6f;

        juce::Image canvas (juce::Image::RGB, 960, 600, true);
        repaintInto (canvas, editor, { 0, 0, 960, 600 });
        const auto whole = canvas.createCopy();

        for (int i = 0; i < 12; ++i)
        {
            repaintInto (canvas, editor, VantelEditor::logoBand());
            repaintInto (canvas, editor, VantelEditor::glintSquare());
        }

        EXPECT_LE (largestDifference (canvas, whole, logoArea), 1);
        EXPECT_LE (largestDifference (canvas, whole, glintSquare), 1);
    }
}

TEST (EditorBackdrop, LogoBandCoversTheLogoGlowBelowTheHeader)
{
    const auto band = VantelEditor::logoBand();
    const auto visibleLogo = logoArea.withTop (40);   // the header covers the rest
    EXPECT_TRUE (band.contains (visibleLogo));
    EXPECT_TRUE (logoArea.contains (band));           // so the logo layers alone repaint it
}

TEST (EditorBackdrop, WithoutScenePicturesTheSceneIsAGradientAndTheGlowIsDrawnDirectly)
{
    EditorFixture f;
    darkenGlints (*f.editor);
    Access::scene (*f.editor).set ({}, {});

    const auto dark = snapshot (*f.editor, 1.0f);
    EXPECT_LE (difference (dark.getPixelAt (480, 232), juce::Colour (0xff1e2731)), 3);
    EXPECT_LT (dark.getPixelAt (20, 530).getBrightness(), dark.getPixelAt (480, 232).getBrightness());

    Access::glowLevel (*f.editor) = 0.5f;
    const auto lit = snapshot (*f.editor, 1.0f);
    EXPECT_GT (lit.getPixelAt (480, 281).getBrightness(), dark.getPixelAt (480, 281).getBrightness() + 0.1f);

    // No layers: the glow and the logo are drawn straight each time.
    EXPECT_EQ (countValid (Access::backdropLayers (*f.editor)), 0);
    EXPECT_EQ (countValid (Access::logoLayers (*f.editor)), 0);
}

TEST (EditorBackdrop, WithoutTheVectorLogoTheLogoPictureStillShows)
{
    EditorFixture f;
    const auto withGlow = snapshot (*f.editor, 1.0f);

    // As if the window had opened without it: sprites made again, layers dropped.
    Access::logoDrawable (*f.editor).reset();
    f.editor->renderGlowSprite (3.0f);
    EXPECT_FALSE (Access::logoGlowSprite (*f.editor).isValid());

    for (auto& layer : Access::logoLayers (*f.editor))
        layer = {};

    const auto withoutGlow = snapshot (*f.editor, 1.0f);
    EXPECT_FALSE (Access::logoGlowSprite (*f.editor).isValid());

    // The logo picture's own pixels are drawn at full strength either way, and the
    // glow's halo around them is gone.
    const auto logo = Access::logo (*f.editor).image1x;
    ASSERT_TRUE (logo.isValid());
    juce::Point<int> solid, halo;
    bool foundSolid = false, foundHalo = false;

    for (int y = 12; y < 120 && ! (foundSolid && foundHalo); ++y)
        for (int x = 0; x < 408; ++x)
        {
            const auto alpha = logo.getPixelAt (x, y).getAlpha();

            if (! foundSolid && alpha == 255)
            {
                solid = { x, y };
                foundSolid = true;
            }

            if (! foundHalo && alpha == 0 && x + 3 < 408 && logo.getPixelAt (x + 3, y).getAlpha() == 255)
            {
                halo = { x, y };
                foundHalo = true;
            }
        }

    ASSERT_TRUE (foundSolid && foundHalo);
    const auto at = [] (juce::Point<int> p) { return p + juce::Point<int> (276, 28); };
    EXPECT_LE (difference (withoutGlow.getPixelAt (at (solid).x, at (solid).y),
                           logo.getPixelAt (solid.x, solid.y)), 3);
    EXPECT_GT (withGlow.getPixelAt (at (halo).x, at (halo).y).getBrightness(),
               withoutGlow.getPixelAt (at (halo).x, at (halo).y).getBrightness());
}

TEST (EditorBackdrop, GlintsCoverTwiceTheirSizeWithTheirSprite)
{
    for (const auto size : { 12.0f, 8.0f })
    {
        SCOPED_TRACE (size);
        EditorFixture f;
        darkenGlints (*f.editor);
        const auto background = snapshot (*f.editor, 4.0f, glintSquare);

        auto& glint = Access::glints (*f.editor)[0];
        glint = { 480.0f, 281.0f, size, 0.0f, 1.0f, 1.0f };
        const auto lit = snapshot (*f.editor, 4.0f, glintSquare);

        // Pixel positions at 4 per unit inside the glint square's snapshot.
        const auto pixel = [] (float x, float y) { return juce::Point<int> ((int) ((x - 358.0f) * 4.0f), (int) ((y - 159.0f) * 4.0f)); };
        const auto centre = pixel (480.0f, 281.0f), rayTip = pixel (480.0f, 281.0f - 0.6f * size);
        const auto outside = pixel (480.0f, 281.0f - size - 1.0f), diagonal = pixel (480.0f + 0.8f * size, 281.0f - 0.8f * size);

        EXPECT_GT (lit.getPixelAt (centre.x, centre.y).getBrightness(), 0.95f);
        EXPECT_GT (difference (lit.getPixelAt (rayTip.x, rayTip.y), background.getPixelAt (rayTip.x, rayTip.y)), 60);
        EXPECT_LE (difference (lit.getPixelAt (outside.x, outside.y), background.getPixelAt (outside.x, outside.y)), 1);
        EXPECT_LE (difference (lit.getPixelAt (diagonal.x, diagonal.y), background.getPixelAt (diagonal.x, diagonal.y)), 1);

        // A dim glint draws at its level; a glint at 0.01 or less not at all.
        glint.level = 0.01f;
        EXPECT_EQ (largestDifference (snapshot (*f.editor, 4.0f, glintSquare), background, background.getBounds()), 0);
    }
}

TEST (EditorBackdrop, KnobsOverTheSceneShowTheirCropOfIt)
{
    EditorFixture f;
    const auto knobs = f.editor->getKnobs();
    ASSERT_EQ (knobs.size(), 7u);
    const auto scene2x = Access::scene (*f.editor).image2x;
    ASSERT_TRUE (scene2x.isValid());

    for (size_t i = 0; i < 5; ++i)
    {
        const auto* knob = knobs[i];
        SCOPED_TRACE (knob->getName());
        const auto& backdrop = knob->renderer.backdrop;
        ASSERT_TRUE (backdrop.isValid());

        const auto d = knob->diameter;
        EXPECT_EQ (backdrop.getWidth(), (int) std::ceil (d * 2.0f));
        EXPECT_EQ (backdrop.getHeight(), (int) std::ceil (d * 2.0f));

        // Its top-left pixel is the scene's at the knob's circle, at 2x.
        const auto left = (int) std::floor (((float) knob->getX() + knob->centre.x - d / 2.0f) * 2.0f);
        const auto top = (int) std::floor (((float) knob->getY() + knob->centre.y - d / 2.0f - 40.0f) * 2.0f);
        EXPECT_EQ (backdrop.getPixelAt (0, 0), scene2x.getPixelAt (left, top));
        EXPECT_EQ (backdrop.getPixelAt (backdrop.getWidth() / 2, backdrop.getHeight() / 2),
                   scene2x.getPixelAt (left + backdrop.getWidth() / 2, top + backdrop.getHeight() / 2));
    }

    // The footer knobs stand on black and get none.
    EXPECT_FALSE (knobs[5]->renderer.backdrop.isValid());
    EXPECT_FALSE (knobs[6]->renderer.backdrop.isValid());
}

TEST (EditorBackdrop, TitleFitsLeftOfTheMenuKey)
{
    EditorFixture f;

    // With the window's typefaces and with the default font.
    for (const auto withTypefaces : { true, false })
    {
        SCOPED_TRACE (withTypefaces ? "DM Sans" : "default font");

        if (! withTypefaces)
            Access::fonts (*f.editor) = {};

        const auto& content = f.editor->getContent();
        const auto runs = content.titleRuns();
        ASSERT_GE (runs.size(), 2u);

        const auto& brand = runs.front();
        EXPECT_EQ (brand.text, "HALVORN");
        EXPECT_EQ (brand.area.getX(), 24.0f);
        EXPECT_EQ (brand.area.getY(), 21.0f);
        EXPECT_EQ (brand.area.getHeight(), 13.0f);

        const auto& subtitle = runs.back();
        EXPECT_EQ (subtitle.text, "SPACE REVERB");
        EXPECT_EQ (subtitle.area, juce::Rectangle<float> (300.0f, 127.0f, 360.0f, 15.0f));

        if (runs.size() == 3)
        {
            const auto& rest = runs[1];
            const auto size = brand.font.getHeight();
            EXPECT_EQ (rest.text, "SPACE REVERB EFFECT");
            EXPECT_FLOAT_EQ (rest.font.getHeight(), size);
            EXPECT_GE (size, 8.5f);
            EXPECT_LE (size, 10.0f);
            EXPECT_LE (content.titleWidth (size) + 24.0f, 220.0f);
            EXPECT_GT (rest.area.getX(), brand.area.getRight());
            EXPECT_FLOAT_EQ (rest.area.getRight(), 220.0f);

            // The largest size that fits was taken.
            if (size < 10.0f)
            {
                EXPECT_GT (content.titleWidth (size + 0.5f) + 24.0f, 220.0f);
            }
        }
        else
        {
            ASSERT_EQ (runs.size(), 2u);
            EXPECT_FLOAT_EQ (brand.font.getHeight(), 10.0f);
            EXPECT_GT (content.titleWidth (8.5f) + 24.0f, 220.0f);
        }
    }
}

TEST (EditorBackdrop, HeaderAndFooterAreBlackWithTheirDividers)
{
    EditorFixture f;
    const auto image = snapshot (*f.editor, 1.0f);

    // Spots of the bands that no control covers.
    for (const auto& point : { juce::Point<int> { 600, 4 }, { 620, 37 }, { 700, 548 }, { 10, 598 } })
        EXPECT_EQ (image.getPixelAt (point.x, point.y), juce::Colours::black) << point.toString();

    EXPECT_GT (image.getPixelAt (262, 570).getBrightness(), 0.1f);
    EXPECT_GT (image.getPixelAt (330, 570).getBrightness(), 0.1f);

    // The wordmark: white ink in the header's top left, 10 units high from y = 8.
    bool ink = false;

    for (int x = 24; x < 60 && ! ink; ++x)
        ink = image.getPixelAt (x, 13).getBrightness() > 0.8f;

    EXPECT_TRUE (ink);
    EXPECT_EQ (image.getPixelAt (30, 4), juce::Colours::black);
}
