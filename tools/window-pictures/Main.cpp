// halvorn-window-pictures: draws the pictures the plug-in window embeds and writes
// them into a folder (normally resources/window/):
//   scene@1x.jpg, scene@2x.jpg    the night sky under the header (960 x 504 units)
//   logo.svg                      the product mark and "HALVORN", as paths only
//   logo@1x.png, logo@2x.png      that SVG rendered through juce::Drawable (408 x 120 units)
//   tessaly-wordmark-white.png    the maker's white wordmark "TESSALY"
// The typeface for the lettering is read from DMSans-Bold.ttf in the same folder.
// Every picture is drawn from fixed seeds, so running it again gives the same files.
#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <iostream>
#include <vector>

namespace
{
//==============================================================================
// Window geometry in design units (the window is 960 x 600; the scene starts at y = 40).
constexpr int sceneWidth = 960;
constexpr int sceneHeight = 504;
constexpr float sceneTop = 40.0f;
constexpr int logoWidth = 408;
constexpr int logoHeight = 120;

const juce::Colour accent { 0xff8f9bff };

/** A knob whose face must stay dark: centre in window units and diameter. */
struct KnobSpot
{
    float x, y, diameter;
};

constexpr KnobSpot knobSpots[] {
    { 168.0f, 300.0f, 156.0f }, { 792.0f, 300.0f, 156.0f },
    { 168.0f, 478.0f, 68.0f },  { 792.0f, 478.0f, 68.0f }, { 480.0f, 478.0f, 68.0f }
};

//==============================================================================
// Value noise and fractal sums of it, all in plain floats.
float hash2 (int x, int y, int seed)
{
    auto h = (juce::uint32) (x * 374761393 + y * 668265263 + seed * 1442695041);
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return (float) (h & 0xffffff) / (float) 0xffffff;
}

float smootherStep (float t)
{
    return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f);
}

float valueNoise (float x, float y, int seed)
{
    const auto x0 = (int) std::floor (x), y0 = (int) std::floor (y);
    const auto fx = smootherStep (x - (float) x0), fy = smootherStep (y - (float) y0);
    const auto a = hash2 (x0, y0, seed), b = hash2 (x0 + 1, y0, seed);
    const auto c = hash2 (x0, y0 + 1, seed), d = hash2 (x0 + 1, y0 + 1, seed);
    return juce::jmap (fy, juce::jmap (fx, a, b), juce::jmap (fx, c, d));
}

float fractalNoise (float x, float y, int seed, int octaves = 5)
{
    float sum = 0.0f, amplitude = 0.5f, total = 0.0f;

    for (int i = 0; i < octaves; ++i)
    {
        sum += amplitude * valueNoise (x, y, seed + i * 17);
        total += amplitude;
        x = x * 2.03f + 13.1f;
        y = y * 2.03f + 7.7f;
        amplitude *= 0.5f;
    }

    return sum / total;
}

float smoothStep (float edge0, float edge1, float x)
{
    const auto t = juce::jlimit (0.0f, 1.0f, (x - edge0) / (edge1 - edge0));
    return t * t * (3.0f - 2.0f * t);
}

//==============================================================================
/** How much light a point of the window may get (0 over a knob face, 1 clear of
    every knob), so the knobs' glass caps show dark sky behind them. */
float knobShade (float x, float y)
{
    float shade = 1.0f;

    for (const auto& spot : knobSpots)
    {
        const auto r = spot.diameter * 0.5f;
        const auto distance = std::hypot (x - spot.x, y - spot.y);
        shade *= smoothStep (r * 1.05f, r * (spot.diameter > 100.0f ? 1.9f : 2.4f), distance);
    }

    return shade;
}

struct Rgb
{
    float r = 0, g = 0, b = 0;

    Rgb operator+ (Rgb o) const   { return { r + o.r, g + o.g, b + o.b }; }
    Rgb operator* (float k) const { return { r * k, g * k, b * k }; }
};

Rgb mix (Rgb a, Rgb b, float t)
{
    return a * (1.0f - t) + b * t;
}

