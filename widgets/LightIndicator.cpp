#include "widgets/LightIndicator.h"

#include "BinaryData.h"

LightIndicator::LightIndicator()
    : backgroundImage (juce::ImageCache::getFromMemory (BinaryData::Background_png, BinaryData::Background_pngSize))
{
    setOpaque (true);
    setPaintingIsUnclipped (true);
}

LightIndicator::~LightIndicator() = default;

juce::Colour LightIndicator::lampColourFor (float level, bool bipolar) noexcept
{
    float x = bipolar ? (level + 1.0f) / 2.0f : level;
    if (std::isnan (x))
        x = 0.0f;   // an undefined level shows dark rather than an undefined colour
    x = juce::jlimit (0.0f, 1.0f, x);
    return juce::Colour (0xFFDA2F2F).interpolatedWith (juce::Colour (0xFF370808), 1.0f - x);
}

bool LightIndicator::showLevel (float newLevel)
{
    const bool changed = lampColourFor (newLevel, bipolar) != lampColourFor (level, bipolar);
    level = newLevel;
    if (changed)
        repaint();
    return changed;
}

void LightIndicator::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();

    if (backgroundImage.isValid())
    {
        g.drawImage (backgroundImage, 0, 0, 24, 24, 0, 0, 24, 24);
        // Opaque components must cover every pixel they own; a lamp sized larger than its tile
        // repeats the tile rather than leaving stale pixels around it.
        if (w > 24 || h > 24)
        {
            juce::Graphics::ScopedSaveState state (g);
            g.excludeClipRegion ({ 0, 0, 24, 24 });
            g.setTiledImageFill (backgroundImage, 0, 0, 1.0f);
            g.fillRect (0, 0, w, h);
        }
    }

    if (w > 8 && h > 8)
    {
        g.setColour (lampColourFor (level, bipolar));
        g.fillEllipse (4.0f, 4.0f, (float) w - 8.0f, (float) h - 8.0f);
    }
    if (w > 6 && h > 6)
    {
        g.setColour (juce::Colour (0xFF151515));
        g.drawEllipse (3.0f, 3.0f, (float) w - 6.0f, (float) h - 6.0f, 4.0f);
    }
}
