/*
 * Draws small icons from coordinates on a grid 18 units wide, with the origin at the icon's centre
 * and y pointing down. A frame object turns grid points into real ones and appends lines and arcs
 * to a path, which the switch then strokes or fills. Line widths scale with the same unit, so an
 * icon keeps its proportions at any size. The context is left set to the icon's colour, even for
 * an id that draws nothing.
 */
#include "kit/KeyIcons.h"

namespace vantel
{
namespace
{
    /** Points in units of u around a centre, as the icon table gives them. */
    struct IconFrame
    {
        juce::Point<float> centre;
        float u;

        // In a 16 by 16 area at the origin, u is about 0.89, so (-7, 5) lands near (1.78, 12.44).
        juce::Point<float> at (float x, float y) const { return { centre.x + x * u, centre.y + y * u }; }

        // Each call starts a sub-path of its own and leaves it open, so several shapes can share
        // one path and one stroke.
        void polyline (juce::Path& path, std::initializer_list<juce::Point<float>> points) const
        {
            auto first = true;

            for (auto p : points)
            {
                const auto q = at (p.x, p.y);

                if (first)
                    path.startNewSubPath (q);
                else
                    path.lineTo (q);

                first = false;
            }
        }

        // Angles are in radians, clockwise from twelve o'clock.
        void arc (juce::Path& path, float x, float y, float radius, float from, float to) const
        {
            const auto c = at (x, y);
            path.addCentredArc (c.x, c.y, radius * u, radius * u, 0.0f, from, to, true);
        }

        juce::Rectangle<float> circle (float x, float y, float diameter) const
        {
            return juce::Rectangle<float> (diameter * u, diameter * u).withCentre (at (x, y));
        }
    };
} // namespace

void paintKeyIcon (juce::Graphics& g, int iconId, juce::Rectangle<float> r, juce::Colour colour)
{
    const auto pi = juce::MathConstants<float>::pi;
    const IconFrame f { r.getCentre(), juce::jmin (r.getWidth(), r.getHeight()) / 18.0f };
    const juce::PathStrokeType stroke (1.6f * f.u, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

    g.setColour (colour);

    switch (iconId)
    {
        case 1: // menu
        {
            juce::Path path;
            for (auto k : { -5.0f, 0.0f, 5.0f })
                f.polyline (path, { { -7.0f, k }, { 7.0f, k } });
            g.strokePath (path, stroke);
            break;
        }

        case 2: // save
        {
            juce::Path path;
            f.polyline (path, { { -7.0f, -7.0f }, { 4.0f, -7.0f }, { 7.0f, -4.0f }, { 7.0f, 7.0f }, { -7.0f, 7.0f } });
            // Has to come before the next polyline, since it closes whichever sub-path is current;
            // the two inner shapes stay open.
            path.closeSubPath();
            f.polyline (path, { { -4.0f, -7.0f }, { -4.0f, -3.0f }, { 3.0f, -3.0f }, { 3.0f, -7.0f } });
            f.polyline (path, { { -4.0f, 7.0f }, { -4.0f, 2.0f }, { 4.0f, 2.0f }, { 4.0f, 7.0f } });
            g.strokePath (path, stroke);
            break;
        }

        case 3: // previous preset
        case 4: // next preset
        {
            // The factor flips x: the chevron's tip is at -3 for id 3 and at +3 for id 4.
            const auto m = iconId == 3 ? 1.0f : -1.0f;
            juce::Path path;
            f.polyline (path, { { 2.5f * m, -6.0f }, { -3.0f * m, 0.0f }, { 2.5f * m, 6.0f } });
            g.strokePath (path, stroke);
            break;
        }

        case 5: // undo
        case 6: // redo, its mirror
        {
            const auto m = iconId == 5 ? 1.0f : -1.0f;
            juce::Path arc;
            // Since angles count from the top, negating both mirrors the arc left to right. For
            // undo it runs clockwise over the top from about -112 to 153 degrees.
            f.arc (arc, 0.0f, 0.5f, 6.5f, -0.62f * pi * m, 0.85f * pi * m);
            g.strokePath (arc, stroke);

            juce::Path hook;
            f.polyline (hook, { { -6.0f * m, -7.6f }, { -6.0f * m, -3.6f }, { -2.0f * m, -3.0f } });
            g.strokePath (hook, stroke);
            break;
        }

        case 7: // settings
        {
            for (int k = 0; k < 8; ++k)
            {
                juce::Path tooth;
                tooth.addRoundedRectangle (f.centre.x - 1.6f * f.u, f.centre.y - 8.2f * f.u, 3.2f * f.u, 3.4f * f.u, 0.8f * f.u);
                // Each tooth is built at the top and turned about the icon's centre in steps of 45
                // degrees. Its inner end, 4.8 units out, is hidden by the outer ring, whose stroke
                // covers 4.7 to 6.3.
                tooth.applyTransform (juce::AffineTransform::rotation ((float) k * pi / 4.0f, f.centre.x, f.centre.y));
                g.fillPath (tooth);
            }

            juce::Path rings;
            rings.addEllipse (f.circle (0.0f, 0.0f, 11.0f));
            rings.addEllipse (f.circle (0.0f, 0.0f, 4.4f));
            g.strokePath (rings, stroke);
            break;
        }

        case 8: // help
        {
            juce::Path ring;
            ring.addEllipse (f.circle (0.0f, 0.0f, 16.0f));
            g.strokePath (ring, stroke);

            juce::Path question;
            f.arc (question, 0.0f, -2.0f, 2.8f, -pi / 2.0f, 3.0f * pi / 4.0f);
            // Continues from the arc's end at the lower right, near (2, 0), to form the stem of
            // the question mark.
            question.lineTo (f.at (0.0f, 2.0f));
            g.strokePath (question, stroke);

            g.fillEllipse (f.circle (0.0f, 5.0f, 2.2f));
            break;
        }

        case 9: // power
        {
            juce::Path path;
            // Leaves a gap of about 79 degrees at the top, where the upright bar passes through.
            f.arc (path, 0.0f, 0.8f, 6.5f, 0.22f * pi, 1.78f * pi);
            f.polyline (path, { { 0.0f, -7.5f }, { 0.0f, -0.5f } });
            g.strokePath (path, juce::PathStrokeType (1.9f * f.u, juce::PathStrokeType::curved,
                                                      juce::PathStrokeType::rounded));
            break;
        }

        default:
            break;
    }
}
} // namespace vantel
