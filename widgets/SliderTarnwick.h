#pragma once
// The vertical fader: a thin track filling with orange from the bottom, under a bitmap cap.
// Moved by vertical drag relative to where the drag starts; a click does not jump.

#include <juce_gui_basics/juce_gui_basics.h>

class SliderTarnwick : public juce::Slider
{
public:
    SliderTarnwick();
    ~SliderTarnwick() override;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    bool hovered = false;
    /** The cap (Fader_png, 80 x 45); its centre line sits on x = 33 like the track. */
    juce::Image thumbImage;
    /** Track width in pixels. */
    double trackWidth = 6.0;
};
