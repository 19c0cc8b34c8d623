/*
 * Paints a synthesizer editor's bitmaps in code, from the tiling panel grain and the moving parts
 * (dial, fader, switches) to the full 1530 by 1050 background, and hands them back as a list of
 * named images. The grain comes from an integer hash of the pixel position and the soft shadows
 * from a blurred alpha mask; the rest is vector drawing. The background is driven by the control
 * table: it lays marks under the controls, collects their print, fits frames around each section's
 * content and draws the text last. Grain is written through raw pixel access before a Graphics is
 * opened on the image, and later layers cover earlier ones, so the order of the drawing calls
 * matters.
 */
#include "tools/assetgen/AssetPainter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "editor/ControlTable.h"

namespace assetgen
{
namespace
{
constexpr std::uint32_t accent = 0xFFD05A27;
constexpr float pi = 3.14159265358979f;

//==============================================================================
// Panel texture. Integer arithmetic only, so the grain is the same whichever compiler or
// optimiser made the program, and the lamp tile is cut from the very same function.
std::uint32_t hash (std::uint32_t x, std::uint32_t y, std::uint32_t seed) noexcept
{
    // Multiplication binds tighter than the exclusive or, so each input is scaled by its own odd
    // constant before the three are mixed. The type is unsigned because the products overflow, and
    // unsigned wrap-around is well defined, unlike signed overflow.
    std::uint32_t h = x * 0x8da6b343u ^ y * 0xd8163841u ^ seed * 0xcb1ab31fu;
    h ^= h >> 16;
    h *= 0x7feb352du;
    h ^= h >> 15;
    h *= 0x846ca68bu;
    h ^= h >> 16;
    return h;
}

/** Smooth value noise, 0 to 255, with lattice spacing `cell` pixels. */
int valueNoise (int x, int y, int cell, std::uint32_t seed) noexcept
{
    // Coordinates must not be negative and the cell must be above zero: a negative remainder would
    // give negative weights, and a zero cell would divide by zero. With x = 7 and cell = 3, cx is
    // 2 and fx is 256 / 3 = 85, a third of the way to the next lattice point.
    const int cx = x / cell, cy = y / cell;
    const int fx = ((x % cell) * 256) / cell, fy = ((y % cell) * 256) / cell;
    // smoothstep weights on a 0..256 scale
    const int wx = (fx * fx * (768 - 2 * fx)) >> 16;
    // The curve is 3t² - 2t³ in fixed point. Halfway, fy = 128 gives 16384 * 512 >> 16 = 128; near
    // the ends it flattens, so cell borders leave no visible crease. The product stays below 2^24
    // and cannot overflow an int.
    const int wy = (fy * fy * (768 - 2 * fy)) >> 16;
    // Lattice values depend only on the lattice point and the seed, so neighbouring cells agree on
    // the corners they share and the noise is continuous across them.
    auto v = [&] (int ix, int iy) { return (int) (hash ((std::uint32_t) ix, (std::uint32_t) iy, seed) & 255u); };
    const int top = v (cx, cy) * (256 - wx) + v (cx + 1, cy) * wx;
    const int bottom = v (cx, cy + 1) * (256 - wx) + v (cx + 1, cy + 1) * wx;
    // Both blends still carry their factor of 256, so one shift by 16 removes the two together.
    // The largest case is 255 * 256 * 256 >> 16 = 255, which keeps the result in the promised
    // range.
    return (top * (256 - wy) + bottom * wy) >> 16;
}

/** Grey level 0 to 7 above the panel's darkest colour (30, 28, 27). */
int panelGrain (int x, int y) noexcept
{
    // Two layers with different seeds, fine cells of 3 pixels and coarse cells of 11, are averaged
    // 5 to 3. The weights add up to the divisor 8, so the average cannot leave the range of its
    // inputs; change them together.
    const int mottle = (valueNoise (x, y, 3, 11) * 5 + valueNoise (x, y, 11, 12) * 3) / 8;   // 0..255
    const int grain = (int) (hash ((std::uint32_t) x, (std::uint32_t) y, 13) & 255u);
    const int v = (mottle * 6 + grain * 3) / 9;                                                 // 0..255
    // The second term stretches contrast around the middle, and the clamp catches what it pushes
    // out. v = 128 gives 4 + 0 = 4, v = 0 gives 0 - 1 and is clamped to 0, and v = 255 gives 7 + 1
    // = 8 and is clamped to 7.
    return std::clamp ((v * 8) / 256 + ((v - 128) * 3) / 256, 0, 7);
}

// The origin shifts the pattern, so an image can be filled as if it were cut from the panel at
// that point. Origins must keep the coordinates at zero or above, as valueNoise requires.
void fillPanelTexture (juce::Image& image, int originX, int originY)
{
    // Write-only access does not promise the old pixels, so the loops set each one; that is also
    // why callers can create the image uncleared. The access ends when this function returns,
    // before a caller opens a Graphics on the same image.
    juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const int v = panelGrain (x + originX, y + originY);
            // The largest sum is 30 + 7 = 37, so the narrowing casts lose nothing. Adding the same
            // v to all three channels changes the brightness and keeps the slight warm tint.
            data.setPixelColour (x, y, juce::Colour ((juce::uint8) (30 + v), (juce::uint8) (28 + v), (juce::uint8) (27 + v)));
        }
}

//==============================================================================
// Soft shadows: an alpha mask blurred with three box passes (close to a Gaussian).
struct AlphaMask
{
    // The pixels are one float each, stored row by row, so (x, y) sits at y * width + x. Intended
    // use is to add paths, blur, adjust single values if needed, then draw.
    int width, height;
    std::vector<float> a;

    AlphaMask (int w, int h) : width (w), height (h), a ((size_t) (w * h), 0.0f) {}

    // There is no bounds check, so callers must keep x and y inside the mask. The returned
    // reference lets them read, replace or scale a value in place.
    float& at (int x, int y) { return a[(size_t) (y * width + x)]; }

    // Rasterises the path with the normal antialiased renderer and copies its coverage into the
    // mask. Taking the larger value means overlapping paths merge instead of adding up past full
    // opacity.
    void addPath (const juce::Path& path)
    {
        juce::Image im (juce::Image::SingleChannel, width, height, true);
        {
            // The Graphics lives in its own block so that drawing is finished before the pixels
            // are read below.
            juce::Graphics g (im);
            g.setColour (juce::Colours::white);
            g.fillPath (path);
        }
        juce::Image::BitmapData d (im, juce::Image::BitmapData::readOnly);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                at (x, y) = std::max (at (x, y), d.getPixelColour (x, y).getFloatAlpha());
    }

