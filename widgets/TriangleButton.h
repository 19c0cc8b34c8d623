#pragma once
// A filled arrow head, pointing right (or left), used to step through presets.

#include <juce_gui_basics/juce_gui_basics.h>

class TriangleButton : public juce::Button
{
public:
    TriangleButton();
    ~TriangleButton() override;

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    bool pointsLeft = false;
};
