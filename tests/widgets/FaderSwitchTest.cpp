// The fader and the bitmap switches, checked on their rendered pixels.

#include "BinaryData.h"
#include "WidgetTestSupport.h"
#include "widgets/SliderTarnwick.h"
#include "widgets/ToggleBitmapSwitch.h"

using namespace widgettest;

namespace
{
const juce::Colour trackDark (0xFF101010);
bool isTrackDark (juce::Colour c) { return difference (c, trackDark) <= 4; }
bool isCapStripe (juce::Colour c) { return c.getAlpha() == 255 && c.getRed() > 200 && c.getGreen() > 200 && c.getBlue() > 200; }

juce::Image renderFader (double value, int height = 289, bool hovered = false)
{
    SliderTarnwick fader;
    fader.setSize (80, height);
    fader.setValue (value, juce::dontSendNotification);
    fader.hovered = hovered;
    return render (fader);
}

/** Rows of column 33 (the track's centre) between y0 and y1 for which the predicate holds. */
int rowsWhere (const juce::Image& im, int y0, int y1, bool (*predicate) (juce::Colour))
{
    int n = 0;
    for (int y = y0; y < y1; ++y)
        n += predicate (im.getPixelAt (33, y)) ? 1 : 0;
    return n;
}
} // namespace

TEST (SliderTarnwick, TrackAndBarFollowTheValueAndTheCapSitsOnIt)
{
    // For the window's 289-pixel faders: value boundary y = (1 - p) 241 + 20, cap top t = 241 y / 257 - 6,
    // so the cap's light stripe is on rows t + 15 and t + 16.
    struct Case { double value; int boundaryY; int capTop; };
    const Case cases[] = { { 1.0, 20, 12 }, { 0.5, 140, 125 }, { 0.0, 261, 238 }, { 0.25, 200, 182 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("value ") + juce::String (c.value));
        const auto im = renderFader (c.value);
        const int capBottom = c.capTop + 37;   // rim rows 2..30 of the image, then its shadow
        for (int y = 21; y < 260; ++y)
        {
            if (y >= c.capTop && y < capBottom)
                continue;
            const auto px = im.getPixelAt (33, y);
            if (y < c.boundaryY - 1)
            {
                EXPECT_TRUE (isTrackDark (px)) << "row " << y << " above the value should be dark track";
            }
            else if (y > c.boundaryY + 1)
            {
                EXPECT_TRUE (isOrange (px)) << "row " << y << " below the value should be orange";
            }
        }
        EXPECT_TRUE (isCapStripe (pixel (im, 33, c.capTop + 15)));
        EXPECT_TRUE (isCapStripe (pixel (im, 33, c.capTop + 16)));
        EXPECT_FALSE (isCapStripe (pixel (im, 33, c.capTop + 13)));
        EXPECT_FALSE (isCapStripe (pixel (im, 33, c.capTop + 18)));
    }
    // Ends: no dark track above the maximum (the cap has dark ridges of its own, so look only
    // beside it), no orange anywhere at the minimum.
    const auto top = renderFader (1.0);
    EXPECT_EQ (rowsWhere (top, 45, 289, isTrackDark), 0);
    EXPECT_EQ (countPixels (renderFader (0.0), isOrange), 0);
}

TEST (SliderTarnwick, TrackIsCentredOnX33AndSixWide)
{
    const auto im = renderFader (0.0);
    const int y = 100;
    EXPECT_TRUE (isTrackDark (pixel (im, 30, y)));
    EXPECT_TRUE (isTrackDark (pixel (im, 35, y)));
    EXPECT_TRUE (isTransparent (pixel (im, 29, y)));
    EXPECT_TRUE (isTransparent (pixel (im, 36, y)));
}

TEST (SliderTarnwick, NoTravelDrawsOnlyTheCapAtTheTop)
{
    // At 48 pixels and below the travel is zero or negative; at 32 the cap formula's divisor
    // (travel + 16) is zero. None of these may draw a track or divide by zero.
    for (int h : { 48, 40, 32, 31, 20, 12 })
        for (double v : { 0.0, 0.5, 1.0 })
        {
            SCOPED_TRACE (juce::String ("height ") + juce::String (h) + " value " + juce::String (v));
            const auto im = renderFader (v, h);
            juce::Image capOnly (juce::Image::ARGB, 80, h, true);
            {
                juce::Graphics g (capOnly);
                g.drawImageAt (juce::ImageCache::getFromMemory (BinaryData::Fader_png, BinaryData::Fader_pngSize), 0, -6);
            }
            EXPECT_TRUE (sameImage (im, capOnly)) << "only the cap, drawn at its top position -6";
        }
}

TEST (SliderTarnwick, HoverBrightensTrackAndBarButNotTheCap)
{
    const auto normal = renderFader (0.5), bright = renderFader (0.5, 289, true);
    EXPECT_LT (difference (pixel (bright, 33, 60), juce::Colour (0xFF1B1B1B)), 4);
    EXPECT_LT (difference (pixel (bright, 33, 220), juce::Colour (0xFFD7754B)), 4);
    for (int y = 125; y < 170; ++y)
        for (int x = 0; x < 80; ++x)
            if (x < 30 || x > 36)
            {
                ASSERT_EQ (normal.getPixelAt (x, y), bright.getPixelAt (x, y)) << "cap pixel " << x << ", " << y;
            }
}

TEST (ToggleBitmapSwitch, FrameChosenByToggleStateOnly)
{
    struct Case { bool vertical; int w, h; };
    for (const auto& c : { Case { false, 84, 50 }, Case { true, 50, 60 } })
    {
        SCOPED_TRACE (c.vertical ? "vertical" : "horizontal");
        const auto sheet = c.vertical
            ? juce::ImageCache::getFromMemory (BinaryData::SlideSwitchVertical_png, BinaryData::SlideSwitchVertical_pngSize)
            : juce::ImageCache::getFromMemory (BinaryData::SlideSwitch_png, BinaryData::SlideSwitch_pngSize);
        const int fw = sheet.getWidth(), fh = sheet.getHeight() / 2;

        for (bool on : { false, true })
            for (auto state : { juce::Button::buttonNormal, juce::Button::buttonOver, juce::Button::buttonDown })
            {
                ToggleBitmapSwitch sw;
                sw.vertical = c.vertical;
                sw.setSize (c.w, c.h);
                sw.setToggleState (on, juce::dontSendNotification);
                sw.setState (state);
                const auto im = render (sw);
                for (int y = 0; y < c.h; ++y)
                    for (int x = 0; x < c.w; ++x)
                    {
                        const auto expected = (x < fw && y < fh) ? sheet.getPixelAt (x, y + (on ? fh : 0)) : juce::Colour();
                        ASSERT_EQ (im.getPixelAt (x, y), expected) << "on " << on << " state " << (int) state << " at " << x << ", " << y;
                    }
            }
    }
}

TEST (ToggleBitmapSwitch, ClickToggles)
{
    ToggleBitmapSwitch sw;
    EXPECT_FALSE (sw.getToggleState());
    EXPECT_TRUE (sw.getClickingTogglesState());
}