    // Blurs rows and then columns, which gives the same result as a square box at far less cost
    // per pixel. Three passes spread a shape by up to 3 * radius pixels, so callers need that much
    // margin around it.
    void boxBlur (int radius)
    {
        if (radius <= 0)
            return;
        // The row step writes to a second buffer because each sum needs its neighbours unblurred;
        // working in place would feed finished pixels into the next ones. The column step then
        // reads that buffer and writes back to the mask.
        std::vector<float> tmp (a.size());
        // The divisor is the full window width even at the border, where pixels outside count as
        // empty. With radius 2 and a row of ones, the first pixel becomes 3 * 0.2 = 0.6, so a
        // shape touching the edge fades there.
        const float norm = 1.0f / (float) (2 * radius + 1);
        for (int pass = 0; pass < 3; ++pass)
        {
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                {
                    float s = 0;
                    // The clamp only keeps the index valid for the read; the factor after it turns
                    // samples outside the row into zero, so the edge pixel is not counted
                    // repeatedly.
                    for (int k = -radius; k <= radius; ++k)
                        s += at (std::clamp (x + k, 0, width - 1), y) * (x + k >= 0 && x + k < width ? 1.0f : 0.0f);
                    tmp[(size_t) (y * width + x)] = s * norm;
                }
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                {
                    float s = 0;
                    for (int k = -radius; k <= radius; ++k)
                        if (y + k >= 0 && y + k < height)
                            s += tmp[(size_t) ((y + k) * width + x)];
                    at (x, y) = s * norm;
                }
        }
    }

