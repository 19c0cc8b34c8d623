/*
 * Fills a rounded rectangle and strokes its outline on the same edge, with sizes passed through
 * the shared drawing guards.
 */
#include "widgets/RoundedPanel.h"

#include "widgets/DrawingGuards.h"

RoundedPanel::RoundedPanel() = default;

RoundedPanel::~RoundedPanel() = default;

void RoundedPanel::paint (juce::Graphics& g)
{
    const float t = drawing::usableLength (outlineThickness);
    const float r = drawing::usableLength (cornerRadius);
    // A stroke straddles its path, so insetting by half the thickness keeps it within the bounds:
    // 1.5 insets by 0.75.
    const juce::Rectangle<float> area (t / 2.0f, t / 2.0f, (float) getWidth() - t, (float) getHeight() - t);
    if (area.getWidth() <= 0.0f || area.getHeight() <= 0.0f)
        return;

    g.setColour (juce::Colour (palette::panelFill));
    g.fillRoundedRectangle (area, r);
    if (t > 0.0f)
    {
        g.setColour (outlineColour);
        g.drawRoundedRectangle (area, r, t);
    }
}