/** The sky at one point of the scene (design units, window coordinates). */
Rgb skyAt (float x, float y)
{
    // A deep blue-black that lifts a little towards the middle.
    const auto lift = std::exp (-std::pow ((x - 480.0f) / 520.0f, 2.0f) - std::pow ((y - 290.0f) / 300.0f, 2.0f));
    Rgb colour = mix (Rgb { 0.012f, 0.016f, 0.030f }, Rgb { 0.030f, 0.036f, 0.070f }, lift);

    // The nebula: warped fractal clouds inside a soft oval around the middle,
    // leaning slightly from lower left to upper right.
    const auto dx = x - 480.0f, dy = y - 282.0f;
    const auto along = dx * 0.94f - dy * 0.34f, across = dx * 0.34f + dy * 0.94f;
    const auto oval = std::exp (-std::pow (along / 250.0f, 2.0f) - std::pow (across / 118.0f, 2.0f));

    const auto px = x / 150.0f, py = y / 150.0f;
    const auto warpX = fractalNoise (px + 3.2f, py + 1.3f, 11), warpY = fractalNoise (px - 5.1f, py + 8.4f, 23);
    const auto cloud = fractalNoise (px + 1.8f * warpX, py + 1.8f * warpY, 37, 6);
    const auto tint = fractalNoise (px * 0.6f + 9.0f, py * 0.6f - 2.0f, 51, 3);
    const auto dust = fractalNoise (px * 1.7f - 4.0f, py * 1.7f + 6.0f, 67, 5);

    const auto density = std::pow (smoothStep (0.24f, 0.66f, cloud), 1.4f) * oval;
    const auto lanes = 1.0f - 0.55f * smoothStep (0.48f, 0.72f, dust);
    const auto shade = knobShade (x, y);

    const Rgb violet { 0.36f, 0.26f, 0.78f }, blue { 0.16f, 0.34f, 0.80f }, rose { 0.62f, 0.30f, 0.66f };
    const auto hue = smoothStep (0.3f, 0.6f, tint);
    auto cloudColour = mix (mix (blue, violet, hue), rose, smoothStep (0.5f, 0.85f, cloud) * 0.75f);

    colour = colour + cloudColour * (density * lanes * shade * 1.5f);

    // A faint pale core where the glow and the glints sit.
    const auto core = std::exp (-std::pow ((x - 480.0f) / 95.0f, 2.0f) - std::pow ((y - 280.0f) / 70.0f, 2.0f));
    colour = colour + Rgb { 0.55f, 0.55f, 0.85f } * (core * density * 0.8f * shade);

    // Darken the logo's ground so the lettering reads.
    const auto logoGround = std::exp (-std::pow ((x - 480.0f) / 230.0f, 2.0f) - std::pow ((y - 88.0f) / 48.0f, 2.0f));
    return colour * (1.0f - 0.45f * logoGround);
}

struct Star
{
    float x, y, radius, brightness;
    Rgb colour;
};

std::vector<Star> makeStars()
{
    juce::Random random (19071);
    std::vector<Star> stars;

    for (int i = 0; i < 1400; ++i)
    {
        const auto x = random.nextFloat() * (float) sceneWidth;
        const auto y = sceneTop + random.nextFloat() * (float) sceneHeight;
        const auto shade = knobShade (x, y);

        if (shade < 0.2f)
            continue;

        const auto size = std::pow (random.nextFloat(), 6.0f);
        const auto brightness = (0.18f + 0.82f * std::pow (random.nextFloat(), 3.0f)) * shade;
        const auto warmth = random.nextFloat();
        const Rgb colour = warmth < 0.15f ? Rgb { 1.0f, 0.86f, 0.74f }
                         : warmth < 0.55f ? Rgb { 0.80f, 0.86f, 1.0f }
                                          : Rgb { 0.95f, 0.95f, 1.0f };
        stars.push_back ({ x, y, 0.45f + 1.1f * size, brightness, colour });
    }

    return stars;
}

