// Renders every widget in its states onto one sheet, and the whole window's controls over the
// background, as PNGs in the build folder (widget-sheet.png, panel-preview.png) for people to look
// at. The assertions check what the eye would: each state looks different from the others, and
// every control of the window draws something where the table puts it.

#include "BinaryData.h"
#include "WidgetTestSupport.h"
#include "editor/ControlTable.h"
#include "widgets/Widgets.h"

using namespace widgettest;

namespace
{
// Draws widgets in chosen states and saves the result as pictures, while testing the same pixels.
// In the first test Sheet::place() paints each widget twice, once onto the sheet and once alone,
// and the lone images are collected in order so that neighbours of equal size can be compared. The
// second test paints the control table over a copy of the background and counts the changed pixels
// in each control's rectangle. Both finish through writePng(), which saves into the folder named
// by TARNWICK_BINARY_DIR, or into the temporary folder when that is empty.
juce::File outputFolder()
{
    const auto dir = juce::SystemStats::getEnvironmentVariable ("TARNWICK_BINARY_DIR", {});
    return dir.isNotEmpty() ? juce::File (dir) : juce::File::getSpecialLocation (juce::File::tempDirectory);
}

bool writePng (const juce::Image& image, const juce::File& file)
{
    // A FileOutputStream on an existing file writes after its present contents, so a picture from
    // an earlier run has to be removed first.
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    // The open check comes first so that nothing is encoded into a stream that failed to open. The
    // stream closes on return, which lets the caller read the file back at once.
    return out.openedOk() && png.writeImageToStream (image, out);
}

struct Sheet
{
    juce::Image image { juce::Image::RGB, 1200, 940, true };
    // Must stay declared after the image, because members are initialised in declaration order and
    // this context draws into it.
    juce::Graphics g { image };
    juce::Font captionFont = makeEmbeddedFont (EmbeddedFont::semiBold, 11.0f);

    Sheet()
    {
        const auto tile = juce::ImageCache::getFromMemory (BinaryData::Background_png, BinaryData::Background_pngSize);
        g.setTiledImageFill (tile, 0, 0, 1.0f);
        g.fillAll();
    }

    /** Draws a component at (x, y) with a caption under it; returns its rendering alone for comparisons. */
    juce::Image place (juce::Component& c, int x, int y, const juce::String& caption)
    {
        const auto alone = render (c);
        {
            // The saved state ends with this block, so the shifted origin is undone and the
            // caption below is placed in sheet coordinates.
            juce::Graphics::ScopedSaveState state (g);
            g.setOrigin (x, y);
            c.paintEntireComponent (g, false);
        }
        g.setColour (juce::Colour (0xA0FFFFFF));
        g.setFont (captionFont);
        // The caption box reaches 20 pixels past the widget on both sides. A 68 x 80 knob at (20,
        // 20) gets a box 108 wide starting at (0, 102).
        g.drawText (caption, x - 20, y + c.getHeight() + 2, c.getWidth() + 40, 14, juce::Justification::centred);
        return alone;
    }
};
} // namespace

