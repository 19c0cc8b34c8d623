#include "widgets/SliderTarnwick.h"

#include "BinaryData.h"
#include "widgets/DrawingGuards.h"
#include "widgets/RotaryKnobShared.h"

SliderTarnwick::SliderTarnwick()
    : thumbImage (juce::ImageCache::getFromMemory (BinaryData::Fader_png, BinaryData::Fader_pngSize))
{
    knobs::configure (*this);
}

SliderTarnwick::~SliderTarnwick() = default;

void SliderTarnwick::mouseEnter (const juce::MouseEvent& e)
{
    hovered = true;
    juce::Slider::mouseEnter (e);
}

void SliderTarnwick::mouseExit (const juce::MouseEvent& e)
{
    hovered = false;
    juce::Slider::mouseExit (e);
}

void SliderTarnwick::paint (juce::Graphics& g)
{
    const float W = drawing::usableLength (trackWidth);
    const float F = (float) getHeight() - 28.0f;
    const float G = F - 20.0f;
    const auto p = (float) drawing::proportionOf (*this);
    const float y = (1.0f - p) * G + 20.0f;
    const float left = 33.0f - W / 2.0f;

    if (y - 20.0f > 0.0f)
    {
        g.setColour (hovered ? juce::Colour (0xFF101010).brighter (0.05f) : juce::Colour (0xFF101010));
        g.fillRoundedRectangle (left, 20.0f, W, y - 20.0f, 3.0f);
    }
    if (F - y > 0.0f)
    {
        g.setColour (hovered ? juce::Colour (0xFFD05A27).brighter (0.2f) : juce::Colour (0xFFD05A27));
        g.fillRoundedRectangle (left, y, W, F - y, 3.0f);
    }

    // The cap's travel is the track's, squeezed by 16 pixels. A fader too short to have any
    // travel keeps its cap at the top instead of dividing by (G + 16), which is 0 at 32 pixels.
    const float travel = juce::jmax (0.0f, G);
    const float top = travel * y / (travel + 16.0f) + 10.0f - 16.0f;
    if (thumbImage.isValid())
        g.drawImageAt (thumbImage, 0, (int) top);
}
