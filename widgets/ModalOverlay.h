#pragma once
// Dims the whole window and hosts one dialog, centred. A press on the dimmed area hides it.
// The dialogs belong to the editor, so the overlay only watches its content: a dialog destroyed
// while hosted simply leaves the overlay empty.

#include <juce_gui_basics/juce_gui_basics.h>

class ModalOverlay : public juce::Component
{
public:
    ModalOverlay();
    ~ModalOverlay() override;

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    /** Replaces the hosted dialog by `dialog` (removing the previous one), centres it, and shows the overlay. */
    void show (juce::Component& dialog);
    /** Makes `dialog` the hosted dialog as show() does, but leaves the overlay hidden or visible as it is. */
    void setContent (juce::Component& dialog);

    bool closeOnClick = true;
    /** The hosted dialog, not owned; null once that dialog is destroyed. */
    juce::Component::SafePointer<juce::Component> content;
};
