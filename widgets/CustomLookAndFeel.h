#pragma once
// The look of the framework controls the window still uses: popup menus, text buttons, text
// fields and labels. Everything else in the window draws itself.

#include <juce_gui_basics/juce_gui_basics.h>

#include "widgets/EmbeddedFonts.h"
#include "widgets/Palette.h"

class CustomLookAndFeel : public juce::LookAndFeel_V4
{
public:
    CustomLookAndFeel();

    /** Text-button body: a flat rounded fill, lighter or darker when pressed or hovered. */
    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    // The framework resolves plain fonts through the process-wide default look-and-feel, which a
    // plug-in must not replace; these two hand the embedded face to the controls drawn with us.
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    juce::Font getPopupMenuFont() override;

private:
    EmbeddedFonts::Handle fonts;
};
