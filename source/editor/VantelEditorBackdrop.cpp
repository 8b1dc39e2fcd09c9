// The window's backdrop: scene, glow, glints, logo, header and footer bands,
// wordmark and title, and the scene crops behind the knobs' glass caps.
//
// The animation repaints only the glint square and the logo band, often. So each
// of the 16 glow levels and the 8 logo glow levels is rendered once per pixel
// scale into an opaque layer that already holds the scene, and a repaint inside
// one of those regions draws that layer and the glints, never the scene itself.
#include "VantelEditor.h"

#include "kit/Palette.h"

namespace
{
// Regions of the content in design units.
const juce::Rectangle<int> headerBand { 0, 0, 960, 40 };
// The three bands stack without a gap: 0 to 40, 40 to 544 and 544 to 600. A new height for one of
// them has to be taken from another.
const juce::Rectangle<int> sceneArea { 0, 40, 960, 504 };
const juce::Rectangle<int> footerBand { 0, 544, 960, 56 };
// Holds the same numbers as glintSquare() in the header, so change both together. It leaves 2
// units around the glow sprite on every side.
const juce::Rectangle<int> glintSquareArea { 358, 159, 244, 244 };
const juce::Rectangle<int> glowSpriteArea { 360, 161, 240, 240 };
// Starts 12 units above the header's lower edge; logoBand() is the part of this area from y = 40
// down.
const juce::Rectangle<int> logoArea { 276, 28, 408, 120 };

constexpr int sceneWidth = 960, sceneHeight = 504;
constexpr int logoWidth = 408, logoHeight = 120;
constexpr int glowLayerCount = 16, logoLayerCount = 8;

/** The layer of a level quantised to `steps` steps (round half to even). */
int layerIndex (float level, int steps)
{
    // With 16 steps a level of 0.5 gives 7.5, which rounds to layer 8. The limits keep the array
    // index valid for a level outside 0..1.
    return juce::jlimit (0, steps - 1, juce::roundToInt (static_cast<float> (steps - 1) * level));
}

float physicalPixelScale (juce::Graphics& g)
{
    return g.getInternalContext().getPhysicalPixelScaleFactor();
}

/** A twinkle star m pixels square: a soft disc, four thin rays and a bright dot. */
juce::Image makeGlintSprite (float designSize, float scale)
{
    const auto m = juce::jmax (1, juce::roundToInt (designSize * scale));
    juce::Image sprite (juce::Image::ARGB, m, m, true);
    juce::Graphics g (sprite);
    const auto c = static_cast<float> (m) / 2.0f;

    // The gradient turns transparent at 0.35 c, the radius of the ellipse filled with it, so the
    // disc has no visible rim.
    juce::ColourGradient disc (juce::Colours::white.withAlpha (0.9f), c, c,
                               juce::Colour (0xffc9ceff).withAlpha (0.0f), c + 0.35f * c, c, true);
    g.setGradientFill (disc);
    g.fillEllipse (c - 0.35f * c, c - 0.35f * c, 0.7f * c, 0.7f * c);

    juce::Path rays;

    // One upward triangle is turned about the origin in quarter turns, then moved to the centre.
    // All four go into one path so that a single translucent fill covers them; filled one by one,
    // they would show brighter where they overlap near the centre.
    for (int quarter = 0; quarter < 4; ++quarter)
    {
        juce::Path ray;
        ray.addTriangle (-0.07f * c, 0.0f, 0.07f * c, 0.0f, 0.0f, -0.98f * c);
        rays.addPath (ray, juce::AffineTransform::rotation (static_cast<float> (quarter) * juce::MathConstants<float>::halfPi)
                               .translated (c, c));
    }

    g.setColour (juce::Colours::white.withAlpha (0.85f));
    g.fillPath (rays);

    g.setColour (juce::Colours::white);
    g.fillEllipse (c - 0.08f * c, c - 0.08f * c, 0.16f * c, 0.16f * c);
    return sprite;
}
} // namespace

