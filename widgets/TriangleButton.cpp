#include "widgets/TriangleButton.h"

TriangleButton::TriangleButton() : juce::Button (juce::String()) {}

TriangleButton::~TriangleButton() = default;

void TriangleButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    // The apex on a whole pixel row keeps the point crisp at odd heights.
    const float m = (float) (getHeight() / 2);

    juce::Path triangle;
    if (pointsLeft)
        triangle.addTriangle (w, 0.0f, 0.0f, m, w, h);
    else
        triangle.addTriangle (0.0f, 0.0f, w, m, 0.0f, h);

    g.setColour (findColour (juce::Label::textColourId).withAlpha (shouldDrawButtonAsHighlighted ? 0.7f : 0.5f));
    g.fillPath (triangle);
}