/** Draws the scene at `scale` pixels per design unit. */
juce::Image drawScene (int scale)
{
    const auto width = sceneWidth * scale, height = sceneHeight * scale;
    std::vector<Rgb> pixels ((size_t) (width * height));

    for (int py = 0; py < height; ++py)
        for (int px = 0; px < width; ++px)
            pixels[(size_t) (py * width + px)] = skyAt (((float) px + 0.5f) / (float) scale,
                                                        sceneTop + ((float) py + 0.5f) / (float) scale);

    // Stars as small Gaussian dots, added in design units so both scales agree.
    for (const auto& star : makeStars())
    {
        const auto sigma = star.radius * 0.6f * (float) scale;
        const auto reach = (int) std::ceil (sigma * 3.5f);
        const auto cx = star.x * (float) scale, cy = (star.y - sceneTop) * (float) scale;
        const auto peak = star.brightness / juce::jmax (1.0f, sigma * sigma * 0.8f) * (float) (scale * scale) * 0.8f;

        for (int py = (int) cy - reach; py <= (int) cy + reach; ++py)
            for (int px = (int) cx - reach; px <= (int) cx + reach; ++px)
            {
                if (px < 0 || py < 0 || px >= width || py >= height)
                    continue;

                const auto ddx = (float) px + 0.5f - cx, ddy = (float) py + 0.5f - cy;
                const auto weight = std::exp (-(ddx * ddx + ddy * ddy) / (2.0f * sigma * sigma));
                auto& pixel = pixels[(size_t) (py * width + px)];
                pixel = pixel + star.colour * juce::jmin (1.0f, peak) * weight;
            }
    }

    juce::Image image (juce::Image::RGB, width, height, false);
    juce::Random dither (5);
    juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);

    for (int py = 0; py < height; ++py)
        for (int px = 0; px < width; ++px)
        {
            const auto& p = pixels[(size_t) (py * width + px)];
            auto channel = [&dither] (float v)
            {
                // A soft shoulder keeps bright cores from clipping flat.
                const auto mapped = 1.0f - std::exp (-v * 1.15f);
                return (juce::uint8) juce::jlimit (0, 255, (int) (mapped * 255.0f + dither.nextFloat()));
            };

            data.setPixelColour (px, py, juce::Colour (channel (p.r), channel (p.g), channel (p.b)));
        }

    return image;
}

//==============================================================================
juce::Typeface::Ptr loadTypeface (const juce::File& file)
{
    juce::MemoryBlock data;

    if (! file.loadFileAsData (data))
        return {};

    return juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize());
}

/** The outline of a line of text with extra letter spacing, its top-left at (0, 0)
    of its ink bounds. */
juce::Path textOutline (juce::Typeface::Ptr typeface, const juce::String& text, float height, float kerning)
{
    juce::Font font (typeface);
    font.setHeight (height);
    font.setExtraKerningFactor (kerning);

    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, 0.0f, 0.0f);

    juce::Path outline;
    glyphs.createPath (outline);
    const auto bounds = outline.getBounds();
    outline.applyTransform (juce::AffineTransform::translation (-bounds.getX(), -bounds.getY()));
    return outline;
}

juce::String number (float value)
{
    auto text = juce::String (value, 2);

    while (text.contains (".") && (text.endsWithChar ('0') || text.endsWithChar ('.')))
        text = text.dropLastCharacters (1);

    return text == "-0" ? juce::String ("0") : text;
}

/** SVG path data for a JUCE path. */
juce::String svgPathData (const juce::Path& path)
{
    juce::String d;
    juce::Path::Iterator it (path);

    auto point = [] (float x, float y) { return number (x) + " " + number (y) + " "; };

    while (it.next())
    {
        switch (it.elementType)
        {
            case juce::Path::Iterator::startNewSubPath: d << "M" << point (it.x1, it.y1); break;
            case juce::Path::Iterator::lineTo:          d << "L" << point (it.x1, it.y1); break;
            case juce::Path::Iterator::quadraticTo:     d << "Q" << point (it.x1, it.y1) << point (it.x2, it.y2); break;
            case juce::Path::Iterator::cubicTo:         d << "C" << point (it.x1, it.y1) << point (it.x2, it.y2) << point (it.x3, it.y3); break;
            case juce::Path::Iterator::closePath:       d << "Z "; break;
            default: break;
        }
    }

    return d.trimEnd();
}

