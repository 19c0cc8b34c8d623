#pragma once
// The dark rounded panel that dialogs stand on.

#include <juce_gui_basics/juce_gui_basics.h>

#include "widgets/Palette.h"

class RoundedPanel : public juce::Component
{
public:
    RoundedPanel();
    ~RoundedPanel() override;

    void paint (juce::Graphics&) override;

    juce::Colour outlineColour { palette::accent };
    double outlineThickness = 1.5;
    double cornerRadius = 10.0;
};
