/*
 * Paints a toggle button by copying one half of a two-frame bitmap, picked by orientation and
 * toggle state, at its native size whatever the component's bounds.
 */
#include "widgets/ToggleBitmapSwitch.h"

#include "BinaryData.h"

ToggleBitmapSwitch::ToggleBitmapSwitch()
    : horizontalImage (juce::ImageCache::getFromMemory (BinaryData::SlideSwitch_png, BinaryData::SlideSwitch_pngSize)),
      verticalImage (juce::ImageCache::getFromMemory (BinaryData::SlideSwitchVertical_png, BinaryData::SlideSwitchVertical_pngSize))
{
}

ToggleBitmapSwitch::~ToggleBitmapSwitch() = default;

void ToggleBitmapSwitch::paintButton (juce::Graphics& g, bool, bool)
{
    const auto& image = vertical ? verticalImage : horizontalImage;
    if (! image.isValid())
        return;
    const int frameWidth = image.getWidth(), frameHeight = image.getHeight() / 2;
    // For a 100 pixel high image the off frame starts at row 0 and the on frame at row 50.
    const int sourceTop = getToggleState() ? frameHeight : 0;
    g.drawImage (image, 0, 0, frameWidth, frameHeight, 0, sourceTop, frameWidth, frameHeight);
}
