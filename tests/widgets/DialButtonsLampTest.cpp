// Mode dial, arrow and link buttons, lamp and rounded panel.

#include "BinaryData.h"
#include "WidgetTestSupport.h"
#include "widgets/CustomLookAndFeel.h"
#include "widgets/LabelButton.h"
#include "widgets/LightIndicator.h"
#include "widgets/ModeDial.h"
#include "widgets/RoundedPanel.h"
#include "widgets/TriangleButton.h"

using namespace widgettest;

// The table sits on both sides of the step edges: 0.1666 stays at position 0 while 0.1667 reaches
// 1, and exactly 0.5 belongs to position 2 while 0.50009 is already 3. The rotation in radians is
// 2.5 - 0.6 k, so position 5 gives 2.5 - 3.0 = -0.5.
TEST (ModeDial, PositionsFollowTheModeParameterQuantisation)
{
    struct Case { double value; int position; float rotation; };
    const Case cases[] = {
        { 0.0, 0, 2.5f }, { 0.1666, 0, 2.5f }, { 0.1667, 1, 1.9f }, { 0.5, 2, 1.3f }, { 0.50009, 3, 0.7f },
        { 0.8335, 5, -0.5f }, { 1.0, 5, -0.5f },
        // outside the range and undefined: drawn at the nearer end, NaN at the first position
        { -3.0, 0, 2.5f }, { 7.0, 5, -0.5f }, { std::nan (""), 0, 2.5f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("value ") + juce::String (c.value, 5));
        const int k = ModeDial::positionFor (c.value);
        EXPECT_EQ (k, c.position);
        EXPECT_FLOAT_EQ (ModeDial::rotationFor (k), c.rotation);
    }
}

namespace
{
/** Angle (degrees clockwise from twelve) of the white indicator stripe in a rendered dial. */
float indicatorAngle (const juce::Image& im)
{
    double sx = 0, sy = 0, n = 0;
    for (int y = 0; y < im.getHeight(); ++y)
        for (int x = 0; x < im.getWidth(); ++x)
        {
            const auto c = im.getPixelAt (x, y);
            const float dx = (float) x + 0.5f - 62.0f, dy = (float) y + 0.5f - 62.0f;
            // Near-full alpha drops the soft edge pixels, whose colour is a blend.
            if (c.getAlpha() > 250 && c.getBrightness() > 0.8f && dx * dx + dy * dy < 45.0f * 45.0f)
            {
                sx += dx;
                sy += dy;
                n += 1;
            }
        }
    // Without a matching pixel the mean would be 0 / 0. -1000 is far from any real angle, so a
    // dial that draws no stripe fails the comparison.
    if (n == 0)
        return -1000.0f;
    // Image y grows downwards, so -sy is "up"; passing x first makes the angle start at twelve and
    // run clockwise. A mean offset of (10, 0) gives atan2 (10, 0) = 90 degrees. Results left of
    // twelve come out negative and are wrapped below, so -2.8 becomes 357.2.
    float deg = (float) (std::atan2 (sx / n, -sy / n) * 180.0 / juce::MathConstants<double>::pi);
    return deg < 0 ? deg + 360.0f : deg;
}
} // namespace

TEST (ModeDial, CapTurnsAnticlockwiseInSteps)
{
    // The stripe is at 214 degrees in the image; each position adds 2.5 - 0.6 k radians.
    struct Case { double value; float expectedDegrees; };
    // For value 0, 2.5 radians is 143.2 degrees, and 214 + 143.2 = 357.2. For 0.6 the position is
    // 3, so 0.7 radians or 40.1 degrees gives 254.1.
    const Case cases[] = { { 0.0, 357.2f }, { 0.1667, 322.9f }, { 0.6, 254.1f }, { 1.0, 185.4f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("value ") + juce::String (c.value));
        ModeDial dial;
        // indicatorAngle measures from a fixed pixel position, so this size and its pivot have to
        // change together.
        dial.setSize (141, 141);
        dial.setValue (c.value, juce::dontSendNotification);
        // The comparison is on plain numbers and does not wrap at 360. The largest accepted angle
        // is 357.2 + 2.5 = 359.7, still below the wrap, and the tolerance is far smaller than one
        // step of 34.4 degrees.
        EXPECT_NEAR (indicatorAngle (render (dial)), c.expectedDegrees, 2.5f);
    }
}

TEST (ModeDial, DragSensitivityIs200)
{
    ModeDial dial;
    EXPECT_EQ (dial.getMouseDragSensitivity(), 200);
    EXPECT_EQ (dial.getSliderStyle(), juce::Slider::RotaryVerticalDrag);
}