    /** Draws the mask as black at up to `strength` opacity. */
    void drawAsShadow (juce::Image& target, float strength)
    {
        // The mask is turned into a black image of its own and composited over the target from its
        // top left corner, so mask and target coordinates must match. Callers draw the shadow
        // before the object that casts it.
        juce::Image shadow (juce::Image::ARGB, width, height, true);
        {
            juce::Image::BitmapData d (shadow, juce::Image::BitmapData::writeOnly);
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    d.setPixelColour (x, y, juce::Colours::black.withAlpha (std::clamp (at (x, y) * strength, 0.0f, 1.0f)));
        }
        juce::Graphics g (target);
        g.drawImageAt (shadow, 0, 0);
    }
};

// Zero degrees is straight up and angles grow clockwise. The cosine is subtracted because y grows
// downwards: 0 degrees gives a point `radius` above the centre, 90 degrees one to its right.
juce::Point<float> polar (juce::Point<float> centre, float radius, float degreesClockwiseFromTop)
{
    const float a = degreesClockwiseFromTop * pi / 180.0f;
    return { centre.x + radius * std::sin (a), centre.y - radius * std::cos (a) };
}

//==============================================================================
// Text helpers for the panel print.
juce::Font fontOf (const juce::Typeface::Ptr& face, float height, float kerning = 0.0f)
{
    juce::Font f (face);
    f.setHeight (height);
    f.setExtraKerningFactor (kerning);
    return f;
}

float textWidth (const juce::Font& f, const juce::String& s)
{
    return f.getStringWidthFloat (s);
}

/** Prints text with a faint dark shadow below it, as silk-screen on a slightly rough panel. */
void printText (juce::Graphics& g, const juce::Font& f, const juce::String& text, juce::Rectangle<float> area,
                juce::Justification just, juce::Colour colour)
{
    // The dark copy goes down first, one unit lower, so the coloured text covers all but its lower
    // fringe. The final false turns ellipses off, so areas must be wide enough for the text; those
    // measured with textWidth add 2 units of slack.
    g.setFont (f);
    g.setColour (juce::Colour (0x90000000));
    g.drawText (text, area.translated (0.0f, 1.0f), just, false);
    g.setColour (colour);
    g.drawText (text, area, just, false);
}

/** An engraved line: a dark groove with a faint highlight on its lower edge. */
void engraveLine (juce::Graphics& g, juce::Line<float> line)
{
    // The highlight is shifted one unit right and down, which reads as light from the upper left
    // catching the far edge of the groove.
    g.setColour (juce::Colour (0xA0000000));
    g.drawLine (line, 1.0f);
    g.setColour (juce::Colour (0x1EFFFFFF));
    g.drawLine (line.getStartX() + 1.0f, line.getStartY() + 1.0f, line.getEndX() + 1.0f, line.getEndY() + 1.0f, 1.0f);
}

// The same groove and highlight pair as engraveLine, for a closed frame.
void engraveRoundedFrame (juce::Graphics& g, juce::Rectangle<float> r, float corner)
{
    g.setColour (juce::Colour (0xA0000000));
    g.drawRoundedRectangle (r, corner, 1.0f);
    g.setColour (juce::Colour (0x1EFFFFFF));
    g.drawRoundedRectangle (r.translated (1.0f, 1.0f), corner, 1.0f);
}

//==============================================================================
// Where the print goes, derived from the control table.
constexpr float captionHeight = 13.0f;
constexpr float legendHeight = 11.5f;
constexpr float titleHeight = 13.5f;
constexpr float faderScaleReach = 38.0f;   // the fader scale marks reach this far either side of the track

const juce::Colour captionColour { 0xDCC9C3B8 };
const juce::Colour legendColour { 0xA8C9C3B8 };

juce::Rectangle<float> boundsOf (const controls::Control& c)
{
    return { (float) c.x, (float) c.y, (float) c.width, (float) c.height };
}

// Compares the characters and not the pointers, so equal strings at different addresses match. The
// null test has to come first, because building a std::string from a null pointer is undefined.
bool isSymbol (const char* legend)
{
    return legend != nullptr && (std::string (legend) == controls::squareSymbol || std::string (legend) == controls::triangleSymbol);
}

// One piece of print, kept until the section frames are drawn. It holds either text or a symbol;
// the symbol pointer is borrowed from the control table and is not owned here.
struct PrintItem
{
    juce::String text;           // empty for a drawn symbol
    const char* symbol = nullptr;
    juce::Rectangle<float> area;
    juce::Justification just { juce::Justification::centred };
    // Selects the smaller legend font and colour when printed, and marks an area that already fits
    // its content, so the shrinking step leaves it alone.
    bool legend = false;
};

/** The mode dial's centre and the angle (clockwise from twelve) its indicator shows at position k. */
juce::Point<float> dialCentre (const controls::Control& c)
{
    return { (float) (c.x + controls::modeDialMarks::pivotX), (float) (c.y + controls::modeDialMarks::pivotY) };
}
juce::Point<float> towardsDialPosition (const controls::Control& c, int k, double distance)
{
    const auto p = controls::modeDialMarks::towards (c, k, distance);
    return { (float) p.x, (float) p.y };
}

/** Captions, legends and letters of one control, in absolute base units. */
std::vector<PrintItem> printItemsFor (const controls::Control& c, const Fonts& fonts)
{
    std::vector<PrintItem> items;
    const auto b = boundsOf (c);
    const auto captionFont = fontOf (fonts.semiBold, captionHeight, 0.06f);
    const auto legendFont = fontOf (fonts.semiBold, legendHeight, 0.04f);
    const juce::String caption (c.caption);
    // When a control's caption equals its section's title, the frame already prints that word, so
    // the caption is dropped and takes no space in the section box either.
    const bool captionIsTitle = caption == juce::String (controls::sectionTitle (c.section));
    auto captionItem = [&] (juce::Rectangle<float> area, juce::Justification j = juce::Justification::centred) {
        if (! captionIsTitle)
            items.push_back ({ caption, nullptr, area, j, false });
    };
    // Fits the given area to what is printed and keeps it against the side next to the switch. An
    // off legend 20 wide beside a toggle at x gets a 60-wide area ending at x + 9, and shrinks to
    // 22 wide starting at x - 13. A null legend adds nothing.
    auto legendItem = [&] (const char* text, juce::Rectangle<float> area, juce::Justification j) {
        if (text == nullptr)
            return;
        if (isSymbol (text))
            items.push_back ({ {}, text, area.withSizeKeepingCentre (12.0f, 10.0f).withX (j.testFlags (juce::Justification::right) ? area.getRight() - 12.0f : area.getX()), j, true });
        else
            items.push_back ({ text, nullptr, area.withWidth (textWidth (legendFont, text) + 2.0f)
                                                .withX (j.testFlags (juce::Justification::right) ? area.getRight() - textWidth (legendFont, text) - 2.0f : area.getX()),
                               j, true });
    };

    // Offsets are measured from the control's top left corner. Patterns such as + 33 - 60 with a
    // width of 120 centre the caption on the part's own axis, here 33 units in, whatever the
    // component's full width is.
    switch (c.kind)
    {
        case controls::Kind::modeDial:
        {
            captionItem ({ b.getX(), b.getY() - 26.0f, 124.0f, 16.0f });
            for (int k = 0; k < 6; ++k)
            {
                const auto p = towardsDialPosition (c, k, controls::modeDialMarks::letterRadius);
                // These are stored as captions, not legends. The printing loop later recognises
                // text one character long and gives it the larger letter font.
                items.push_back ({ controls::modeLetters[k], nullptr, juce::Rectangle<float> (18.0f, 18.0f).withCentre (p), juce::Justification::centred, false });
            }
            break;
        }
        case controls::Kind::fader:
            captionItem ({ b.getX() + 33.0f - 60.0f, b.getY() - 24.0f, 120.0f, 16.0f });
            break;
        case controls::Kind::toggleSwitch:
        {
            captionItem ({ b.getX() + 42.0f - 60.0f, b.getBottom() + 1.0f, 120.0f, 15.0f });
            const float cy = b.getCentreY();
            legendItem (c.offLegend, { b.getX() - 51.0f, cy - 7.0f, 60.0f, 14.0f }, juce::Justification::centredRight);
            legendItem (c.onLegend, { b.getX() + 75.0f, cy - 7.0f, 60.0f, 14.0f }, juce::Justification::centredLeft);
            break;
        }
        case controls::Kind::lamp:
            break;   // placed by the caller, which knows the neighbours
        case controls::Kind::knob:
            captionItem ({ b.getX() + 34.0f - 60.0f, b.getY() + 69.0f, 120.0f, 16.0f });
            break;
        case controls::Kind::smallKnob:
            captionItem ({ b.getX() + 24.0f - 60.0f, b.getY() - 19.0f, 120.0f, 16.0f });
            break;
        case controls::Kind::verticalSwitch:
            captionItem ({ b.getX() + 22.0f - 60.0f, b.getY() - 19.0f, 120.0f, 16.0f });
            // The on legend sits beside the upper knob position and the off legend beside the
            // lower one. Their centres are 15 and 46 below the control's top, and the vertical
            // switch image puts its knob at 15 and 45.
            legendItem (c.onLegend, { b.getX() + 39.0f, b.getY() + 8.0f, 60.0f, 14.0f }, juce::Justification::centredLeft);
            legendItem (c.offLegend, { b.getX() + 39.0f, b.getY() + 39.0f, 60.0f, 14.0f }, juce::Justification::centredLeft);
            break;
    }

    // Shrink caption areas to the text, so frames can be fitted around what is really printed.
    for (auto& item : items)
        if (! item.legend && item.text.isNotEmpty())
        {
            const float w = textWidth (captionFont, item.text) + 2.0f;
            // A 120-wide area with text 40 wide becomes 42. A dial letter with w = 11 in its
            // 18-wide area stays 18, because the inner minimum sets a floor of 18 units, or less
            // if the area was narrower.
            item.area = item.area.withSizeKeepingCentre (std::max (w, std::min (item.area.getWidth(), 18.0f)), item.area.getHeight());
        }
    return items;
}

/** What a control really shows on screen, for fitting the section frames. */
juce::Rectangle<float> visibleBoundsOf (const controls::Control& c)
{
    // Components can be larger or smaller than what the eye sees, and frames should follow the
    // visible part. A fader counts from x - 5 for 76 units, which takes in its printed scale;
    // kinds that break out of the switch use their plain bounds.
    const auto b = boundsOf (c);
    switch (c.kind)
    {
        case controls::Kind::modeDial:      return { b.getX() + 62.0f - 62.0f, b.getY(), 134.0f, 134.0f };
        case controls::Kind::fader:         return { b.getX() + 33.0f - faderScaleReach, b.getY() + 12.0f, 2.0f * faderScaleReach, 275.0f };
        case controls::Kind::toggleSwitch:  return b.reduced (10.0f, 9.0f);
        case controls::Kind::knob:          return { b.getX(), b.getY(), 68.0f, 68.0f };
        case controls::Kind::verticalSwitch:return { b.getX() + 8.0f, b.getY() + 2.0f, 28.0f, 57.0f };
        case controls::Kind::lamp:
        case controls::Kind::smallKnob:     break;
    }
    return b;
}

// The three horizontal bands of the control plate. The band decides a frame's vertical extent,
// which neighbours it can collide with and where its title goes.
enum class Panel { upper, middle, lower };

// The switch has no default label, so compilers that check enum switches can report a section that
// is not listed. At run time such a section would land in the lower band.
Panel panelOf (controls::Section s)
{
    switch (s)
    {
        case controls::Section::mode:
        case controls::Section::oscillator:
        case controls::Section::modulation:
        case controls::Section::output:        return Panel::upper;
        case controls::Section::voicing:
        case controls::Section::crossMod:      return Panel::middle;
        case controls::Section::sampleAndHold:
        case controls::Section::lfoMatrix:
        case controls::Section::extra:
        case controls::Section::arpeggiator:
        case controls::Section::effects:
        case controls::Section::delay:         break;
    }
    return Panel::lower;
}

// Sizes the arrays that are indexed by a Section cast to int, so it must match the number of
// sections, and their values must run from 0 to 11. Adding a section without raising it would
// write past the end.
constexpr int numSections = 12;

// Vertical extent of each panel's frames: every frame of a panel shares its top and bottom, so
// the rows line up like a real front plate. Horizontal extents come from the controls.
struct PanelRows { float top, bottom; };
// Middle titles are centred on the bottom line at 716 and reach about 724, while lower titles on
// the line at 742 start about 734. Keep that distance if the rows move, or the two lines of titles
// will collide.
PanelRows rowsOf (Panel p)
{
    switch (p)
    {
        case Panel::upper:  return { 190.0f, 596.0f };
        case Panel::middle: return { 602.0f, 716.0f };
        case Panel::lower:  return { 742.0f, 952.0f };
    }
    return { 0, 0 };
}

//==============================================================================
// Small drawn symbols and marks.
void drawWaveSymbol (juce::Graphics& g, const char* symbol, juce::Rectangle<float> r, juce::Colour colour)
{
    juce::Path p;
    // The top and bottom are inset by one unit so that the 1.4-wide stroke stays about inside the
    // rectangle.
    const float x0 = r.getX(), x1 = r.getRight(), y0 = r.getY() + 1.0f, y1 = r.getBottom() - 1.0f, xm = r.getCentreX();
    if (std::string (symbol) == controls::squareSymbol)
    {
        // Two cycles starting low. In a 12-wide area the line is high from 2 to 6 and from 10 to
        // 12.
        p.startNewSubPath (x0, y1);
        p.lineTo (x0 + 2.0f, y1); p.lineTo (x0 + 2.0f, y0); p.lineTo (xm, y0); p.lineTo (xm, y1);
        p.lineTo (x1 - 2.0f, y1); p.lineTo (x1 - 2.0f, y0); p.lineTo (x1, y0);
    }
    else
    {
        // Any symbol other than the square one takes this branch, so a new symbol needs its own
        // test. In a 12-wide area the two peaks stand at 3 and 9.
        p.startNewSubPath (x0, y1);
        p.lineTo (x0 + (xm - x0) * 0.5f, y0); p.lineTo (xm, y1); p.lineTo (xm + (x1 - xm) * 0.5f, y0); p.lineTo (x1, y1);
    }
    const juce::PathStrokeType stroke (1.4f, juce::PathStrokeType::curved, juce::PathStrokeType::square);
    g.setColour (juce::Colour (0x90000000));
    g.strokePath (p, stroke, juce::AffineTransform::translation (0.0f, 1.0f));
    g.setColour (colour);
    g.strokePath (p, stroke);
}

void drawScrew (juce::Graphics& g, juce::Point<float> c)
{
    const float r = 6.5f;
    g.setColour (juce::Colour (0x70000000));
    g.fillEllipse (juce::Rectangle<float> (2 * r + 3, 2 * r + 3).withCentre (c.translated (0.8f, 1.2f)));
    // The gradient runs from the upper left to the lower right, matching the shadow that falls to
    // the lower right.
    juce::ColourGradient body (juce::Colour (0xFF6E6A66), c.x - r, c.y - r, juce::Colour (0xFF2A2826), c.x + r, c.y + r, false);
    g.setGradientFill (body);
    g.fillEllipse (juce::Rectangle<float> (2 * r, 2 * r).withCentre (c));
    g.setColour (juce::Colour (0xFF1A1918));
    g.drawEllipse (juce::Rectangle<float> (2 * r, 2 * r).withCentre (c), 0.8f);
    // hex socket
    juce::Path hex;
    // The last argument is a start angle in radians; 0.3 turns the socket by about 17 degrees.
    hex.addPolygon (c, 6, 2.9f, 0.3f);
    g.setColour (juce::Colour (0xFF141312));
    g.fillPath (hex);
    g.setColour (juce::Colour (0x30FFFFFF));
    g.strokePath (hex, juce::PathStrokeType (0.6f), juce::AffineTransform::translation (0.4f, 0.6f));
}

void drawFaderScale (juce::Graphics& g, const controls::Control& c)
{
    // The cap's centre line runs from 27.5 (top) to 253.5 (bottom) below the component's top for
    // a 289-high fader; the scale marks that run, eleven steps, longer at the ends and middle.
    const float cx = (float) c.x + 33.0f;
    const float top = (float) c.y + 27.5f, bottom = (float) c.y + (float) c.height - 35.5f;
    for (int i = 0; i <= 10; ++i)
    {
        // Rounding and then adding a half puts the one-unit line on a pixel's centre, so it fills
        // one row and does not smear over two. With the control at y = 200, the middle mark is at
        // 340.5, which rounds to 341 and is drawn at 341.5.
        const float y = std::round (top + (bottom - top) * (float) i / 10.0f) + 0.5f;
        const bool major = i == 0 || i == 5 || i == 10;
        // Marks start 34 from the axis. Major ones end at 38 and the others at 35.5, so they are 4
        // and 1.5 units long.
        const float inner = 34.0f, outer = major ? faderScaleReach : faderScaleReach - 2.5f;
        g.setColour (juce::Colour (major ? 0x9AC9C3B8 : 0x60C9C3B8));
        g.drawLine (cx - outer, y, cx - inner, y, 1.0f);
        g.drawLine (cx + inner, y, cx + outer, y, 1.0f);
    }
    // The slot the track sits in: a dark recessed groove a little wider than the track.
    const juce::Rectangle<float> slot (cx - 6.0f, (float) c.y + 14.0f, 12.0f, (float) c.height - 36.0f);
    // The slot reaches 6 units either side of the axis, well inside the marks, so the two never
    // overlap.
    g.setColour (juce::Colour (0xFF121110));
    g.fillRoundedRectangle (slot, 6.0f);
    g.setColour (juce::Colour (0x22FFFFFF));
    g.drawRoundedRectangle (slot.translated (0.0f, 1.0f), 6.0f, 1.0f);
    g.setColour (juce::Colour (0xFF0A0A0A));
    g.drawRoundedRectangle (slot, 6.0f, 1.0f);
}

void drawKnobScale (juce::Graphics& g, juce::Point<float> centre, float radius, int marks, float length)
{
    for (int i = 0; i < marks; ++i)
    {
        // Spreads the marks over 270 degrees, leaving the gap at the bottom. Eleven marks are 27
        // degrees apart with the sixth straight up; two marks give only the ends at -135 and 135.
        // At least two are required, since one would divide by zero.
        const float deg = -135.0f + 270.0f * (float) i / (float) (marks - 1);
        const bool end = i == 0 || i == marks - 1;
        g.setColour (juce::Colour (end ? 0x9AC9C3B8 : 0x58C9C3B8));
        g.drawLine (juce::Line<float> (polar (centre, radius, deg), polar (centre, radius + length, deg)), 1.2f);
    }
}

void drawModeDialMarks (juce::Graphics& g, const controls::Control& c)
{
    // The ring is centred on the dial's pivot and not on the middle of its component bounds, so it
    // stays concentric with the dots.
    const auto centre = dialCentre (c);
    // a recessed ring the cap sits in
    g.setColour (juce::Colour (0xFF151413));
    g.fillEllipse (juce::Rectangle<float> (128.0f, 128.0f).withCentre (centre));
    g.setColour (juce::Colour (0x1CFFFFFF));
    g.drawEllipse (juce::Rectangle<float> (129.0f, 129.0f).withCentre (centre.translated (0.0f, 0.8f)), 1.0f);
    // All six dots alike: the window paints the accent dot over the position the dial shows.
    const auto dot = (float) controls::modeDialMarks::dotDiameter;
    g.setColour (juce::Colour (0xB0C9C3B8));
    for (int k = 0; k < 6; ++k)
        g.fillEllipse (juce::Rectangle<float> (dot, dot).withCentre (towardsDialPosition (c, k, controls::modeDialMarks::radius)));
}

void drawFrame (juce::Graphics& g, juce::Rectangle<float> frame, const juce::String& title, const juce::Font& titleFont, bool titleAtBottom)
{
    const float tw = textWidth (titleFont, title) + 2.0f;
    // The title sits astride this line: its area reaches 8 units above and below it.
    const float lineY = titleAtBottom ? frame.getBottom() : frame.getY();
    const juce::Rectangle<float> titleArea (frame.getCentreX() - tw / 2.0f, lineY - 8.0f, tw, 16.0f);

    g.saveState();
    // Cuts a hole in the clip region around the title, with 8 units of air on each side, so the
    // frame line breaks there. The panel grain stays visible in the gap, which painting over the
    // line would destroy.
    g.excludeClipRegion (titleArea.expanded (8.0f, 2.0f).getSmallestIntegerContainer());
    if (titleAtBottom)
    {
        // an open bracket under the row: the line and two short upturned ends
        juce::Path bracket;
        const float r = 6.0f, up = 22.0f;
        bracket.startNewSubPath (frame.getX(), lineY - up);
        bracket.lineTo (frame.getX(), lineY - r);
        bracket.quadraticTo (frame.getX(), lineY, frame.getX() + r, lineY);
        bracket.lineTo (frame.getRight() - r, lineY);
        bracket.quadraticTo (frame.getRight(), lineY, frame.getRight(), lineY - r);
        bracket.lineTo (frame.getRight(), lineY - up);
        g.setColour (juce::Colour (0xA0000000));
        g.strokePath (bracket, juce::PathStrokeType (1.0f));
        g.setColour (juce::Colour (0x1EFFFFFF));
        g.strokePath (bracket, juce::PathStrokeType (1.0f), juce::AffineTransform::translation (1.0f, 1.0f));
    }
    else
    {
        engraveRoundedFrame (g, frame, 7.0f);
    }
    // The clip must be restored before the title is printed, because the title lies inside the
    // excluded region and would otherwise be invisible.
    g.restoreState();

    printText (g, titleFont, title, titleArea, juce::Justification::centred, juce::Colour (accent));
}

void drawLogos (juce::Graphics& g, const Fonts& fonts)
{
    // Maker's mark, top left: a ring emblem and the name.
    const juce::Point<float> emblem (78.0f, 72.0f);
    g.setColour (juce::Colour (0x80000000));
    g.drawEllipse (juce::Rectangle<float> (56.0f, 56.0f).withCentre (emblem.translated (0.0f, 1.0f)), 3.0f);
    g.setColour (juce::Colour (accent));
    g.drawEllipse (juce::Rectangle<float> (56.0f, 56.0f).withCentre (emblem), 3.0f);
    juce::Path quill;   // a slanted feather stroke across the ring
    quill.startNewSubPath (emblem.x - 14.0f, emblem.y + 18.0f);
    quill.cubicTo (emblem.x - 4.0f, emblem.y + 2.0f, emblem.x + 6.0f, emblem.y - 10.0f, emblem.x + 22.0f, emblem.y - 24.0f);
    // The second curve returns to the starting point along a different bow, so the two enclose a
    // thin leaf shape that can be filled.
    quill.cubicTo (emblem.x + 10.0f, emblem.y - 4.0f, emblem.x + 2.0f, emblem.y + 8.0f, emblem.x - 14.0f, emblem.y + 18.0f);
    quill.closeSubPath();
    g.setColour (juce::Colour (0xFFE6E1D8));
    g.fillPath (quill);
    g.setColour (juce::Colour (0xFFE6E1D8));
    g.drawLine (emblem.x - 14.0f, emblem.y + 18.0f, emblem.x - 20.0f, emblem.y + 24.0f, 2.0f);

    printText (g, fontOf (fonts.semiBold, 30.0f, 0.16f), "QUILLON", { 122.0f, 44.0f, 320.0f, 34.0f }, juce::Justification::centredLeft, juce::Colour (0xFFE6E1D8));
    printText (g, fontOf (fonts.light, 19.0f, 0.52f), "WORKS", { 124.0f, 78.0f, 320.0f, 24.0f }, juce::Justification::centredLeft, juce::Colour (0xB0C9C3B8));

    // Product logo, top right.
    const auto productFont = fontOf (fonts.light, 62.0f, 0.12f);
    const juce::Rectangle<float> product (1150.0f, 22.0f, 339.0f, 62.0f);
    printText (g, productFont, "TARNWICK", product, juce::Justification::centredRight, juce::Colour (0xFFEDE8DF));
    const auto subFont = fontOf (fonts.semiBold, 12.5f, 0.42f);
    printText (g, subFont, "DRUM SYNTHESIZER", { 1150.0f, 84.0f, 337.0f, 18.0f }, juce::Justification::centredRight, juce::Colour (accent));
}

void drawPresetBar (juce::Graphics& g, const Fonts& fonts)
{
    // Recessed display windows behind the preset name and the value read-out.
    auto display = [&] (juce::Rectangle<float> r) {
        g.setColour (juce::Colour (0xFF121110));
        g.fillRoundedRectangle (r, 5.0f);
        // Fades from dark to transparent over the top 10 units, as a shadow cast by the upper rim.
        // Below that the gradient keeps its transparent end colour, so the rest of the window is
        // unchanged.
        juce::ColourGradient inner (juce::Colour (0x70000000), 0.0f, r.getY(), juce::Colour (0x00000000), 0.0f, r.getY() + 10.0f, false);
        g.setGradientFill (inner);
        g.fillRoundedRectangle (r, 5.0f);
        g.setColour (juce::Colour (0x24FFFFFF));
        g.drawRoundedRectangle (r.translated (0.0f, 1.0f), 5.0f, 1.0f);
        g.setColour (juce::Colour (0xFF0A0909));
        g.drawRoundedRectangle (r, 5.0f, 1.0f);
    };
    display ({ 515.0f, 990.0f, 500.0f, 48.0f });
    display ({ 1080.0f, 990.0f, 420.0f, 48.0f });
    // arrow well at the left
    display ({ 14.0f, 996.0f, 70.0f, 38.0f });
    printText (g, fontOf (fonts.semiBold, captionHeight, 0.06f), "PRESET", { 96.0f, 1006.0f, 120.0f, 18.0f }, juce::Justification::centredLeft, captionColour);
}
} // namespace

