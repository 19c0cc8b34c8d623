#pragma once
// An on/off slide switch drawn from a two-frame bitmap: the top frame off, the bottom frame on.
// It has no hover or pressed look; only a completed click changes it.

#include <juce_gui_basics/juce_gui_basics.h>

class ToggleBitmapSwitch : public juce::ToggleButton
{
public:
    ToggleBitmapSwitch();
    ~ToggleBitmapSwitch() override;

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    /** Draw the vertical switch (SlideSwitchVertical_png) instead of the horizontal one. */
    bool vertical = false;
    juce::Image horizontalImage;   // SlideSwitch_png, two frames of 84 x 50
    juce::Image verticalImage;     // SlideSwitchVertical_png, two frames of 44 x 61
};