// A unipolar lamp runs from dark at 0 to lit at 1, a bipolar one from dark at -1 through half at 0
// to lit at 1. Levels beyond the ends, infinities included, take the end colour, and NaN is dark
// in both modes. The colour is checked twice: as computed, and as painted at the lamp's centre.
TEST (LightIndicator, LevelsInBothModes)
{
    const juce::Colour dark (0xFF370808), lit (0xFFDA2F2F), half = lit.interpolatedWith (dark, 0.5f);
    struct Case { float level; bool bipolar; juce::Colour expected; };
    const Case cases[] = {
        { 0.0f, false, dark }, { 0.5f, false, half }, { 1.0f, false, lit }, { -0.5f, false, dark }, { 1.5f, false, lit },
        { -1.0f, true, dark }, { 0.0f, true, half }, { 1.0f, true, lit }, { -4.0f, true, dark }, { 4.0f, true, lit },
        { std::nanf (""), false, dark }, { std::nanf (""), true, dark },
        { std::numeric_limits<float>::infinity(), false, lit }, { -std::numeric_limits<float>::infinity(), true, dark },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("level ") + juce::String (c.level) + (c.bipolar ? " bipolar" : ""));
        EXPECT_EQ (LightIndicator::lampColourFor (c.level, c.bipolar), c.expected);

        LightIndicator lamp;
        lamp.setSize (24, 24);
        lamp.level = c.level;
        lamp.bipolar = c.bipolar;
        const auto im = render (lamp);
        EXPECT_LE (difference (pixel (im, 12, 12), c.expected), 2) << "centre of the lamp";
    }
}

TEST (LightIndicator, ShowLevelRedrawsOnlyWhenTheColourChanges)
{
    // The editor feeds the lamps 60 times a second; a level that draws the same colour as before
    // (a dark lamp, a tiny LFO wobble) must not cost a repaint.
    struct Step { float level; bool repaints; };
    // The steps share one lamp, so their order matters: each result depends on the colour left by
    // the step before. 7.0 follows 1.0 and is lit already, while NaN follows 0.5 and so goes from
    // half to dark; the final 0.0 is then no change. 0.0001 is too little to move an 8-bit
    // channel: red spans 163 values, so it shifts by about 0.016.
    const Step unipolar[] = { { 0.0f, false }, { -1.0f, false }, { 0.0001f, false }, { 1.0f, true }, { 1.0f, false },
                              { 7.0f, false }, { 0.5f, true }, { std::nanf (""), true }, { 0.0f, false } };
    LightIndicator lamp;
    for (const auto& s : unipolar)
    {
        SCOPED_TRACE (juce::String ("level ") + juce::String (s.level));
        EXPECT_EQ (lamp.showLevel (s.level), s.repaints);
        // The level is stored even when no repaint is due. NaN never equals itself, hence the
        // separate check.
        EXPECT_TRUE (lamp.level == s.level || (std::isnan (s.level) && std::isnan (lamp.level)));
    }

    LightIndicator lfo;
    // The mode is set before the first showLevel, because the same level has a different colour in
    // each mode.
    lfo.bipolar = true;
    EXPECT_FALSE (lfo.showLevel (0.0f)) << "0 is half lit on a bipolar lamp, as it already is";
    EXPECT_TRUE (lfo.showLevel (-1.0f));
    EXPECT_FALSE (lfo.showLevel (-2.0f)) << "as dark as -1";
    EXPECT_TRUE (lfo.showLevel (0.0f));
}

TEST (LightIndicator, OpaqueOverItsBackdropWithADarkRing)
{
    const auto tile = juce::ImageCache::getFromMemory (BinaryData::Background_png, BinaryData::Background_pngSize);
    for (int size : { 24, 30 })
    {
        SCOPED_TRACE (size);
        LightIndicator lamp;
        lamp.setSize (size, size);
        lamp.level = 1.0f;
        // JUCE may skip painting what lies behind an opaque component, so a pixel left unpainted
        // here would show garbage in the editor. That is why the loop below demands full alpha
        // everywhere.
        EXPECT_TRUE (lamp.isOpaque());
        const auto im = render (lamp);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                ASSERT_EQ (im.getPixelAt (x, y).getAlpha(), 255) << x << ", " << y;
        EXPECT_EQ (pixel (im, 0, 0), tile.getPixelAt (0, 0));
        // The backdrop repeats every 24 pixels: at size 30 the last column, 29, shows tile column
        // 5, and at size 24 it is column 23.
        EXPECT_EQ (pixel (im, size - 1, 0), tile.getPixelAt ((size - 1) % 24, 0));
        // the ring at radius (size - 6) / 2 from the centre
        EXPECT_LE (difference (pixel (im, size / 2, 3), juce::Colour (0xFF151515)), 6);
    }
}