TEST (WidgetSheet, EveryWidgetInItsStates)
{
    CustomLookAndFeel lnf;
    Sheet sheet;
    // The order of insertion matters, since the check at the end compares each image with the one
    // before it.
    std::vector<juce::Image> states;

    int x = 20;
    for (double v : { 0.0, 0.3, 0.5, 1.0 })
        for (bool hover : { false, true })
        {
            RotaryKnobQw knob;
            knob.setSize (68, 80);
            knob.setValue (v, juce::dontSendNotification);
            knob.hovered = hover;
            states.push_back (sheet.place (knob, x, 20, juce::String (v) + (hover ? " hover" : "")));
            RotaryKnobSmall small;
            small.setSize (48, 48);
            small.setValue (v, juce::dontSendNotification);
            small.hovered = hover;
            states.push_back (sheet.place (small, x + 10, 130, juce::String (v) + (hover ? " hover" : "")));
            x += 90;
        }

    // Six columns 90 pixels apart: the last fader starts at x = 470 and ends at 550, clear of the
    // dials that begin at 570.
    x = 20;
    for (double v : { 0.0, 0.5, 1.0 })
        for (bool hover : { false, true })
        {
            SliderTarnwick fader;
            fader.setSize (80, 289);
            fader.setValue (v, juce::dontSendNotification);
            fader.hovered = hover;
            states.push_back (sheet.place (fader, x, 210, juce::String (v) + (hover ? " hover" : "")));
            x += 90;
        }

    for (int k = 0; k < 6; ++k)
    {
        ModeDial dial;
        dial.setSize (141, 141);
        // Each value is the middle of one sixth of the span from 0 to 1, well away from the
        // boundaries: k = 0 gives about 0.083 and k = 5 about 0.917.
        dial.setValue ((k + 0.5) / 6.0, juce::dontSendNotification);
        // Three dials to a row. For k = 4 the column is 1 and the row is 1, which gives (720, 375)
        // and the caption E.
        states.push_back (sheet.place (dial, 570 + (k % 3) * 150, 210 + (k / 3) * 165, juce::String::charToString ((juce::juce_wchar) ('A' + k))));
    }

    x = 20;
    for (bool vertical : { false, true })
        for (bool on : { false, true })
        {
            ToggleBitmapSwitch sw;
            sw.vertical = vertical;
            sw.setSize (vertical ? 50 : 84, vertical ? 60 : 50);
            sw.setToggleState (on, juce::dontSendNotification);
            states.push_back (sheet.place (sw, x, 540, on ? "on" : "off"));
            x += 100;
        }

    for (int i = 0; i < 6; ++i)
    {
        LightIndicator lamp;
        lamp.setSize (24, 24);
        lamp.bipolar = i >= 3;
        // The first three lamps get 0, 0.5 and 1; the bipolar ones, i = 3 to 5, get -1, 0 and 1.
        lamp.level = lamp.bipolar ? (float) (i - 4) : (float) i / 2.0f;
        states.push_back (sheet.place (lamp, 440 + i * 50, 555, juce::String (lamp.level) + (lamp.bipolar ? " bi" : "")));
    }

    x = 760;
    for (bool left : { true, false })
        for (bool over : { false, true })
        {
            TriangleButton arrow;
            // This arrow has no parent to inherit a look-and-feel from, so it is given one
            // directly and releases it before the loop pass destroys the arrow.
            arrow.setLookAndFeel (&lnf);
            arrow.pointsLeft = left;
            arrow.setSize (18, 20);
            arrow.setState (over ? juce::Button::buttonOver : juce::Button::buttonNormal);
            states.push_back (sheet.place (arrow, x, 555, over ? "over" : "normal"));
            arrow.setLookAndFeel (nullptr);
            x += 50;
        }

    // Serves only as the parent that hands its look-and-feel down. It is never painted itself,
    // because place() paints each child directly.
    juce::Component dialogs;
    dialogs.setLookAndFeel (&lnf);
    InputDialog input;
    dialogs.addAndMakeVisible (input);
    input.show ("Save Preset", { "Save", "Cancel" }, [] (juce::String, int) {});
    input.textField().setText ("Deep Kick 3");
    states.push_back (sheet.place (input, 20, 650, "InputDialog"));
    AboutDialog about;
    dialogs.addAndMakeVisible (about);
    about.setSize (550, 180);
    states.push_back (sheet.place (about, 500, 650, "AboutDialog"));
    LabelButton link;
    dialogs.addAndMakeVisible (link);
    link.setColour (juce::Label::textColourId, juce::Colours::white);
    link.setButtonText ("hovered link");
    link.setSize (215, 24);
    link.hovered = true;
    states.push_back (sheet.place (link, 530, 860, "LabelButton hover"));

    // Each rendering differs from the one before it (every state shows), except where a widget
    // was placed twice in a row on purpose, which this sheet never does.
    for (size_t i = 1; i < states.size(); ++i)
        if (states[i].getBounds() == states[i - 1].getBounds())
        {
            // sameImage() also reports a mismatch for images of different sizes, so the condition
            // above keeps this to pairs where the pixels decide. With zero tolerance, one
            // differing pixel is enough.
            EXPECT_FALSE (sameImage (states[i], states[i - 1])) << "state " << i << " looks like state " << (i - 1);
        }

    const auto file = outputFolder().getChildFile ("widget-sheet.png");
    ASSERT_TRUE (writePng (sheet.image, file)) << file.getFullPathName();
    // Decoding the saved file shows that it is a readable picture, beyond the writer having
    // reported success.
    EXPECT_TRUE (juce::ImageFileFormat::loadFrom (file).isValid());
    dialogs.removeAllChildren();
    dialogs.setLookAndFeel (nullptr);
}

