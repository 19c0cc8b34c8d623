// The embedded images and fonts: sizes, frame layouts and the geometry the widgets rely on, and
// that the committed PNGs are exactly what tools/assetgen draws from the control table.

#include "BinaryData.h"
#include "WidgetTestSupport.h"
#include "editor/ControlTable.h"
#include "tools/assetgen/AssetPainter.h"
#include "widgets/CustomLookAndFeel.h"
#include "widgets/EmbeddedFonts.h"

using namespace widgettest;

namespace
{
// The format is recognised from the bytes, not from a name. Data that cannot be decoded gives an
// invalid image, not an error, so a test that depends on decoding has to check isValid itself.
juce::Image decode (const char* data, int size)
{
    return juce::ImageFileFormat::loadFrom (data, (size_t) size);
}

// One embedded image and what it must decode to. `data` points into the BinaryData arrays and is
// not owned here.
struct ImageCase
{
    const char* name;
    const char* data;
    int size;
    int width, height;
    bool alpha;
};

// Two tests read this table: one checks sizes and formats, the other looks up each painted asset
// by `name` and requires equal counts. An image added to the generator therefore needs a row here
// as well.
const ImageCase images[] = {
    { "Background_png", BinaryData::Background_png, BinaryData::Background_pngSize, 24, 24, false },
    { "bg100_png", BinaryData::bg100_png, BinaryData::bg100_pngSize, 1530, 1050, false },
    { "Dial_png", BinaryData::Dial_png, BinaryData::Dial_pngSize, 124, 124, true },
    { "DialBlur_png", BinaryData::DialBlur_png, BinaryData::DialBlur_pngSize, 141, 141, true },
    { "Fader_png", BinaryData::Fader_png, BinaryData::Fader_pngSize, 80, 45, true },
    { "SlideSwitch_png", BinaryData::SlideSwitch_png, BinaryData::SlideSwitch_pngSize, 84, 100, true },
    { "SlideSwitchVertical_png", BinaryData::SlideSwitchVertical_png, BinaryData::SlideSwitchVertical_pngSize, 44, 122, true },
};

bool opaque (juce::Colour c) { return c.getAlpha() == 255; }
// Green is not looked at: a bright red channel close to the blue one is enough to tell the knob
// from the track. The orange 0xFFD05A27 has red 208 and blue 39, a difference of 169, so it does
// not pass as grey.
bool lightGrey (juce::Colour c) { return opaque (c) && c.getRed() > 150 && std::abs (c.getRed() - c.getBlue()) < 12; }
} // namespace

TEST (EmbeddedImages, DecodeAtTheirSizesAndFormats)
{
    for (const auto& c : images)
    {
        SCOPED_TRACE (c.name);
        const auto im = decode (c.data, c.size);
        // An ASSERT returns from the whole test, so the images after an undecodable one are not
        // checked in that run.
        ASSERT_TRUE (im.isValid());
        EXPECT_EQ (im.getWidth(), c.width);
        EXPECT_EQ (im.getHeight(), c.height);
        EXPECT_EQ (im.hasAlphaChannel(), c.alpha);
    }
}

TEST (EmbeddedImages, LampTileIsTheDarkPanelTexture)
{
    const auto tile = decode (BinaryData::Background_png, BinaryData::Background_pngSize);
    // Counts the pixels that differ from the top-left one, not the number of different colours. A
    // flat tile would give 0 out of 576.
    int distinct = 0;
    juce::Colour first = tile.getPixelAt (0, 0);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x)
        {
            const auto c = tile.getPixelAt (x, y);
            // Each channel may vary over eight levels, which keeps the tile dark while leaving
            // room for the mottling. ASSERT stops at the first bad pixel instead of reporting
            // hundreds.
            ASSERT_TRUE (c.getRed() >= 30 && c.getRed() <= 37 && c.getGreen() >= 28 && c.getGreen() <= 35
                         && c.getBlue() >= 27 && c.getBlue() <= 34) << x << ", " << y;
            distinct += c != first ? 1 : 0;
        }
    EXPECT_GT (distinct, 100) << "mottled, not flat";

    // Behind each lamp of the window the background carries exactly this tile.
    const auto bg = decode (BinaryData::bg100_png, BinaryData::bg100_pngSize);
    for (const auto& c : controls::table)
    {
        if (c.kind != controls::Kind::lamp)
            continue;
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 24; ++x)
            {
                // The table's x and y are used directly as background pixels, as the top-left
                // corner of a 24 by 24 square. Moving a lamp in the control table therefore fails
                // here until the background image is drawn again. The match is exact, with no
                // tolerance.
                ASSERT_EQ (bg.getPixelAt (c.x + x, c.y + y), tile.getPixelAt (x, y)) << c.caption;
            }
    }
}

