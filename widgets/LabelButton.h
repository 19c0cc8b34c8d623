#pragma once
// A button that is only a line of light text, used as a link.

#include <juce_gui_basics/juce_gui_basics.h>

#include "widgets/EmbeddedFonts.h"

class LabelButton : public juce::Button
{
public:
    LabelButton();
    ~LabelButton() override;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    bool hovered = false;

private:
    EmbeddedFonts::Handle fonts;
};