TEST (WidgetSheet, WindowPreviewPutsEveryControlOnItsPrintedPlace)
{
    const auto background = juce::ImageCache::getFromMemory (BinaryData::bg100_png, BinaryData::bg100_pngSize);
    ASSERT_EQ (background.getWidth(), 1530);
    // Images share their pixels when assigned, so a real copy is needed: drawing must alter
    // neither the cached image nor the background that the final count compares against.
    juce::Image preview = background.createCopy();
    juce::Graphics g (preview);

    for (const auto& c : controls::table)
    {
        std::unique_ptr<juce::Component> widget;
        // Spreads the controls over different positions: parameter index 0 gives 0.74, index 1
        // gives 0.11 and index 2 gives 0.48.
        const double value = std::fmod (0.37 * (c.parameterIndex + 2), 1.0);
        // A new Kind needs its own case, because the widget pointer starts empty and is
        // dereferenced straight after the switch.
        switch (c.kind)
        {
            case controls::Kind::modeDial:     { auto d = std::make_unique<ModeDial>(); d->setValue (0.2); widget = std::move (d); break; }
            case controls::Kind::fader:        { auto f = std::make_unique<SliderTarnwick>(); f->setValue (value); widget = std::move (f); break; }
            case controls::Kind::knob:         { auto k = std::make_unique<RotaryKnobQw>(); k->setValue (value); widget = std::move (k); break; }
            case controls::Kind::smallKnob:    { auto k = std::make_unique<RotaryKnobSmall>(); k->setValue (value); widget = std::move (k); break; }
            case controls::Kind::lamp:         { auto l = std::make_unique<LightIndicator>(); l->level = c.x < 100 ? 1.0f : 0.2f; widget = std::move (l); break; }
            case controls::Kind::toggleSwitch:
            case controls::Kind::verticalSwitch:
            {
                auto s = std::make_unique<ToggleBitmapSwitch>();
                s->vertical = c.kind == controls::Kind::verticalSwitch;
                s->setToggleState (c.parameterIndex % 2 == 0, juce::dontSendNotification);
                widget = std::move (s);
                break;
            }
        }
        widget->setBounds (c.x, c.y, c.width, c.height);
        // setOrigin() adds to the current origin, so each pass must restore the state or the next
        // control would be offset by this one's position.
        juce::Graphics::ScopedSaveState state (g);
        g.setOrigin (c.x, c.y);
        // Clipping keeps a control that paints past its bounds from adding changed pixels to a
        // neighbour's rectangle.
        g.reduceClipRegion (0, 0, c.width, c.height);
        widget->paintEntireComponent (g, false);
    }
    // The preset bar as the editor draws it.
    {
        g.setColour (juce::Colour (palette::labelText));
        g.setFont (makeEmbeddedFont (EmbeddedFont::regular, 36.0f));
        g.drawText ("DEEP KICK 3", 525, 994, 480, 40, juce::Justification::centred);
        g.drawText ("TUNE: 440.0 Hz", 1090, 994, 400, 40, juce::Justification::centredRight);
        TriangleButton prev, next;
        prev.pointsLeft = true;
        for (auto* b : { &prev, &next })
        {
            b->setColour (juce::Label::textColourId, juce::Colours::white);
            b->setSize (18, 20);
        }
        juce::Graphics::ScopedSaveState state (g);
        g.setOrigin (25, 1005);
        prev.paintEntireComponent (g, false);
        // Relative to the origin set for the first arrow, so the second one lands at (55, 1005).
        g.setOrigin (30, 0);
        next.paintEntireComponent (g, false);
        g.resetToDefaultState();
        g.setColour (juce::Colour (0x40FFFFFF));
        juce::Path corner;
        corner.addTriangle (1498, 1050, 1530, 1018, 1530, 1050);
        g.fillPath (corner);
    }

    for (const auto& c : controls::table)
    {
        SCOPED_TRACE (c.caption);
        int changed = 0;
        for (int y = c.y; y < c.y + c.height; ++y)
            for (int x = c.x; x < c.x + c.width; ++x)
                changed += preview.getPixelAt (x, y) != background.getPixelAt (x, y) ? 1 : 0;
        // More than a twentieth of the rectangle must differ, in integer arithmetic: a 68 x 80
        // control needs over 272 changed pixels.
        EXPECT_GT (changed, c.width * c.height / 20) << "the control draws over its place";
    }

    // The expectations above do not stop the test, so the picture is written even when a control
    // fails its count and can be looked at.
    const auto file = outputFolder().getChildFile ("panel-preview.png");
    ASSERT_TRUE (writePng (preview, file)) << file.getFullPathName();
}