TEST (EmbeddedImages, DialCapGeometry)
{
    const auto dial = decode (BinaryData::Dial_png, BinaryData::Dial_pngSize);
    EXPECT_TRUE (isTransparent (dial.getPixelAt (0, 0)));
    EXPECT_TRUE (isTransparent (dial.getPixelAt (123, 123)));
    const auto centre = dial.getPixelAt (62, 62);
    EXPECT_TRUE (opaque (centre));
    EXPECT_LT (centre.getBrightness(), 0.2f) << "near-black cap";
    // Symmetric about (62, 62): opaque 50 pixels out in all four directions, transparent at 61.
    for (auto d : { juce::Point<int> (1, 0), { -1, 0 }, { 0, 1 }, { 0, -1 } })
    {
        // The samples lie at 112 and 12 on each axis, well inside the cap's edge.
        EXPECT_TRUE (opaque (dial.getPixelAt (62 + 50 * d.x, 62 + 50 * d.y)));
        // 62 + 61 = 123 is the last pixel of the 124-pixel image, and 62 - 61 = 1 is next to the
        // first. The clamp keeps the sample inside the image if the distance is raised.
        EXPECT_TRUE (isTransparent (dial.getPixelAt (juce::jlimit (0, 123, 62 + 61 * d.x), juce::jlimit (0, 123, 62 + 61 * d.y))));
    }
    // The white stripe 31 pixels out towards 214 degrees, nothing white the opposite way.
    const auto stripe = at ({ 62.0f, 62.0f }, 31.0f, 214.0f), opposite = at ({ 62.0f, 62.0f }, 31.0f, 34.0f);
    // The second angle is 214 - 180 = 34, so both samples have the same radius on opposite sides
    // of the centre. A white ring all the way round would pass the first check and fail the
    // second.
    EXPECT_GT (dial.getPixelAt (stripe.x, stripe.y).getBrightness(), 0.85f);
    EXPECT_LT (dial.getPixelAt (opposite.x, opposite.y).getBrightness(), 0.3f);
}

TEST (EmbeddedImages, DialShadowIsASoftRingHeavierToTheLowerRight)
{
    const auto shadow = decode (BinaryData::DialBlur_png, BinaryData::DialBlur_pngSize);
    int maxAlpha = 0;
    for (int y = 0; y < 141; ++y)
        for (int x = 0; x < 141; ++x)
            maxAlpha = juce::jmax (maxAlpha, (int) shadow.getPixelAt (x, y).getAlpha());
    // The two limits together ask for a shadow that is visible but translucent everywhere: the
    // strongest alpha must lie in 61..254.
    EXPECT_GT (maxAlpha, 60);
    EXPECT_LT (maxAlpha, 255) << "no opaque pixel";
    // The cap's middle is at (62, 62) here too, as in the dial image, not at the centre of this
    // larger image. The 17 extra pixels of width and height therefore lie to the right and below.
    EXPECT_EQ (shadow.getPixelAt (62, 62).getAlpha(), 0) << "a ring: nothing under the middle of the cap";
    // Compares (107, 107) with (17, 17), two points equally far from the cap's middle on one
    // diagonal, so only the direction of the shadow can make them differ.
    EXPECT_GT (shadow.getPixelAt (62 + 45, 62 + 45).getAlpha(), shadow.getPixelAt (62 - 45, 62 - 45).getAlpha());
}