//==============================================================================
void VantelEditor::Content::paint (juce::Graphics& g)
{
    auto& owner = *editor;
    const auto scale = physicalPixelScale (g);
    // This is the bounding box of the whole repaint. When the glint square and the logo band are
    // both due in one paint, the box fits inside neither area and the scene is drawn.
    const auto clip = g.getClipBounds();
    const auto& colours = vantel::palette();

    // 1. The scene, unless the repaint lies wholly inside a region whose layer
    //    image (drawn next, scene included) covers it. The logo area has layers
    //    only when both the scene and the logo picture exist; otherwise the logo
    //    and its translucent glow are drawn straight over the scene.
    if (owner.sceneImage.hasImage())
    {
        const auto coveredByGlintLayer = glintSquareArea.contains (clip);
        const auto coveredByLogoLayer = owner.logoImage.hasImage() && logoArea.contains (clip);

        if (! coveredByGlintLayer && ! coveredByLogoLayer)
            drawImageAt (g, owner.sceneImage.get (scale, sceneWidth, sceneHeight), sceneArea.toFloat(), scale);
    }
    else
    {
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff1e2731), 480.0f, 232.0f,
                                                 juce::Colour (0xff07090c), 0.0f, 544.0f, true));
        g.fillRect (sceneArea);
    }

    // 2. Glow, glints and logo.
    owner.paintBackdropLayers (g, scale);

    // 3. Header and footer bands; 4. the footer's two dividers.
    g.setColour (colours.black);
    // The bands must come after the layers: the logo area begins at y = 28, so its layer also
    // paints over the header's lowest 12 units, which this fill covers again.
    g.fillRect (headerBand);
    g.fillRect (footerBand);

    g.setColour (juce::Colours::white.withAlpha (0.16f));
    g.fillRect (262, 556, 1, 32);
    g.fillRect (330, 556, 1, 32);

    // 5. The maker's wordmark, 10 units high at the left of the header.
    if (owner.wordmarkImage.isValid())
    {
        const auto& wordmark = owner.wordmarkImage;
        // Images are drawn with the opacity of the current fill, which the dividers left at 0.16.
        g.setOpacity (1.0f);
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        // The width follows the picture's own proportions: one of 200 x 40 pixels would be drawn
        // 50 x 10 units.
        g.drawImage (wordmark,
                     { 24.0f, 8.0f, static_cast<float> (wordmark.getWidth()) * 10.0f / static_cast<float> (wordmark.getHeight()), 10.0f },
                     juce::RectanglePlacement::stretchToFit, false);
    }

    // 6. The title texts, laid out once for the window's life.
    if (titleRunCache.empty())
        titleRunCache = titleRuns();

    for (const auto& run : titleRunCache)
    {
        // A repaint of the logo band alone draws just the subtitle, as the header texts end at y =
        // 34 and the band starts at 40.
        if (run.area.isEmpty() || ! run.area.intersects (clip.toFloat()))
            continue;

        g.setColour (run.colour);
        g.setFont (run.font);
        g.drawText (run.text, run.area, run.justification, false);
    }
}

// Returns the brand, the rest of the title if it fits, and the subtitle. The list is thus never
// empty, which paint relies on when it takes an empty cache as not yet laid out.
vantel::TextRunList VantelEditor::Content::titleRuns() const
{
    const auto& fonts = editor->fonts;
    const auto& colours = vantel::palette();
    const juce::String brand ("HALVORN"), rest ("SPACE REVERB EFFECT");

    // The title stands left of the Menu key, with 12 units to spare.
    constexpr float menuKeyX = 232.0f;
    constexpr float room = menuKeyX - 12.0f;
    constexpr float left = 24.0f;

    // Sizes 10, 9.5 and 9 are tried; 8.5 is the last resort, used untested.
    auto size = 10.0f;

    // The left margin counts towards the 220 units of room. A title 205 wide at size 10 ends at
    // 229 and is too long; at 9.5 it is about 195 wide, ends near 219 and stays.
    while (size > 8.5f && titleWidth (size) + left > room)
        size -= 0.5f;

    // Measures the size the loop ended with, 8.5 included. If even that is too wide, the rest is
    // dropped and the brand goes back to size 10.
    const auto showRest = rest.isNotEmpty() && titleWidth (size) + left <= room;
    const auto brandSize = showRest ? size : 10.0f;

    vantel::TextRunList runs;

    const auto brandFont = vantel::kitFont (fonts, true, brandSize, 0.1f);
    const auto brandWidth = std::ceil (brandFont.getStringWidthFloat (brand));
    runs.push_back ({ brand, brandFont, { left, 21.0f, brandWidth + 1.0f, 13.0f },
                      juce::Justification::centredLeft, colours.text });

    if (showRest)
    {
        const auto restFont = vantel::kitFont (fonts, false, size, 0.1f);
        const auto x = brandWidth + 1.0f + left + restFont.getStringWidthFloat (" ");
        runs.push_back ({ rest, restFont, { x, 21.0f, room - x, 13.0f },
                          juce::Justification::centredLeft, colours.textDim });
    }

    // The subtitle under the logo.
    runs.push_back ({ "SPACE REVERB", vantel::kitFont (fonts, true, 12.0f, 0.18f), { 300.0f, 127.0f, 360.0f, 15.0f },
                      juce::Justification::centred, colours.text.withAlpha (0.72f) });
    return runs;
}