//==============================================================================
juce::Image paintBackgroundTile()
{
    // The image is created uncleared because the texture fill writes all of its pixels. The origin
    // is the panel's own corner, so the tile equals the top left 24 by 24 pixels of the grain.
    juce::Image tile (juce::Image::RGB, 24, 24, false);
    fillPanelTexture (tile, 0, 0);
    return tile;
}

juce::Image paintDial()
{
    juce::Image image (juce::Image::ARGB, 124, 124, true);
    juce::Graphics g (image);
    const juce::Point<float> c (62.0f, 62.0f);

    // Scalloped rim: notches cut into a circle; lighting is radial only, so the cap looks the
    // same in every one of its six rotations.
    juce::Path rim;
    const int steps = 720;
    for (int i = 0; i < steps; ++i)
    {
        const float a = 2.0f * pi * (float) i / (float) steps;
        // Makes 18 notches, one per 20 degrees. The fourth power narrows them: at 0 degrees the
        // notch is 1 and the radius 53.9, at 5 degrees it is already down to 0.0625 and the radius
        // 57.3, and at 10 degrees the full 57.5 is reached.
        const float notch = std::pow (0.5f + 0.5f * std::cos (18.0f * a), 4.0f);
        const float r = 57.5f - 3.6f * notch;
        const juce::Point<float> p (c.x + r * std::sin (a), c.y - r * std::cos (a));
        // With 720 steps each notch gets 40 short segments, enough for the outline to look curved.
        if (i == 0) rim.startNewSubPath (p); else rim.lineTo (p);
    }
    rim.closeSubPath();
    juce::ColourGradient rimFill (juce::Colour (0xFF2B2B2B), c.x, c.y, juce::Colour (0xFF0C0C0C), c.x + 58.0f, c.y, true);
    rimFill.addColour (0.78, juce::Colour (0xFF1B1B1B));
    g.setGradientFill (rimFill);
    g.fillPath (rim);
    g.setColour (juce::Colour (0xFF050505));
    g.strokePath (rim, juce::PathStrokeType (1.0f));

    // Raised top face with a fine bevel.
    const auto face = juce::Rectangle<float> (88.0f, 88.0f).withCentre (c);
    g.setColour (juce::Colour (0xFF080808));
    // This disc is 2 pixels larger than the face all round, so a thin dark edge remains once the
    // face is painted over it.
    g.fillEllipse (face.expanded (2.0f));
    juce::ColourGradient faceFill (juce::Colour (0xFF262626), c.x, c.y, juce::Colour (0xFF141414), c.x + 44.0f, c.y, true);
    g.setGradientFill (faceFill);
    g.fillEllipse (face);
    g.setColour (juce::Colour (0x26FFFFFF));
    g.drawEllipse (face.reduced (0.5f), 1.0f);
    // concentric machining rings
    for (float r = 8.0f; r < 43.0f; r += 3.0f)
    {
        // Alternates light and dark rings: r = 8 gives 8 / 3 = 2, even and light, and r = 11 gives
        // 3, odd and dark. This works because the radius grows by 3 each time; another step needs
        // another test.
        g.setColour (juce::Colour ((juce::uint32) (((int) r / 3) % 2 == 0 ? 0x0AFFFFFF : 0x0C000000)));
        g.drawEllipse (juce::Rectangle<float> (2 * r, 2 * r).withCentre (c), 1.0f);
    }

    // Indicator stripe at 214 degrees clockwise from twelve, centred 31 pixels out.
    const auto inner = polar (c, 24.0f, 214.0f), outer = polar (c, 38.0f, 214.0f);
    juce::Path centreLine;
    centreLine.startNewSubPath (inner);
    centreLine.lineTo (outer);
    const juce::PathStrokeType round (5.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    juce::Path stroke;
    // The stroke is turned into an outline once, so the shadow and the stripe have exactly the
    // same shape. The rounded caps add 2.5 pixels beyond each end.
    round.createStrokedPath (stroke, centreLine);
    g.setColour (juce::Colour (0x90000000));
    g.fillPath (stroke, juce::AffineTransform::translation (0.0f, 1.0f));
    g.setColour (juce::Colour (0xFFF4F2EE));
    g.fillPath (stroke);
    return image;
}

juce::Image paintDialShadow()
{
    juce::Image image (juce::Image::ARGB, 141, 141, true);
    AlphaMask mask (141, 141);
    juce::Path disk;
    // The cap's centre is (62, 62), so the shadow falls 5 pixels right and 7 down. Its edge
    // reaches 126 across and 128 down; three blur passes of radius 3 add at most 9, which still
    // fits in 141.
    disk.addEllipse (juce::Rectangle<float> (118.0f, 118.0f).withCentre ({ 67.0f, 69.0f }));
    mask.addPath (disk);
    mask.boxBlur (3);
    // ring: the part under the cap never shows, so leave it out
    for (int y = 0; y < 141; ++y)
        for (int x = 0; x < 141; ++x)
        {
            // The half moves the measurement to the pixel's centre, keeping the ring symmetrical
            // around the cap.
            const float dx = (float) x + 0.5f - 62.0f, dy = (float) y + 0.5f - 62.0f;
            const float d = std::sqrt (dx * dx + dy * dy);
            // Fades from nothing at 40 pixels out to full strength at 50; at 45 the factor is 0.5.
            // The dial's rim is never nearer than 53.9, so the cut stays hidden. It comes after
            // the blur, which would otherwise soften the inner edge and thin the visible part.
            mask.at (x, y) *= std::clamp ((d - 40.0f) / 10.0f, 0.0f, 1.0f);
        }
    mask.drawAsShadow (image, 0.62f);
    return image;
}

juce::Image paintFader()
{
    juce::Image image (juce::Image::ARGB, 80, 45, true);
    AlphaMask mask (80, 45);
    juce::Path body;
    body.addRoundedRectangle (5.0f, 6.0f, 62.0f, 28.0f, 3.0f);
    mask.addPath (body);
    mask.boxBlur (2);
    // The shadow is drawn before the cap, which sits 3 pixels left and 4 up from it. What remains
    // visible is a soft edge at the right and bottom.
    mask.drawAsShadow (image, 0.5f);

    juce::Graphics g (image);
    const juce::Rectangle<float> cap (2.0f, 2.0f, 62.0f, 28.0f);
    g.setColour (juce::Colour (0xFF151515));
    g.fillRoundedRectangle (cap, 3.0f);
    const auto face = cap.reduced (1.5f);
    juce::ColourGradient faceFill (juce::Colour (0xFF222222), 0.0f, face.getY(), juce::Colour (0xFF181818), 0.0f, face.getBottom(), false);
    faceFill.addColour (0.5, juce::Colour (0xFF1C1C1C));
    g.setGradientFill (faceFill);
    g.fillRoundedRectangle (face, 2.0f);
    // grip ridges either side of the line
    for (int row : { 6, 9, 12, 19, 22, 25 })
    {
        g.setColour (juce::Colour (0xFF262626));
        g.fillRect (5, row, 56, 1);
        g.setColour (juce::Colour (0xFF111111));
        // Each ridge is a light row with a dark row right below it, so it looks raised under light
        // from above.
        g.fillRect (5, row + 1, 56, 1);
    }
    g.setColour (juce::Colour (0x2AFFFFFF));
    g.drawHorizontalLine (3, 4.0f, 62.0f);
    g.setColour (juce::Colour (0xFFE1E1E1));
    // The two rows 15 and 16 straddle y = 16, the vertical middle of the cap, so the line marks
    // the point to read against the scale.
    g.fillRect (4, 15, 58, 2);
    return image;
}

namespace
{
void drawSwitchKnob (juce::Graphics& g, juce::Point<float> c, float r)
{
    g.setColour (juce::Colour (0x80000000));
    g.fillEllipse (juce::Rectangle<float> (2 * r + 2, 2 * r + 2).withCentre (c.translated (0.5f, 1.5f)));
    juce::ColourGradient body (juce::Colour (0xFFEDEDED), c.x, c.y - r, juce::Colour (0xFF9E9E9E), c.x, c.y + r, false);
    g.setGradientFill (body);
    g.fillEllipse (juce::Rectangle<float> (2 * r, 2 * r).withCentre (c));
    // The inner dish is shaded the opposite way to the body, darker at the top, which makes it
    // look hollow.
    juce::ColourGradient dish (juce::Colour (0xFFB4B4B4), c.x, c.y - r * 0.6f, juce::Colour (0xFFD8D8D8), c.x, c.y + r * 0.6f, false);
    g.setGradientFill (dish);
    g.fillEllipse (juce::Rectangle<float> (1.2f * r, 1.2f * r).withCentre (c));
    g.setColour (juce::Colour (0xFF5A5A5A));
    g.drawEllipse (juce::Rectangle<float> (2 * r, 2 * r).withCentre (c), 0.8f);
}

void drawSwitchTrack (juce::Graphics& g, juce::Rectangle<float> track)
{
    // Half the shorter side gives fully round ends in either orientation: 14 for the 60 by 28
    // track and 11 for the 22 by 52 one.
    const float r = std::min (track.getWidth(), track.getHeight()) / 2.0f;
    g.setColour (juce::Colour (0x30FFFFFF));
    g.fillRoundedRectangle (track.translated (0.0f, 1.0f).expanded (0.5f), r + 0.5f);
    g.setColour (juce::Colour (0xFF000000));
    g.fillRoundedRectangle (track.expanded (0.5f), r + 0.5f);
    g.setColour (juce::Colour (0xFF090909));
    g.fillRoundedRectangle (track, r);
    juce::ColourGradient inner (juce::Colour (0x90000000), 0.0f, track.getY(), juce::Colour (0x00000000), 0.0f, track.getY() + 7.0f, false);
    g.setGradientFill (inner);
    g.fillRoundedRectangle (track, r);
}

// The shading runs from top to bottom for both switch directions, so the light seems to come from
// the same side.
void drawSwitchFill (juce::Graphics& g, juce::Rectangle<float> fill, float r)
{
    juce::ColourGradient orange (juce::Colour (0xFFE0703E), 0.0f, fill.getY(), juce::Colour (0xFFB84A1C), 0.0f, fill.getBottom(), false);
    orange.addColour (0.45, juce::Colour (accent));
    g.setGradientFill (orange);
    g.fillRoundedRectangle (fill, r);
}
} // namespace

juce::Image paintSlideSwitch()
{
    juce::Image image (juce::Image::ARGB, 84, 100, true);
    juce::Graphics g (image);
    // Two frames of 84 by 50 are stacked in one image, off above and on below. Code that shows the
    // switch depends on that order and height.
    for (int frame = 0; frame < 2; ++frame)
    {
        const float top = 50.0f * (float) frame;
        const juce::Rectangle<float> track (12.0f, top + 11.0f, 60.0f, 28.0f);
        drawSwitchTrack (g, track);
        const bool on = frame == 1;
        // Each rest position is one end radius in from the track's end: 12 + 14 = 26 when off and
        // 72 - 14 = 58 when on.
        const juce::Point<float> knob (on ? 58.0f : 26.0f, top + 25.0f);
        if (on)
            drawSwitchFill (g, { 14.0f, top + 13.0f, knob.x - 14.0f, 24.0f }, 12.0f);
        // The knob is drawn last so that it covers the end of the orange fill, which stops at the
        // knob's centre.
        drawSwitchKnob (g, knob, 11.5f);
    }
    return image;
}

juce::Image paintSlideSwitchVertical()
{
    juce::Image image (juce::Image::ARGB, 44, 122, true);
    juce::Graphics g (image);
    // Two frames of 44 by 61, off first. On is the upper position, so the fill runs from the
    // knob's centre at 15 down to 54, making it 39 high.
    for (int frame = 0; frame < 2; ++frame)
    {
        const float top = 61.0f * (float) frame;
        const juce::Rectangle<float> track (11.0f, top + 4.0f, 22.0f, 52.0f);
        drawSwitchTrack (g, track);
        const bool on = frame == 1;
        const juce::Point<float> knob (22.0f, top + (on ? 15.0f : 45.0f));
        if (on)
            drawSwitchFill (g, { 13.0f, knob.y, 18.0f, top + 54.0f - knob.y }, 9.0f);
        drawSwitchKnob (g, knob, 9.5f);
    }
    return image;
}

juce::Image paintEditorBackground (const Fonts& fonts)
{
    constexpr int width = 1530, height = 1050;
    juce::Image image (juce::Image::RGB, width, height, false);
    // This must happen before the Graphics below is created, and it also gives the uncleared image
    // its first content.
    fillPanelTexture (image, 0, 0);

    juce::Graphics g (image);

    // Header and footer strips, a shade darker, each with an engraved edge.
    g.setColour (juce::Colour (0x30000000));
    g.fillRect (0, 0, width, 150);
    g.fillRect (0, 972, width, height - 972);
    // The half in 150.5 centres the one-unit line on a pixel row, so it is drawn sharp.
    engraveLine (g, { 0.0f, 150.5f, (float) width, 150.5f });
    engraveLine (g, { 0.0f, 971.5f, (float) width, 971.5f });

    // The control plate between header and footer is screwed down at its corners.
    for (auto p : { juce::Point<float> (16.0f, 166.0f), juce::Point<float> (1514.0f, 166.0f),
                    juce::Point<float> (16.0f, 956.0f), juce::Point<float> (1514.0f, 956.0f) })
        drawScrew (g, p);

    drawLogos (g, fonts);
    drawPresetBar (g, fonts);

    // Marks under the controls: fader slots and scales, knob scales, the mode dial's well.
    for (const auto& c : controls::table)
    {
        switch (c.kind)
        {
            case controls::Kind::fader:     drawFaderScale (g, c); break;
            case controls::Kind::modeDial:  drawModeDialMarks (g, c); break;
            // The radius of 34.5 puts the marks just outside the 68-wide knob, so the knob does
            // not hide them.
            case controls::Kind::knob:      drawKnobScale (g, { (float) c.x + 34.0f, (float) c.y + 34.0f }, 34.5f, 11, 3.0f); break;
            case controls::Kind::smallKnob: drawKnobScale (g, { (float) c.x + 24.0f, (float) c.y + 24.0f }, 24.5f, 2, 3.0f); break;
            case controls::Kind::toggleSwitch:
            case controls::Kind::verticalSwitch:
            case controls::Kind::lamp:      break;
        }
    }

    // Collect all print, then fit one frame around each section.
    struct SectionBox { juce::Rectangle<float> box; bool used = false; };
    // The flag tells a section without controls from one with a box. The first control sets the
    // box directly, because joining it to the default rectangle could stretch the frame to the
    // image's corner.
    SectionBox sections[numSections];
    // Text waits here because frames are drawn first and their extent is known only after all
    // controls have been measured.
    std::vector<PrintItem> print;

    for (const auto& c : controls::table)
    {
        auto items = printItemsFor (c, fonts);
        if (c.kind == controls::Kind::lamp)
        {
            // Caption to the right of the lamp unless a control stands there; then above it.
            const auto captionFont = fontOf (fonts.semiBold, captionHeight, 0.06f);
            const float w = textWidth (captionFont, c.caption) + 2.0f;
            juce::Rectangle<float> right ((float) c.x + 30.0f, (float) c.y + 4.0f, w, 16.0f);
            bool blocked = false;
            // Controls are told apart by address, so both loops must take references; a copy would
            // make the lamp block itself. Only component bounds are tested, not the print of other
            // controls.
            for (const auto& other : controls::table)
                if (&other != &c && boundsOf (other).intersects (right))
                    blocked = true;
            items.push_back ({ c.caption, nullptr,
                               blocked ? juce::Rectangle<float> (w, 16.0f).withCentre ({ (float) c.x + 12.0f, (float) c.y - 10.0f }) : right,
                               juce::Justification::centred, false });
        }

        auto& s = sections[(int) c.section];
        auto box = c.kind == controls::Kind::lamp ? boundsOf (c) : visibleBoundsOf (c);
        for (const auto& item : items)
            box = box.getUnion (item.area);
        s.box = s.used ? s.box.getUnion (box) : box;
        s.used = true;
        print.insert (print.end(), items.begin(), items.end());
    }

    // Frames: the content box padded, then neighbours in one panel split at the middle of their gap.
    juce::Rectangle<float> frames[numSections];
    for (int i = 0; i < numSections; ++i)
    {
        const auto rows = rowsOf (panelOf ((controls::Section) i));
        // Pads the content by 16 units at the sides only; top and bottom come from the band, so
        // frames in one band line up whatever they contain.
        frames[i] = sections[i].box.expanded (16.0f, 0.0f).withTop (rows.top).withBottom (rows.bottom);
    }
    // Visits ordered pairs and compares centres, so a pair is handled once, with i on the left.
    // Frames closer than 8 units are separated, even if they do not overlap yet.
    for (int i = 0; i < numSections; ++i)
        for (int j = 0; j < numSections; ++j)
            if (i != j && panelOf ((controls::Section) i) == panelOf ((controls::Section) j)
                && sections[i].box.getCentreX() < sections[j].box.getCentreX() && frames[i].getRight() + 8.0f > frames[j].getX())
            {
                // Uses the content boxes, which never change here, so the result does not depend
                // on earlier splits. With content ending at 400 and starting at 420, the frames
                // reach 416 and 404; the middle is 410, and they are pulled back to 406 and 414, 8
                // units apart.
                const float mid = std::round ((sections[i].box.getRight() + sections[j].box.getX()) / 2.0f);
                frames[i].setRight (std::min (frames[i].getRight(), mid - 4.0f));
                frames[j].setLeft (std::max (frames[j].getX(), mid + 4.0f));
            }

    const auto titleFont = fontOf (fonts.semiBold, titleHeight, 0.22f);
    // A section without controls gets no frame. The half-unit shift puts the one-unit outlines on
    // pixel centres, and the middle band has its titles on the bottom line.
    for (int i = 0; i < numSections; ++i)
        if (sections[i].used)
            drawFrame (g, frames[i].reduced (0.0f).translated (0.5f, 0.5f), controls::sectionTitle ((controls::Section) i), titleFont,
                       panelOf ((controls::Section) i) == Panel::middle);

    const auto captionFont = fontOf (fonts.semiBold, captionHeight, 0.06f);
    const auto legendFont = fontOf (fonts.semiBold, legendHeight, 0.04f);
    const auto letterFont = fontOf (fonts.semiBold, 15.0f);
    for (const auto& item : print)
    {
        // The order of these tests matters. A symbol has empty text and must be taken first, and
        // legends come before the length test so that a legend one character long keeps the legend
        // font.
        if (item.symbol != nullptr)
            drawWaveSymbol (g, item.symbol, item.area, legendColour);
        else if (item.legend)
            printText (g, legendFont, item.text, item.area, item.just, legendColour);
        else if (item.text.length() == 1)
            printText (g, letterFont, item.text, item.area, juce::Justification::centred, juce::Colour (0xFFE6E1D8));
        else
            printText (g, captionFont, item.text, item.area, juce::Justification::centred, captionColour);
    }

    // The lamps are opaque and repaint their own 24 x 24 backdrop from the tile; put exactly that
    // tile under them here so the two never differ by a shade.
    const auto tile = paintBackgroundTile();
    for (const auto& c : controls::table)
        if (c.kind == controls::Kind::lamp)
        {
            // drawImageAt uses the opacity of the current colour, and the print before it left a
            // translucent one. An opaque colour makes the tile replace the pixels instead of
            // blending with them.
            g.setColour (juce::Colours::black);
            g.drawImageAt (tile, c.x, c.y);
        }
    return image;
}

// Paints each image independently, so the list can be reordered freely. Only the full background
// needs the fonts, since the other images carry no text.
std::vector<Asset> paintAll (const Fonts& fonts)
{
    return {
        { "Background.png", paintBackgroundTile() },
        { "bg-100.png", paintEditorBackground (fonts) },
        { "Dial.png", paintDial() },
        { "DialBlur.png", paintDialShadow() },
        { "Fader.png", paintFader() },
        { "SlideSwitch.png", paintSlideSwitch() },
        { "SlideSwitchVertical.png", paintSlideSwitchVertical() },
    };
}
} // namespace assetgen
