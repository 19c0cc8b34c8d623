#pragma once
// The six-position mode selector: a bitmap cap turned in steps of 0.6 rad over a fixed shadow.

#include <juce_gui_basics/juce_gui_basics.h>

class ModeDial : public juce::Slider
{
public:
    ModeDial();
    ~ModeDial() override;

    void paint (juce::Graphics&) override;

    /** The position (0 to 5) a value shows: the same quantisation as the mode parameter. */
    static int positionFor (double proportion) noexcept;
    /** The cap's rotation in radians, clockwise, for a position. */
    static float rotationFor (int position) noexcept;

    juce::Image dialImage;     // Dial_png, 124 x 124, turned about (62, 62)
    juce::Image shadowImage;   // DialBlur_png, 141 x 141, never turned
};