// Measures the same two strings, weights and spacing that titleRuns lays out. A change to the
// wording or the fonts there must be made here too, or the size is chosen for another text.
float VantelEditor::Content::titleWidth (float fontSize) const
{
    const auto& fonts = editor->fonts;
    const auto bold = vantel::kitFont (fonts, true, fontSize, 0.1f);
    const auto regular = vantel::kitFont (fonts, false, fontSize, 0.1f);
    return bold.getStringWidthFloat ("HALVORN") + regular.getStringWidthFloat (" ")
         + regular.getStringWidthFloat ("SPACE REVERB EFFECT");
}

//==============================================================================
void VantelEditor::paintBackdropLayers (juce::Graphics& g, float scale)
{
    // Has to run first: both the cached layers and the direct drawing below use these sprites.
    renderGlowSprite (scale);

    // Every layer is dropped when the scale changes, then made again only when its level next
    // comes up. Scale is all that is compared here, although the layers also hold the scene and
    // the logo.
    if (std::abs (layerCacheScale - scale) > 0.001f)
    {
        for (auto& layer : backdropLayers)
            layer = {};

        for (auto& layer : logoLayers)
            layer = {};

        layerCacheScale = scale;
    }

    if (g.clipRegionIntersects (glintSquareArea))
    {
        if (sceneImage.hasImage())
        {
            const auto n = layerIndex (glowLevel, glowLayerCount);
            auto& layer = backdropLayers[static_cast<size_t> (n)];

            if (! layer.isValid())
                layer = renderLayer (glintSquareArea.toFloat(), scale, [this, n] (juce::Graphics& lg) { onGlowLayerPaint (lg, n); });

            drawImageAt (g, layer, glintSquareArea.toFloat(), scale);
        }
        else if (glowLevel > 0.003f)
        {
            // With no scene there is nothing to bake into a layer, so the glow goes over the plain
            // gradient at its exact level, not at one of 16 steps.
            g.setOpacity (juce::jlimit (0.0f, 1.0f, glowLevel));
            g.drawImage (glowSprite, glowSpriteArea.toFloat(), juce::RectanglePlacement::stretchToFit, false);
        }

        // Glints are drawn afresh on top of the layer since each has its own brightness.
        for (const auto& glint : glints)
        {
            if (glint.level <= 0.01f)
                continue;

            g.setOpacity (juce::jlimit (0.0f, 1.0f, glint.level));
            // The size acts as a half width: 12 gives a square of 24 units, the large sprite's
            // design size, and 8 gives 16, that of the small one.
            g.drawImage (glint.size > 10.0f ? largeGlintSprite : smallGlintSprite,
                         { glint.x - glint.size, glint.y - glint.size, 2.0f * glint.size, 2.0f * glint.size },
                         juce::RectanglePlacement::stretchToFit, false);
        }

        g.setOpacity (1.0f);
    }

    if (g.clipRegionIntersects (logoArea))
    {
        if (! sceneImage.hasImage() || ! logoImage.hasImage())
        {
            paintLogoLayer (g, scale, logoGlowLevel);
        }
        else
        {
            // A level of 0.5 becomes step 4 of 0 to 7, which is painted as 4/7, about 0.57.
            const auto n = layerIndex (logoGlowLevel, logoLayerCount);
            auto& layer = logoLayers[static_cast<size_t> (n)];

            if (! layer.isValid())
                layer = renderLayer (logoArea.toFloat(), scale, [this, n, scale] (juce::Graphics& lg) { onLayerPaint (lg, n, scale); });

            drawImageAt (g, layer, logoArea.toFloat(), scale);
        }
    }
}

