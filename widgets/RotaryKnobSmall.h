#pragma once
// The small knob: a light ring with an orange pointer, no value arc.

#include <juce_gui_basics/juce_gui_basics.h>

class RotaryKnobSmall : public juce::Slider
{
public:
    RotaryKnobSmall();
    ~RotaryKnobSmall() override;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    bool hovered = false;
    double lineWidth = 3.0;
};
