// The two rotary knobs, checked on their rendered pixels.

#include "WidgetTestSupport.h"
#include "widgets/RotaryKnobQw.h"
#include "widgets/RotaryKnobSmall.h"

using namespace widgettest;

namespace
{
// The large knob of the window: 68 x 80, arc radius 31.5 about (34, 34), body radius 22.5.
constexpr float arcRadius = 31.5f;
const juce::Point<float> centre68 (34.0f, 34.0f);

juce::Image renderQw (double value, bool hovered = false, int w = 68, int h = 80)
{
    RotaryKnobQw knob;
    knob.setSize (w, h);
    knob.setValue (value, juce::dontSendNotification);
    knob.hovered = hovered;
    return render (knob);
}

/** Counts arc samples (5-degree steps across the 270-degree sweep) that are orange and that are grey. */
struct ArcCount { int orange = 0, grey = 0, samples = 0; };
ArcCount sampleArc (const juce::Image& image, float fromDeg, float toDeg)
{
    ArcCount n;
    for (float d = fromDeg; d <= toDeg + 0.01f; d += 5.0f)
    {
        const auto p = at (centre68, arcRadius, d);
        const auto c = image.getPixelAt (p.x, p.y);
        ++n.samples;
        n.orange += isOrange (c) ? 1 : 0;
        n.grey += isTrackGrey (c) ? 1 : 0;
    }
    return n;
}
} // namespace

TEST (RotaryKnobQw, ValueArcCoversTheSweepInProportionToTheValue)
{
    struct Case { double value; float orangeUpToDeg; };   // the arc runs clockwise from -135 degrees
    const Case cases[] = { { 0.0, -135.0f }, { 0.25, -67.5f }, { 0.5, 0.0f }, { 0.75, 67.5f }, { 1.0, 135.0f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("value ") + juce::String (c.value));
        const auto image = renderQw (c.value);
        // Stay 4 degrees clear of the boundary, where the two strokes meet.
        if (c.orangeUpToDeg > -130.0f)
        {
            const auto lit = sampleArc (image, -130.0f, c.orangeUpToDeg - 4.0f);
            EXPECT_EQ (lit.orange, lit.samples) << "orange part";
        }
        if (c.orangeUpToDeg < 130.0f)
        {
            const auto unlit = sampleArc (image, c.orangeUpToDeg + 4.0f, 130.0f);
            EXPECT_EQ (unlit.grey, unlit.samples) << "grey part";
            EXPECT_EQ (unlit.orange, 0) << "grey part";
        }
    }
}

TEST (RotaryKnobQw, ArcIsEmptyAtMinimumAndFullAtMaximum)
{
    // Whole-image counts: at the minimum there is no orange at all, at the maximum no grey track.
    EXPECT_EQ (countPixels (renderQw (0.0), isOrange), 0);
    EXPECT_EQ (countPixels (renderQw (1.0), isTrackGrey), 0);
    EXPECT_GT (countPixels (renderQw (1.0), isOrange), 300);
    EXPECT_GT (countPixels (renderQw (0.0), isTrackGrey), 300);
}

TEST (RotaryKnobQw, PointerStraightUpAtHalfAndInsetFromTheArcEnds)
{
    const auto body = juce::Colour (0xFFA09D93);
    auto isBody = [&] (juce::Colour c) { return difference (c, body) < 40; };

    const auto half = renderQw (0.5);
    for (float r : { 14.0f, 18.0f, 22.0f })
        EXPECT_TRUE (isBody (pixel (half, 33, (int) (34.0f - r)))) << "above the centre at r = " << r;
    EXPECT_TRUE (isTransparent (pixel (half, 34 - 18, 33))) << "nothing towards nine o'clock";
    EXPECT_TRUE (isTransparent (pixel (half, 34 + 18, 33))) << "nothing towards three o'clock";

    // At the ends the pointer sits at 225 + 1.8 and 135 - 1.8 degrees.
    struct Case { double value; float degrees; };
    for (const auto& c : { Case { 0.0, 226.8f }, Case { 1.0, 133.2f } })
    {
        SCOPED_TRACE (juce::String ("value ") + juce::String (c.value));
        const auto image = renderQw (c.value);
        const auto p = at (centre68, 17.0f, c.degrees);
        EXPECT_TRUE (isBody (pixel (image, p.x, p.y)));
        const auto opposite = at (centre68, 17.0f, c.degrees + 180.0f);
        EXPECT_TRUE (isTransparent (pixel (image, opposite.x, opposite.y)));
    }
}