// Builds all the sprites together for one scale and keeps them until it changes. Only the glow
// sprite is tested for validity, so clearing another one alone does not bring it back.
void VantelEditor::renderGlowSprite (float scale)
{
    // The limits bound the sprites' memory: the glow is at most 960 pixels square, and at larger
    // scales it is stretched when drawn.
    const auto s = juce::jlimit (0.5f, 4.0f, scale);

    if (glowSprite.isValid() && std::abs (s - spriteScale) < 0.001f)
        return;

    spriteScale = s;
    const auto accent = vantel::palette().accent;

    // A radial glow of the accent colour.
    {
        const auto m = juce::roundToInt (240.0f * s);
        glowSprite = juce::Image (juce::Image::ARGB, m, m, true);
        juce::Graphics g (glowSprite);
        const auto c = static_cast<float> (m) / 2.0f;
        // The gradient's radius is half the sprite, so the glow is fully transparent at the edges
        // and in the corners.
        juce::ColourGradient glow (accent.withAlpha (0.62f), c, c, accent.withAlpha (0.0f), c + c, c, true);
        // This stop makes a bright core with a wide, faint skirt; a straight fade would still have
        // an alpha of about 0.40 here instead of 0.22.
        glow.addColour (0.35, accent.withAlpha (0.22f));
        g.setGradientFill (glow);
        g.fillAll();
    }

    largeGlintSprite = makeGlintSprite (24.0f, s);
    smallGlintSprite = makeGlintSprite (16.0f, s);

    // The vector logo, blurred by resampling down twice and up twice, then
    // tinted: the halo behind the logo picture.
    logoGlowSprite = {};

    if (logoDrawable != nullptr)
    {
        const auto w = juce::roundToInt (static_cast<float> (logoWidth) * s);
        const auto h = juce::roundToInt (static_cast<float> (logoHeight) * s);

        juce::Image drawn (juce::Image::ARGB, w, h, true);
        {
            juce::Graphics g (drawn);
            logoDrawable->draw (g, 1.0f, juce::AffineTransform::scale (s));
        }

        // At scale 1 the sizes go from 408 x 120 to 136 x 40 and 45 x 13, then back up.
        const auto w1 = juce::jmax (4, w / 3), h1 = juce::jmax (4, h / 3);
        const auto w2 = juce::jmax (4, w1 / 3), h2 = juce::jmax (4, h1 / 3);
        const auto blurred = drawn.rescaled (w1, h1, juce::Graphics::highResamplingQuality)
                                  .rescaled (w2, h2, juce::Graphics::highResamplingQuality)
                                  .rescaled (w1, h1, juce::Graphics::highResamplingQuality)
                                  .rescaled (w, h, juce::Graphics::highResamplingQuality);

        juce::Image sprite (juce::Image::ARGB, w, h, true);
        // Only the alpha of the blurred logo is used, so its own colours do not matter. The factor
        // 1.3 makes up for some of the blur's thinning: 0.5 becomes 0.65, and anything above about
        // 0.77 is capped at 1.
        const auto tint = accent.brighter (0.25f);
        {
            const juce::Image::BitmapData source (blurred, juce::Image::BitmapData::readOnly);
            juce::Image::BitmapData target (sprite, juce::Image::BitmapData::writeOnly);

            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    target.setPixelColour (x, y, tint.withAlpha (juce::jmin (1.0f, 1.3f * source.getPixelColour (x, y).getFloatAlpha())));
        }

        logoGlowSprite = sprite;
    }
}