TEST (EmbeddedImages, FaderCapGeometry)
{
    const auto cap = decode (BinaryData::Fader_png, BinaryData::Fader_pngSize);
    EXPECT_LE (difference (cap.getPixelAt (2, 16), juce::Colour (0xFF151515)), 12) << "rim";
    EXPECT_LE (difference (cap.getPixelAt (33, 8), juce::Colour (0xFF1C1C1C)), 30) << "face";
    // The columns are the middle and 27 pixels to either side. At each one the light line must be
    // exactly rows 15 and 16, with a sharp change to rows 14 and 17, so a blurred or shifted line
    // fails.
    for (int x : { 6, 33, 60 })
    {
        EXPECT_LE (difference (cap.getPixelAt (x, 15), juce::Colour (0xFFE1E1E1)), 4);
        EXPECT_LE (difference (cap.getPixelAt (x, 16), juce::Colour (0xFFE1E1E1)), 4);
        EXPECT_GT (difference (cap.getPixelAt (x, 14), juce::Colour (0xFFE1E1E1)), 200);
        EXPECT_GT (difference (cap.getPixelAt (x, 17), juce::Colour (0xFFE1E1E1)), 200);
    }
    // Symmetric about x = 33 (the cap covers 2..64), then only a faint shadow.
    EXPECT_TRUE (opaque (cap.getPixelAt (2, 10)) && opaque (cap.getPixelAt (63, 10)));
    // Opaque columns 2 to 63 put the cap's edges at 2 and 64, and their midpoint is (2 + 64) / 2 =
    // 33. The pixels just outside may carry shadow, so they are only required not to be opaque.
    EXPECT_FALSE (opaque (cap.getPixelAt (1, 10)));
    EXPECT_FALSE (opaque (cap.getPixelAt (64, 10)));
    // Covers the full width from row 32 to the last row, 44. The alpha limit lets the shadow
    // through but not the body of the cap.
    for (int y = 32; y < 45; ++y)
        for (int x = 0; x < 80; ++x)
            ASSERT_LT (cap.getPixelAt (x, y).getAlpha(), 160) << "shadow only below the cap at " << x << ", " << y;
}

TEST (EmbeddedImages, SwitchFrames)
{
    struct Case { const char* name; const char* data; int size; bool vertical; };
    for (const auto& c : { Case { "horizontal", BinaryData::SlideSwitch_png, BinaryData::SlideSwitch_pngSize, false },
                           Case { "vertical", BinaryData::SlideSwitchVertical_png, BinaryData::SlideSwitchVertical_pngSize, true } })
    {
        SCOPED_TRACE (c.name);
        const auto im = decode (c.data, c.size);
        // Each image holds two frames of equal height, off above on: 100 / 2 = 50 pixels each for
        // the horizontal switch and 122 / 2 = 61 for the vertical one.
        const int fh = im.getHeight() / 2, w = im.getWidth();
        // Sample along the track's axis: the far ends of the travel and the middle.
        auto sample = [&] (int frame, float along) {
            // `along` is a fraction of one frame, not of the whole image. For the horizontal
            // switch 0.31 gives x = (int) 26.04 = 26, at y = 25 when off and 75 when on. For the
            // vertical one 0.74 gives y = (int) 45.14 = 45 when off and 61 + 45 = 106 when on, at
            // x = 22.
            return c.vertical ? im.getPixelAt (w / 2, frame * fh + (int) (along * (float) fh))
                              : im.getPixelAt ((int) (along * (float) w), frame * fh + fh / 2);
        };
        // "start" is where the knob rests when off: left for horizontal, bottom for vertical.
        const float start = c.vertical ? 0.74f : 0.31f, end = c.vertical ? 0.25f : 0.69f, middle = 0.5f;
        // Both ends are checked in both frames, so swapped frames or a knob that does not move
        // would fail.
        EXPECT_TRUE (lightGrey (sample (0, start))) << "off: knob at its rest end";
        EXPECT_FALSE (lightGrey (sample (0, end)));
        EXPECT_LT (sample (0, middle).getBrightness(), 0.1f) << "off: black track";
        EXPECT_TRUE (lightGrey (sample (1, end))) << "on: knob at the other end";
        EXPECT_FALSE (lightGrey (sample (1, start)));
        EXPECT_TRUE (isOrange (sample (1, middle))) << "on: track filled with orange behind the knob";
        EXPECT_FALSE (isOrange (sample (0, middle)));
        EXPECT_TRUE (isTransparent (im.getPixelAt (0, 0)));
        // This is the top-left corner of the second frame, which must be clear like the first, so
        // nothing from the upper frame may spill into it.
        EXPECT_TRUE (isTransparent (im.getPixelAt (0, fh)));
    }
}