TEST (RotaryKnobs, DrawOnlyInTheSquareAtTheTop)
{
    {
        const auto image = renderQw (1.0, false, 68, 80);
        EXPECT_TRUE (rowsEmpty (image, 68, 80)) << "the 12 rows under a 68 x 80 knob stay empty";
        EXPECT_FALSE (rowsEmpty (image, 0, 3)) << "the arc reaches up to the component's top";
    }
    {
        RotaryKnobSmall knob;
        knob.setSize (48, 120);
        knob.setValue (0.3, juce::dontSendNotification);
        const auto image = render (knob);
        EXPECT_TRUE (rowsEmpty (image, 48, 120));
        EXPECT_FALSE (rowsEmpty (image, 0, 3));
        EXPECT_FALSE (rowsEmpty (image, 45, 48));
    }
}

TEST (RotaryKnobs, HoverBrightensEveryColour)
{
    const auto normal = renderQw (0.5, false), bright = renderQw (0.5, true);
    const auto arcLit = at (centre68, arcRadius, -90.0f), arcUnlit = at (centre68, arcRadius, 90.0f);
    EXPECT_LT (difference (pixel (bright, arcLit.x, arcLit.y), juce::Colour (0xFFDA8058)), 12);
    EXPECT_LT (difference (pixel (normal, arcLit.x, arcLit.y), juce::Colour (0xFFD05A27)), 12);
    EXPECT_GT (pixel (bright, arcUnlit.x, arcUnlit.y).getRed(), pixel (normal, arcUnlit.x, arcUnlit.y).getRed());
    const auto bodyTop = juce::Point<int> (33, 34 - 22);   // on the body ring at twelve o'clock
    EXPECT_GT (pixel (bright, bodyTop.x, bodyTop.y).getBrightness(), pixel (normal, bodyTop.x, bodyTop.y).getBrightness());

    // Enter and exit drive the flag the drawing reads.
    RotaryKnobQw knob;
    knob.setSize (68, 80);
    const auto source = juce::Desktop::getInstance().getMainMouseSource();
    const juce::MouseEvent e (source, {}, {}, 0, 0, 0, 0, 0, &knob, &knob, juce::Time(), {}, juce::Time(), 1, false);
    knob.mouseEnter (e);
    EXPECT_TRUE (knob.hovered);
    knob.mouseExit (e);
    EXPECT_FALSE (knob.hovered);
}

TEST (RotaryKnobSmall, OrangePointerAndRingNoArc)
{
    RotaryKnobSmall knob;
    knob.setSize (48, 48);
    knob.setValue (0.5, juce::dontSendNotification);
    const auto image = render (knob);
    // Pointer straight up from the ring (radius 21.5) inwards by about 11 pixels.
    EXPECT_TRUE (isOrange (pixel (image, 23, 24 - 16)));
    EXPECT_TRUE (isTransparent (pixel (image, 24 - 14, 23)));
    // The ring itself, at nine o'clock, in the body colour; no value arc anywhere else.
    EXPECT_LT (difference (pixel (image, 2, 23), juce::Colour (0xFFA09D93)), 60);
    EXPECT_EQ (countPixels (image, isTrackGrey), 0);

    // The small knob keeps its centre at w / 2 exactly: at 49 pixels the ring is symmetric about 24.5.
    knob.setSize (49, 49);
    const auto odd = render (knob);
    for (int y : { 10, 24, 38 })
        for (int x = 0; x < 24; ++x)
            EXPECT_NEAR (odd.getPixelAt (x, y).getAlpha(), odd.getPixelAt (48 - x, y).getAlpha(), 3) << x << ", " << y;
}

TEST (RotaryKnobQw, OddWidthKeepsTheRadiusOfTheEvenWidth)
{
    // R uses w / 2 truncated: a 69-pixel knob has the 68-pixel knob's arc radius (31.5), centred
    // half a pixel further right. Measured as the distance between the centroids of the arc's
    // stroke at nine and at three o'clock on the middle row.
    auto diameter = [] (int w) {
        const auto im = renderQw (1.0, false, w, w);
        const int y = w / 2;
        auto centroid = [&] (int x0, int x1) {
            double sum = 0, weight = 0;
            for (int x = x0; x < x1; ++x)
            {
                const double a = im.getPixelAt (x, y).getAlpha();
                sum += a * (x + 0.5);
                weight += a;
            }
            return sum / weight;
        };
        return centroid (w - 9, w) - centroid (0, 9);
    };
    EXPECT_NEAR (diameter (68), 63.0, 0.2);
    EXPECT_NEAR (diameter (69), 63.0, 0.2);
}