TEST (TriangleButton, ApexOnAWholeRowAtOddHeights)
{
    // The apex is at height / 2 rounded down: 21 gives 10 and not 10.5, and 7 gives 3.
    struct Case { int height; float apexRow; };
    for (const auto& c : { Case { 21, 10.0f }, Case { 20, 10.0f }, Case { 7, 3.0f } })
        for (bool left : { false, true })
        {
            SCOPED_TRACE (juce::String ("height ") + juce::String (c.height) + (left ? " left" : " right"));
            TriangleButton b;
            b.pointsLeft = left;
            b.setSize (18, c.height);
            const auto im = render (b);
            // Coverage-weighted centre of the column at the tip.
            const int x = left ? 0 : 17;
            double sum = 0, weight = 0;
            for (int y = 0; y < c.height; ++y)
            {
                const double a = im.getPixelAt (x, y).getAlpha();
                // Rows count by their centres. An apex on the line y = 10 covers rows 9 and 10
                // equally, and the mean of 9.5 and 10.5 is 10.
                sum += a * (y + 0.5);
                weight += a;
            }
            ASSERT_GT (weight, 0.0);
            EXPECT_NEAR (sum / weight, c.apexRow, 0.15);
        }
}

TEST (TriangleButton, HalfWhiteNormallyAndBrighterWhenHovered)
{
    CustomLookAndFeel lnf;
    TriangleButton b;
    b.setLookAndFeel (&lnf);
    b.setSize (18, 20);
    // (read back from premultiplied pixels, so white comes back a shade under 255)
    EXPECT_LE (difference (pixel (render (b), 4, 10), juce::Colour (0x80FFFFFF)), 8);
    b.setState (juce::Button::buttonOver);
    EXPECT_LE (difference (pixel (render (b), 4, 10), juce::Colour (0xB2FFFFFF)), 8);
    b.setState (juce::Button::buttonDown);
    EXPECT_LE (difference (pixel (render (b), 4, 10), juce::Colour (0xB2FFFFFF)), 8) << "pressed looks like hovered, nothing more";
    // Detaches the button from the local look and feel before that object is destroyed.
    b.setLookAndFeel (nullptr);
}

TEST (LabelButton, HoverBrightensTheTextAndLongTextStaysInside)
{
    LabelButton b;
    b.setColour (juce::Label::textColourId, juce::Colours::white);
    b.setButtonText ("quillon");
    b.setSize (200, 24);
    // Glyph edges are antialiased and fainter, so the highest alpha in the image is the opacity of
    // the text itself.
    auto maxAlpha = [] (const juce::Image& im) {
        int m = 0;
        for (int y = 0; y < im.getHeight(); ++y)
            for (int x = 0; x < im.getWidth(); ++x)
                m = juce::jmax (m, (int) im.getPixelAt (x, y).getAlpha());
        return m;
    };
    EXPECT_NEAR (maxAlpha (render (b)), 0xB2, 2);
    b.hovered = true;
    EXPECT_NEAR (maxAlpha (render (b)), 0xE6, 2);

    // Too long for the button: shortened with an ellipsis, so the text's ink ends before the right edge.
    b.setButtonText ("https://a-very-long-address.example.com/with/a/path");
    b.setSize (120, 24);
    const auto im = render (b);
    // Proves that something was drawn; otherwise a blank button would pass the edge check below.
    EXPECT_GT (maxAlpha (im), 0);
    bool inkAtRightEdge = false;
    for (int y = 0; y < 24; ++y)
        inkAtRightEdge |= im.getPixelAt (119, y).getAlpha() > 0;
    EXPECT_FALSE (inkAtRightEdge);
}

TEST (RoundedPanel, FillAndOutline)
{
    // With no outline the edge pixel shows the fill. An outline of 1.5 is wide enough to cover the
    // outermost pixel, so that shows the outline colour.
    struct Case { double thickness; juce::Colour edgePixel; };
    for (const auto& c : { Case { 0.0, juce::Colour (0xFF252322) }, Case { 1.5, juce::Colour (0xFFD05A27) } })
    {
        SCOPED_TRACE (c.thickness);
        RoundedPanel panel;
        panel.outlineThickness = c.thickness;
        panel.setSize (200, 100);
        const auto im = render (panel);
        EXPECT_EQ (pixel (im, 100, 50), juce::Colour (0xFF252322));
        EXPECT_LE (difference (pixel (im, 0, 50), c.edgePixel), 4) << "left edge, middle";
        EXPECT_TRUE (isTransparent (pixel (im, 0, 0))) << "rounded corner";
    }
}