/** A four-pointed sparkle centred at (cx, cy). */
juce::Path sparkle (float cx, float cy, float radius, float waist)
{
    juce::Path path;
    path.startNewSubPath (cx, cy - radius);
    path.quadraticTo (cx + waist, cy - waist, cx + radius, cy);
    path.quadraticTo (cx + waist, cy + waist, cx, cy + radius);
    path.quadraticTo (cx - waist, cy + waist, cx - radius, cy);
    path.quadraticTo (cx - waist, cy - waist, cx, cy - radius);
    path.closeSubPath();
    return path;
}

/** The logo as SVG text: the product mark (a halo ring around a small planet with
    a sparkle on the ring) beside the word "HALVORN", every shape a path. */
juce::String makeLogoSvg (juce::Typeface::Ptr bold)
{
    auto word = textOutline (bold, "HALVORN", 50.0f, 0.14f);
    const auto wordBounds = word.getBounds();

    constexpr float markSize = 62.0f, gap = 20.0f;
    const auto totalWidth = markSize + gap + wordBounds.getWidth();
    const auto left = ((float) logoWidth - totalWidth) * 0.5f;
    const auto middle = 54.0f; // the band above the subtitle that the window writes under the logo

    word.applyTransform (juce::AffineTransform::translation (left + markSize + gap, middle - wordBounds.getHeight() * 0.5f));

    const auto cx = left + markSize * 0.5f, cy = middle;
    juce::Path ring;
    ring.addEllipse (cx - 29.0f, cy - 29.0f, 58.0f, 58.0f);
    ring.addEllipse (cx - 24.5f, cy - 24.5f, 49.0f, 49.0f);

    juce::Path planet;
    planet.addEllipse (cx - 14.0f - 3.0f, cy - 14.0f + 3.0f, 28.0f, 28.0f);

    const auto star = sparkle (cx + 20.5f, cy - 20.5f, 12.0f, 2.2f);

    juce::String svg;
    svg << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << logoWidth << "\" height=\"" << logoHeight
        << "\" viewBox=\"0 0 " << logoWidth << " " << logoHeight << "\">\n"
        << "  <path fill=\"#8f9bff\" fill-rule=\"evenodd\" d=\"" << svgPathData (ring) << "\"/>\n"
        << "  <path fill=\"#c9ceff\" d=\"" << svgPathData (planet) << "\"/>\n"
        << "  <path fill=\"#ffffff\" d=\"" << svgPathData (star) << "\"/>\n"
        << "  <path fill=\"#f4f4f8\" d=\"" << svgPathData (word) << "\"/>\n"
        << "</svg>\n";
    return svg;
}

juce::Image renderDrawable (const juce::Drawable& drawable, int width, int height, float scale)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    drawable.draw (g, 1.0f, juce::AffineTransform::scale (scale));
    return image;
}

/** The maker's wordmark: "TESSALY" in white, widely spaced, on transparent ground.
    The window draws it 10 units high, so it is made at 40 pixels for sharp edges at
    every scale. */
juce::Image makeWordmark (juce::Typeface::Ptr bold)
{
    constexpr int height = 40;
    constexpr float margin = 3.0f;

    auto outline = textOutline (bold, "TESSALY", 48.0f, 0.32f);
    const auto inkHeight = outline.getBounds().getHeight();
    const auto fit = ((float) height - 2.0f * margin) / inkHeight;
    outline.applyTransform (juce::AffineTransform::scale (fit).translated (margin, margin));

    const auto width = (int) std::ceil (outline.getBounds().getRight() + margin);
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    g.setColour (juce::Colours::white);
    g.fillPath (outline);
    return image;
}

//==============================================================================
bool writeImage (const juce::Image& image, const juce::File& file, juce::ImageFileFormat& format)
{
    file.deleteFile();
    juce::FileOutputStream out (file);

    if (! out.openedOk() || ! format.writeImageToStream (image, out))
    {
        std::cerr << "cannot write " << file.getFullPathName() << std::endl;
        return false;
    }

    std::cout << "wrote " << file.getFileName() << " (" << image.getWidth() << " x " << image.getHeight() << ")" << std::endl;
    return true;
}

