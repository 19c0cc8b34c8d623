/*
 * Paints a rotary slider as a track, a value arc, an inner ring and a pointer, all sized from the
 * component's width alone. The mouse handlers only record hovering and pass the event on to the
 * slider; paint reads that flag to choose colours. Track and value arc meet at one angle computed
 * from the slider's proportion.
 */
#include "widgets/RotaryKnobQw.h"

#include "widgets/DrawingGuards.h"
#include "widgets/RotaryKnobShared.h"

RotaryKnobQw::RotaryKnobQw()
{
    knobs::configure (*this);
}

RotaryKnobQw::~RotaryKnobQw() = default;

void RotaryKnobQw::mouseEnter (const juce::MouseEvent& e)
{
    hovered = true;
    juce::Slider::mouseEnter (e);
}

void RotaryKnobQw::mouseExit (const juce::MouseEvent& e)
{
    hovered = false;
    juce::Slider::mouseExit (e);
}

void RotaryKnobQw::paint (juce::Graphics& g)
{
    const int w = getWidth();
    const float T = drawing::usableLength (lineWidth);
    const float c = (float) w / 2.0f;
    // Half the stroke plus one pixel keeps the line inside the width: 80 wide with a 3 pixel
    // stroke gives 37.5, so its outer edge is at 39 of 40.
    const float R = (float) (w / 2) - T / 2.0f - 1.0f;
    if (! (R > 0.0f))
        return;   // too small for any of the knob to fit

    const auto p = (float) drawing::proportionOf (*this);
    // Angles run clockwise from twelve o'clock: p = 0 gives -0.75 pi, 0.5 gives 0 and 1 gives 0.75
    // pi.
    const float v = (1.5f * p - 0.75f) * juce::MathConstants<float>::pi;
    const juce::PathStrokeType stroke (T);
    juce::Path path;

    g.setColour (hovered ? juce::Colour (0x75666666).brighter (0.1f) : juce::Colour (0x75666666));
    path.addArc (c - R, c - R, 2.0f * R, 2.0f * R, v, 0.75f * juce::MathConstants<float>::pi, true);
    g.strokePath (path, stroke);

    path.clear();
    g.setColour (hovered ? juce::Colour (0xFFD05A27).brighter (0.3f) : juce::Colour (0xFFD05A27));
    path.addArc (c - R, c - R, 2.0f * R, 2.0f * R, -0.75f * juce::MathConstants<float>::pi, v, true);
    g.strokePath (path, stroke);

    const float Ri = R - 3.0f * T;
    if (! (Ri > 0.0f))
        return;

    const auto body = hovered ? juce::Colour (0xFFA09D93).brighter (0.3f) : juce::Colour (0xFFA09D93);
    path.clear();
    g.setColour (body);
    path.addEllipse (c - Ri, c - Ri, 2.0f * Ri, 2.0f * Ri);
    g.strokePath (path, stroke);

    path.clear();
    knobs::addPointer (path, c - Ri, c, T, p);
    g.fillPath (path);
}
