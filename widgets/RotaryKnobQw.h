#pragma once
// The large knob: a grey 270-degree track that fills with orange up to the value, around a
// light ring with a pointer. Drawn in the square at the top of the component.

#include <juce_gui_basics/juce_gui_basics.h>

class RotaryKnobQw : public juce::Slider
{
public:
    RotaryKnobQw();
    ~RotaryKnobQw() override;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    /** The mouse is over the knob: every colour is drawn brighter. */
    bool hovered = false;
    /** Stroke width of every line, in pixels. */
    double lineWidth = 3.0;
};