TEST (EmbeddedFonts, EachWeightLoadsWithFamilyAndStyle)
{
    struct Case { EmbeddedFont which; const char* data; int size; const char* weight; };
    // The order matters: the loop expects each row to set wider than the one before it, so the
    // rows must run from the lightest weight to the heaviest.
    const Case cases[] = {
        { EmbeddedFont::light, BinaryData::OpenSansLight_ttf, BinaryData::OpenSansLight_ttfSize, "Light" },
        { EmbeddedFont::regular, BinaryData::OpenSansRegular_ttf, BinaryData::OpenSansRegular_ttfSize, "Regular" },
        { EmbeddedFont::semiBold, BinaryData::OpenSansSemiBold_ttf, BinaryData::OpenSansSemiBold_ttfSize, "SemiBold" },
    };
    EmbeddedFonts::Handle fonts;
    float previousWidth = 0.0f;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.weight);
        // The face is first built straight from the embedded bytes, then the same weight is asked
        // for through EmbeddedFonts. A wrong file and a wrong mapping from enum to file thus fail
        // at different lines.
        auto face = juce::Typeface::createSystemTypefaceFor (c.data, (size_t) c.size);
        ASSERT_NE (face, nullptr);
        EXPECT_EQ (face->getName(), "Open Sans");
        EXPECT_EQ (face->getStyle(), c.weight);

        const auto f = fonts->font (c.which, 24.0f);
        EXPECT_EQ (f.getTypefaceName(), "Open Sans");
        EXPECT_EQ (f.getTypefaceStyle(), c.weight);
        EXPECT_FLOAT_EQ (f.getHeight(), 24.0f);
        // Heavier weights set wider: a real difference between the three files.
        const float width = f.getStringWidthFloat ("TARNWICK DRUMS");
        // The widths are comparable because text and height are the same for every weight. The
        // first weight is compared with 0, so it only has to be non-empty.
        EXPECT_GT (width, previousWidth);
        previousWidth = width;
    }
}

TEST (CustomLookAndFeel, ColoursAndTypeface)
{
    CustomLookAndFeel lnf;
    struct Case { int id; juce::uint32 argb; };
    const Case cases[] = {
        { juce::PopupMenu::backgroundColourId, 0xFFF0F0F0 }, { juce::PopupMenu::textColourId, 0xFF282828 },
        { juce::PopupMenu::highlightedBackgroundColourId, 0xFFBEBEBE }, { juce::TextButton::buttonColourId, 0xFFD05A27 },
        { juce::TextButton::textColourOffId, 0xFFFCFCFC }, { juce::TextEditor::outlineColourId, 0xFFD05A27 },
        { juce::TextEditor::focusedOutlineColourId, 0xFFD05A27 }, { juce::TextEditor::textColourId, 0xFF282828 },
        { juce::TextEditor::backgroundColourId, 0xFFFCFCFC }, { juce::Label::textColourId, 0xFFFFFFFF },
    };
    for (const auto& c : cases)
        EXPECT_EQ (lnf.findColour (c.id).getARGB(), c.argb) << "colour id 0x" << juce::String::toHexString (c.id);

    // The default-constructed font names none of the embedded faces, so the SemiBold answer has to
    // come from the look-and-feel.
    const auto face = lnf.getTypefaceForFont (juce::Font());
    ASSERT_NE (face, nullptr);
    EXPECT_EQ (face->getName(), "Open Sans");
    EXPECT_EQ (face->getStyle(), "SemiBold");
    juce::TextButton b;
    EXPECT_EQ (lnf.getTextButtonFont (b, 25).getTypefaceStyle(), "SemiBold");
    EXPECT_EQ (lnf.getPopupMenuFont().getTypefaceName(), "Open Sans");
}

