/*
 * Sets the colours and default typeface for menus, text buttons and text fields once, at
 * construction; the framework then calls the overrides to draw button bodies and pick fonts. A
 * control is affected only while this object is its look-and-feel, directly or through a parent.
 */
#include "widgets/CustomLookAndFeel.h"

CustomLookAndFeel::CustomLookAndFeel()
{
    setColour (juce::PopupMenu::backgroundColourId, juce::Colour (palette::menuBackground));
    setColour (juce::PopupMenu::textColourId, juce::Colour (palette::darkText));
    setColour (juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (palette::menuHighlight));
    setColour (juce::TextButton::buttonColourId, juce::Colour (palette::accent));
    setColour (juce::TextButton::textColourOffId, juce::Colour (palette::lightField));
    setColour (juce::TextEditor::outlineColourId, juce::Colour (palette::accent));
    setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (palette::accent));
    setColour (juce::TextEditor::textColourId, juce::Colour (palette::darkText));
    setColour (juce::TextEditor::backgroundColourId, juce::Colour (palette::lightField));

    setDefaultSansSerifTypeface (fonts->typeface (EmbeddedFont::semiBold));
}

void CustomLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                                              bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    const auto local = button.getLocalBounds().toFloat();
    // Half a pixel comes off each side, so a 100 by 25 button fills 99 by 24 from (0.5, 0.5); the
    // clamp keeps a zero-sized button from giving a negative size.
    const juce::Rectangle<float> bounds (local.getX() + 0.5f, local.getY() + 0.5f,
                                         juce::jmax (0.0f, local.getWidth() - 1.0f),
                                         juce::jmax (0.0f, local.getHeight() - 1.0f));

    auto colour = backgroundColour.withMultipliedSaturation (button.hasKeyboardFocus (true) ? 1.3f : 0.9f)
                                  .withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f);

    // Pressed is tested first, so a button both hovered and pressed gets the stronger 0.2 shift.
    if (shouldDrawButtonAsDown || shouldDrawButtonAsHighlighted)
        colour = colour.contrasting (shouldDrawButtonAsDown ? 0.2f : 0.05f);

    g.setColour (colour);
    g.fillRoundedRectangle (bounds, 2.0f);
}

juce::Font CustomLookAndFeel::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    // The text scales with the button up to a cap: height 25 gives 15, while height 40 would give
    // 24 and stops at 16.
    return fonts->font (EmbeddedFont::semiBold, juce::jmin (16.0f, (float) buttonHeight * 0.6f));
}

juce::Font CustomLookAndFeel::getPopupMenuFont()
{
    return fonts->font (EmbeddedFont::semiBold, 17.0f);
}
