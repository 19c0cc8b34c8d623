/*
 * Draws a stepped rotary selector from two cached bitmaps. Painting turns the slider's proportion
 * into one of six whole positions, then into an angle, so the cap jumps between steps while the
 * slider's own value stays continuous.
 */
#include "widgets/ModeDial.h"

#include "BinaryData.h"
#include "widgets/DrawingGuards.h"

ModeDial::ModeDial()
    : dialImage (juce::ImageCache::getFromMemory (BinaryData::Dial_png, BinaryData::Dial_pngSize)),
      shadowImage (juce::ImageCache::getFromMemory (BinaryData::DialBlur_png, BinaryData::DialBlur_pngSize))
{
    setTextBoxStyle (juce::Slider::NoTextBox, false, 70, 25);
    setSliderStyle (juce::Slider::RotaryVerticalDrag);
    setRange (0.0, 1.0, 0.0);
    setMouseDragSensitivity (200);
}

ModeDial::~ModeDial() = default;

int ModeDial::positionFor (double proportion) noexcept
{
    // 5.999 rather than 6, so that the top of the range is still position 5.
    if (std::isnan (proportion))
        return 0;
    // The cast truncates: 0.5 gives 2.9995, so position 2.
    return (int) (juce::jlimit (0.0, 1.0, proportion) * 5.999);
}

float ModeDial::rotationFor (int position) noexcept
{
    return 2.5f - 0.6f * (float) position;
}

void ModeDial::paint (juce::Graphics& g)
{
    if (shadowImage.isValid())
        g.drawImageAt (shadowImage, 0, 0);

    const int position = positionFor (drawing::proportionOf (*this));
    // The transform affects everything drawn after it, so the shadow has to be painted first to
    // stay still.
    g.addTransform (juce::AffineTransform::rotation (rotationFor (position), 62.0f, 62.0f));
    if (dialImage.isValid())
        g.drawImageAt (dialImage, 0, 0);
}