TEST (CustomLookAndFeel, TextButtonBackground)
{
    CustomLookAndFeel lnf;
    const auto orange = juce::Colour (palette::accent);
    auto draw = [&] (juce::TextButton& b, bool over, bool down) {
        // The size is at least 1 by 1, because an image of zero width or height would not be
        // valid, and the 0 by 0 button below still needs something to draw into. The image starts
        // cleared, so a pixel left untouched is transparent.
        juce::Image im (juce::Image::ARGB, juce::jmax (1, b.getWidth()), juce::jmax (1, b.getHeight()), true);
        juce::Graphics g (im);
        // The mouse states are passed in as plain flags, so no real mouse is needed. Only the
        // enabled state comes from the button itself.
        lnf.drawButtonBackground (g, b, orange, over, down);
        return im;
    };
    juce::TextButton b ("Save");
    b.setSize (100, 25);
    // The expected colours are derived from the same orange that `draw` passes in, not from fixed
    // values, so a new accent colour does not break the cases below.
    const auto base = orange.withMultipliedSaturation (0.9f);
    struct Case { bool enabled, over, down; juce::Colour expected; };
    // The last row settles the priority: with both flags set the pressed contrast of 0.2 applies,
    // not the hover contrast of 0.05 nor a sum of the two. A disabled button keeps its colour at
    // half alpha.
    const Case cases[] = {
        { true, false, false, base },
        { false, false, false, base.withMultipliedAlpha (0.5f) },
        { true, true, false, base.contrasting (0.05f) },
        { true, false, true, base.contrasting (0.2f) },
        { true, true, true, base.contrasting (0.2f) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("enabled ") + (c.enabled ? "1" : "0") + " over " + (c.over ? "1" : "0") + " down " + (c.down ? "1" : "0"));
        b.setEnabled (c.enabled);
        const auto im = draw (b, c.over, c.down);
        // (50, 12) is the middle of the 100 by 25 button, away from the rounded corners. The small
        // tolerance absorbs rounding, as the half-transparent case loses some colour precision
        // when stored with premultiplied alpha.
        EXPECT_LE (difference (im.getPixelAt (50, 12), c.expected), 3);
        EXPECT_TRUE (isTransparent (im.getPixelAt (0, 0))) << "rounded corner, no outline";
    }
    // One pixel wide or high: nothing visible, no failure.
    for (auto size : { juce::Point<int> (1, 25), { 100, 1 }, { 0, 0 } })
    {
        b.setSize (size.x, size.y);
        const auto im = draw (b, false, false);
        // Any alpha above 0 counts, so even a faint trace of the background at these sizes fails.
        EXPECT_EQ (countPixels (im, [] (juce::Colour c) { return c.getAlpha() > 0; }), 0);
    }
}

TEST (AssetGenerator, CommittedImagesAreWhatTheGeneratorDraws)
{
    // If this fails after a change to tools/assetgen or to editor/ControlTable.h, run
    // tarnwick_assetgen assets/ and commit the PNGs it writes.
    EmbeddedFonts::Handle fonts;
    // The generator is given the embedded typefaces, so text in the images is drawn from the same
    // font files as the plug-in's and does not depend on the fonts installed on the machine.
    const assetgen::Fonts faces { fonts->typeface (EmbeddedFont::light), fonts->typeface (EmbeddedFont::regular),
                                  fonts->typeface (EmbeddedFont::semiBold) };
    const auto painted = assetgen::paintAll (faces);
    // The lookup below only goes from painted assets to table rows. The equal count covers the
    // other direction: an embedded image that the generator no longer draws makes the numbers
    // differ.
    ASSERT_EQ (painted.size(), std::size (images));

    for (const auto& asset : painted)
    {
        SCOPED_TRACE (asset.fileName);
        // Turns a file name into its resource name: Slide-Switch.png would become SlideSwitch_png.
        // The result has to match the `name` column of the table exactly.
        const auto resource = juce::String (asset.fileName).removeCharacters ("-").replaceCharacter ('.', '_');
        const ImageCase* committed = nullptr;
        for (const auto& c : images)
            if (resource == c.name)
                committed = &c;
        // The pointer stays null when no row matches, so this has to stop the test before
        // `committed` is dereferenced below.
        ASSERT_NE (committed, nullptr) << "no embedded image named " << resource;
        // Compared after the same trip through PNG that the committed file made (which rounds the
        // colour of translucent pixels); one level of tolerance absorbs rounding differences
        // between compilers, while a stale image differs by far more over many pixels.
        juce::MemoryOutputStream png;
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (asset.image, png));
        const auto roundTrip = decode (static_cast<const char*> (png.getData()), (int) png.getDataSize());
        EXPECT_TRUE (sameImage (roundTrip, decode (committed->data, committed->size), 1));
    }
}
