#include "widgets/ModalOverlay.h"

ModalOverlay::ModalOverlay() = default;

ModalOverlay::~ModalOverlay()
{
    // The hosted dialog is not ours: let it go, don't delete it.
    content = nullptr;
    removeAllChildren();
}

void ModalOverlay::mouseDown (const juce::MouseEvent&)
{
    // Presses inside the dialog go to the dialog; only the dimmed area reaches here.
    if (closeOnClick)
        setVisible (false);
}

void ModalOverlay::paint (juce::Graphics& g)
{
    // Stays above anything added to the window after it, and keeps keyboard focus inside.
    toFront (true);
    setPaintingIsUnclipped (true);
    g.fillAll (juce::Colour (0xB2000000));
}

void ModalOverlay::resized()
{
    if (content != nullptr)
        content->setCentreRelative (0.5f, 0.5f);
}

void ModalOverlay::setContent (juce::Component& dialog)
{
    removeAllChildren();
    content = &dialog;
    addAndMakeVisible (dialog);
    dialog.setCentreRelative (0.5f, 0.5f);
}

void ModalOverlay::show (juce::Component& dialog)
{
    setContent (dialog);
    setVisible (true);
}