// Needs a scene image, which both callers check for. The painter is called before this returns, so
// it may refer to the caller's locals.
juce::Image VantelEditor::renderLayer (juce::Rectangle<float> area, float scale,
                                       const std::function<void (juce::Graphics&)>& painter)
{
    juce::Image layer (juce::Image::RGB,
                       juce::jmax (1, juce::roundToInt (area.getWidth() * scale)),
                       juce::jmax (1, juce::roundToInt (area.getHeight() * scale)),
                       false);

    juce::Graphics g (layer);
    // Moves first, then scales, so painters keep using content units. At scale 2 the glint
    // square's corner (358, 159) lands on pixel (0, 0) and (602, 403) on (488, 488).
    g.addTransform (juce::AffineTransform::translation (-area.getX(), -area.getY()).scaled (scale));

    // The image is created uncleared, so every pixel needs a first fill. It remains visible in the
    // logo layer's top 12 units, which lie above the scene.
    g.setColour (vantel::palette().black);
    g.fillRect (area);
    drawImageAt (g, sceneImage.get (scale, sceneWidth, sceneHeight), sceneArea.toFloat(), scale);

    painter (g);
    return layer;
}

void VantelEditor::onGlowLayerPaint (juce::Graphics& g, int layer)
{
    if (layer <= 0)
        return;

    // Undoes the quantising of layerIndex: layer 15 is full strength and layer 8 is 8/15, about
    // 0.53. Layer 0 is the bare scene.
    g.setOpacity (static_cast<float> (layer) / static_cast<float> (glowLayerCount - 1));
    g.drawImage (glowSprite, glowSpriteArea.toFloat(), juce::RectanglePlacement::stretchToFit, false);
    g.setOpacity (1.0f);
}

void VantelEditor::onLayerPaint (juce::Graphics& g, int layer, float scale)
{
    paintLogoLayer (g, scale, static_cast<float> (layer) / static_cast<float> (logoLayerCount - 1));
}

void VantelEditor::paintLogoLayer (juce::Graphics& g, float scale, float level)
{
    if (logoGlowSprite.isValid())
    {
        // The halo only breathes and does not go out: its opacity runs from about 0.47 at level 0
        // to 0.63 at level 1.
        g.setOpacity ((0.85f + 0.3f * level) * 0.55f);
        g.drawImage (logoGlowSprite, logoArea.toFloat(), juce::RectanglePlacement::stretchToFit, false);
    }

    if (logoImage.hasImage())
    {
        g.setOpacity (1.0f);
        drawImageAt (g, logoImage.get (scale, logoWidth, logoHeight), logoArea.toFloat(), scale);
    }

    g.setOpacity (1.0f);
}

//==============================================================================
void VantelEditor::cacheKnobBackdrops()
{
    // Works in pixels of the unscaled source picture, so the crops do not depend on the window's
    // size.
    const auto& source = sceneImage.getSource();

    if (! source.isValid())
        return;

    const auto sx = static_cast<float> (source.getWidth()) / static_cast<float> (sceneWidth);
    const auto sy = static_cast<float> (source.getHeight()) / static_cast<float> (sceneHeight);
    const auto knobs = getKnobs();

    // The five knobs over the scene; mix and duck stand in the footer.
    for (size_t i = 0; i < juce::jmin<size_t> (5, knobs.size()); ++i)
    {
        auto* knob = knobs[i];

        if (knob == nullptr)
            continue;

        const auto d = knob->diameter;
        // The knob's centre is relative to its own component, so the knobs must have their bounds
        // before this runs. For a 1920 x 1008 picture and a knob of diameter 100 centred at (480,
        // 281), left is 430 x 2 = 860 and top is (231 - 40) x 2 = 382.
        const auto left = (static_cast<float> (knob->getX()) + knob->centre.x - d / 2.0f) * sx;
        const auto top = (static_cast<float> (knob->getY()) + knob->centre.y - d / 2.0f - static_cast<float> (sceneArea.getY())) * sy;

        // Rounding outwards keeps the crop from falling a partial pixel short of the cap.
        const auto x0 = static_cast<int> (std::floor (left)), y0 = static_cast<int> (std::floor (top));
        const auto x1 = static_cast<int> (std::ceil (left + d * sx)), y1 = static_cast<int> (std::ceil (top + d * sy));
        const juce::Rectangle<int> crop (x0, y0, x1 - x0, y1 - y0);

        // A crop reaching past the picture is skipped, and that knob's backdrop is left as it was.
        // A clipped image shares the source's pixels, so the copy keeps the knob from holding on
        // to the whole scene.
        if (! crop.isEmpty() && source.getBounds().contains (crop))
            knob->renderer.setBackdrop (source.getClippedImage (crop).createCopy());
    }
}
