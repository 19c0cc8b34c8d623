#include "widgets/LabelButton.h"

LabelButton::LabelButton() : juce::Button (juce::String()) {}

LabelButton::~LabelButton() = default;

// Hover is tracked here instead of through juce::Button, whose mouse-over state would also
// change how a press is drawn; a link only brightens.
void LabelButton::mouseEnter (const juce::MouseEvent&)
{
    hovered = true;
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    repaint();
}

void LabelButton::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
    setMouseCursor (juce::MouseCursor::NormalCursor);
    repaint();
}

void LabelButton::paintButton (juce::Graphics& g, bool, bool)
{
    g.setFont (fonts->font (EmbeddedFont::light, 24.0f));
    g.setColour (findColour (juce::Label::textColourId).withAlpha (hovered ? 0.9f : 0.7f));
    g.drawText (getButtonText(), getLocalBounds(), juce::Justification::centred, true);
}
