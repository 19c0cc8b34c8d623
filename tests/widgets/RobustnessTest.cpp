// Every widget must draw at any size, down to 0 x 0, with any value: NaN, infinities and values
// outside the range are drawn clamped, and odd member settings never produce NaN geometry.

#include <limits>

#include "WidgetTestSupport.h"
#include "widgets/Widgets.h"

using namespace widgettest;

namespace
{
// Puts the widgets through a grid of awkward values, sizes and member settings and paints each
// combination into an offscreen image. The helpers nest: exerciseSlider() walks the values and
// calls paintAtEverySize(), which walks the sizes. Those passes compare nothing, so they succeed
// by finishing every paint. Pixels are compared only in the undefined-value test, which sets a
// rendering at NaN against one at 0.0.
const double undefinedValue = std::numeric_limits<double>::quiet_NaN();
const double infiniteValue = std::numeric_limits<double>::infinity();
const double values[] = { undefinedValue, infiniteValue, -infiniteValue, -1.0e9, -0.5, 0.0, 0.5, 1.0, 2.0, 1.0e9 };
const juce::Point<int> sizes[] = { { 0, 0 }, { 1, 1 }, { 2, 2 }, { 5, 5 }, { 7, 300 }, { 300, 7 }, { 24, 24 }, { 48, 48 }, { 141, 141 }, { 1000, 30 } };

/** Paints into an image of at least 1 x 1 whatever the component's size. */
void paintAtEverySize (juce::Component& c)
{
    for (auto s : sizes)
    {
        c.setSize (s.x, s.y);
        juce::Image im (juce::Image::ARGB, juce::jmax (1, s.x), juce::jmax (1, s.y), true);
        juce::Graphics g (im);
        c.paintEntireComponent (g, false);
    }
}

template <typename SliderType>
void exerciseSlider (SliderType& s)
{
    // setValue() limits numbers outside the slider's range before they are stored, so large values
    // such as 1.0e9 reach the paint as a range end. The test that writes through the value object
    // covers the route without that limit.
    for (double v : values)
    {
        SCOPED_TRACE (juce::String ("value ") + juce::String (v));
        s.setValue (v, juce::dontSendNotification);
        paintAtEverySize (s);
    }
}
} // namespace

TEST (WidgetRobustness, SlidersDrawAtAnySizeAndValue)
{
    CustomLookAndFeel lnf;
    RotaryKnobQw knob;
    RotaryKnobSmall small;
    SliderTarnwick fader;
    ModeDial dial;
    // The look-and-feel is not owned by the sliders. It is declared before them so that it
    // outlives them, and the loop at the end clears each pointer again.
    for (juce::Slider* s : std::initializer_list<juce::Slider*> { &knob, &small, &fader, &dial })
        s->setLookAndFeel (&lnf);
    exerciseSlider (knob);
    exerciseSlider (small);
    exerciseSlider (fader);
    exerciseSlider (dial);

    // The sliders still hold the last entry of the value list, so the widths are tried with the
    // value at the top of the range.
    for (double width : { undefinedValue, -3.0, 0.0, 40.0, 1.0e6, infiniteValue })
    {
        SCOPED_TRACE (juce::String ("line width ") + juce::String (width));
        knob.lineWidth = width;
        small.lineWidth = width;
        fader.trackWidth = width;
        paintAtEverySize (knob);
        paintAtEverySize (small);
        paintAtEverySize (fader);
    }
    for (juce::Slider* s : std::initializer_list<juce::Slider*> { &knob, &small, &fader, &dial })
        s->setLookAndFeel (nullptr);
}

TEST (WidgetRobustness, UndefinedValueDrawsAsTheMinimum)
{
    auto compare = [] (auto& slider, int w, int h) {
        slider.setSize (w, h);
        slider.setValue (0.0, juce::dontSendNotification);
        const auto atMinimum = render (slider);
        slider.getValueObject().setValue (undefinedValue);   // bypasses the slider's own range checks
        // Without this guard a slider that turned NaN into 0.0 would make the comparison below
        // pass without testing the drawing. A failure leaves only this lambda call, so the
        // remaining sliders are still compared.
        ASSERT_TRUE (std::isnan (slider.getValue())) << "the undefined value must reach the drawing";
        const auto undefined = render (slider);
        EXPECT_TRUE (sameImage (undefined, atMinimum));
    };
    RotaryKnobQw knob;
    compare (knob, 68, 80);
    RotaryKnobSmall small;
    compare (small, 48, 48);
    SliderTarnwick fader;
    compare (fader, 80, 289);
    ModeDial dial;
    compare (dial, 141, 141);
}

TEST (WidgetRobustness, OtherWidgetsDrawAtAnySize)
{
    CustomLookAndFeel lnf;
    juce::Component parent;
    parent.setLookAndFeel (&lnf);

    ToggleBitmapSwitch sw, vsw;
    vsw.vertical = true;
    TriangleButton left, right;
    left.pointsLeft = true;
    LabelButton link;
    link.setButtonText ("https://example.com");
    LightIndicator lamp, bipolarLamp;
    bipolarLamp.bipolar = true;
    RoundedPanel panel;
    ModalOverlay overlay;
    InputDialog input;
    input.show ("A title long enough to need more than one line in a narrow dialog, and then some more",
                { "One", "Two", "Three", "Four", "Five" }, [] (juce::String, int) {});
    AboutDialog about;
    overlay.setContent (about);

    juce::Component* all[] = { &sw, &vsw, &left, &right, &link, &lamp, &bipolarLamp, &panel, &overlay, &input };
    // Being a child is enough here: look-and-feel lookup climbs the parent chain, and painting a
    // component directly does not need it to be visible.
    for (auto* c : all)
        parent.addChildComponent (c);

    // Only the two switches change between the passes; the other widgets are simply painted again.
    for (bool on : { false, true })
    {
        sw.setToggleState (on, juce::dontSendNotification);
        vsw.setToggleState (on, juce::dontSendNotification);
        for (auto* c : all)
            paintAtEverySize (*c);
    }
    for (float level : { std::nanf (""), std::numeric_limits<float>::infinity(), -1.0e30f, 0.5f })
    {
        lamp.level = level;
        bipolarLamp.level = level;
        paintAtEverySize (lamp);
        paintAtEverySize (bipolarLamp);
    }
    for (double t : { undefinedValue, -5.0, 0.0, 300.0, infiniteValue })
    {
        panel.outlineThickness = t;
        panel.cornerRadius = t;
        input.outlineThickness = t;
        paintAtEverySize (panel);
        paintAtEverySize (input);
    }
    parent.removeAllChildren();
    parent.setLookAndFeel (nullptr);
}
