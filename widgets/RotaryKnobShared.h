#pragma once
// What the two knobs have in common: their slider settings and the pointer bar.

#include <juce_gui_basics/juce_gui_basics.h>

namespace knobs
{
inline void configure (juce::Slider& s)
{
    s.setTextBoxStyle (juce::Slider::NoTextBox, false, 70, 25);
    s.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    s.setRange (0.0, 1.0, 0.0);
}

/** The pointer's rotation, clockwise from its nine o'clock rest, at proportion p: it stops
    0.6 T degrees inside each end of the 270-degree arc so its square end never pokes past it. */
inline float pointerAngle (float p, float lineWidth) noexcept
{
    const float g = lineWidth / 300.0f;
    return ((1.5f - 2.0f * g) * p - (0.25f - g)) * juce::MathConstants<float>::pi;
}

/** Adds the pointer bar starting at x0 on the centre line, turned to proportion p about (c, c). */
inline void addPointer (juce::Path& path, float x0, float c, float lineWidth, float p)
{
    const float T = lineWidth;
    path.addLineSegment ({ x0 - T / 2.0f + T / 100.0f, c, x0 + 10.0f, c }, T);
    path.applyTransform (juce::AffineTransform::rotation (pointerAngle (p, T), c, c));
}
} // namespace knobs
