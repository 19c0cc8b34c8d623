/*
 * Paints a rotary slider as a pointer and a ring, using the same settings and pointer geometry as
 * the larger knob. The hover flag set by the mouse handlers brightens both colours at the next
 * paint.
 */
#include "widgets/RotaryKnobSmall.h"

#include "widgets/DrawingGuards.h"
#include "widgets/RotaryKnobShared.h"

RotaryKnobSmall::RotaryKnobSmall()
{
    knobs::configure (*this);
}

RotaryKnobSmall::~RotaryKnobSmall() = default;

void RotaryKnobSmall::mouseEnter (const juce::MouseEvent& e)
{
    hovered = true;
    juce::Slider::mouseEnter (e);
}

void RotaryKnobSmall::mouseExit (const juce::MouseEvent& e)
{
    hovered = false;
    juce::Slider::mouseExit (e);
}

void RotaryKnobSmall::paint (juce::Graphics& g)
{
    const float T = drawing::usableLength (lineWidth);
    const float c = (float) getWidth() / 2.0f;
    const float R = c - T / 2.0f - 1.0f;
    // Written as a negated test so that a NaN radius also returns here.
    if (! (R > 0.0f))
        return;

    const auto p = (float) drawing::proportionOf (*this);
    juce::Path path;

    g.setColour (hovered ? juce::Colour (0xFFD05A27).brighter (0.3f) : juce::Colour (0xFFD05A27));
    // The bar starts at the ring's left edge and reaches 10 pixels inwards before being rotated;
    // the ring is stroked afterwards and covers its outer end.
    knobs::addPointer (path, c - R, c, T, p);
    g.fillPath (path);

    path.clear();
    g.setColour (hovered ? juce::Colour (0xFFA09D93).brighter (0.3f) : juce::Colour (0xFFA09D93));
    path.addEllipse (c - R, c - R, 2.0f * R, 2.0f * R);
    g.strokePath (path, juce::PathStrokeType (T));
}