/** Writes PNG copies of the scene JPEGs, decoded again, for viewers that show PNG only. */
bool writePreviews (const juce::File& folder, const juce::File& previews)
{
    juce::PNGImageFormat png;
    bool ok = previews.createDirectory().wasOk();

    for (auto name : { "scene@1x.jpg", "scene@2x.jpg" })
    {
        const auto image = juce::ImageFileFormat::loadFrom (folder.getChildFile (name));
        ok = ok && image.isValid()
                && writeImage (image, previews.getChildFile (juce::File::createLegalFileName (name).upToLastOccurrenceOf (".", false, false) + "-preview.png"), png);
    }

    // The pictures where the window puts them, for a first look without the plug-in.
    juce::Image window (juce::Image::RGB, 960, 600, true);
    {
        juce::Graphics g (window);
        g.drawImageAt (juce::ImageFileFormat::loadFrom (folder.getChildFile ("scene@1x.jpg")), 0, 40);
        g.drawImageAt (juce::ImageFileFormat::loadFrom (folder.getChildFile ("logo@1x.png")), 276, 28);
        g.setColour (juce::Colours::black);
        g.fillRect (0, 0, 960, 40);
        g.fillRect (0, 544, 960, 56);
        const auto wordmark = juce::ImageFileFormat::loadFrom (folder.getChildFile ("tessaly-wordmark-white.png"));
        g.drawImage (wordmark, { 24.0f, 8.0f, (float) wordmark.getWidth() * 10.0f / (float) wordmark.getHeight(), 10.0f });
        g.setColour (juce::Colours::white.withAlpha (0.25f));

        for (const auto& spot : knobSpots)
            g.drawEllipse (juce::Rectangle<float> (spot.diameter, spot.diameter).withCentre ({ spot.x, spot.y }), 1.0f);
    }

    return ok && writeImage (window, previews.getChildFile ("window-preview.png"), png);
}

int run (const juce::File& folder, const juce::File& previews)
{
    const auto bold = loadTypeface (folder.getChildFile ("DMSans-Bold.ttf"));

    if (bold == nullptr)
    {
        std::cerr << "cannot read the typeface " << folder.getChildFile ("DMSans-Bold.ttf").getFullPathName() << std::endl;
        return 1;
    }

    juce::PNGImageFormat png;
    juce::JPEGImageFormat jpeg;
    jpeg.setQuality (0.9f);

    bool ok = writeImage (drawScene (1), folder.getChildFile ("scene@1x.jpg"), jpeg)
           && writeImage (drawScene (2), folder.getChildFile ("scene@2x.jpg"), jpeg);

    const auto svg = makeLogoSvg (bold);
    const auto svgFile = folder.getChildFile ("logo.svg");
    ok = ok && svgFile.replaceWithText (svg, false, false, "\n");

    // The PNGs come from the SVG as the window will read it, so the two always agree.
    const auto drawable = juce::Drawable::createFromImageData (svg.toRawUTF8(), svg.getNumBytesAsUTF8());

    if (drawable == nullptr)
    {
        std::cerr << "the logo SVG does not parse" << std::endl;
        return 1;
    }

    ok = ok && writeImage (renderDrawable (*drawable, logoWidth, logoHeight, 1.0f), folder.getChildFile ("logo@1x.png"), png)
            && writeImage (renderDrawable (*drawable, logoWidth * 2, logoHeight * 2, 2.0f), folder.getChildFile ("logo@2x.png"), png)
            && writeImage (makeWordmark (bold), folder.getChildFile ("tessaly-wordmark-white.png"), png);

    if (ok && previews != juce::File())
        ok = writePreviews (folder, previews);

    return ok ? 0 : 1;
}
} // namespace

int main (int argc, char* argv[])
{
    if (argc != 2 && argc != 3)
    {
        std::cerr << "usage: halvorn-window-pictures FOLDER [PREVIEW-FOLDER]\n"
                     "  FOLDER is normally resources/window; PNG copies of the scene go to PREVIEW-FOLDER" << std::endl;
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (juce::CharPointer_UTF8 (argv[1]));

    if (! folder.isDirectory())
    {
        std::cerr << "no such folder: " << folder.getFullPathName() << std::endl;
        return 2;
    }

    const auto previews = argc == 3 ? juce::File::getCurrentWorkingDirectory().getChildFile (juce::CharPointer_UTF8 (argv[2]))
                                    : juce::File();
    return run (folder, previews);
}
