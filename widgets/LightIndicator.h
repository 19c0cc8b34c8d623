#pragma once
// A round red lamp whose brightness follows `level`. Opaque: it repaints its own backdrop, so the
// editor's 60 Hz refresh redraws only the lamp, never the background behind it.

#include <juce_gui_basics/juce_gui_basics.h>

class LightIndicator : public juce::Component
{
public:
    LightIndicator();
    ~LightIndicator() override;

    void paint (juce::Graphics&) override;

    /** The colour drawn for a level (0 dark to 1 lit; -1 to 1 when bipolar). */
    static juce::Colour lampColourFor (float level, bool bipolar) noexcept;

    /** Sets `level` and repaints only when the lamp's colour changes, so a steady lamp costs no
        drawing. Returns whether it repainted. */
    bool showLevel (float newLevel);

    /** Brightness: 0 dark to 1 lit, or -1 to 1 when `bipolar`. The owner writes it, then repaints
        (or hands it to showLevel). */
    float level = 0.0f;
    juce::Image backgroundImage;   // Background_png, 24 x 24
    bool bipolar = false;
};
