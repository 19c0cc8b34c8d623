#pragma once
// Draws every image the window is built from. The drawing is deterministic (no clocks, no
// unseeded randomness, fonts passed in), so the committed PNGs can be re-made bit for bit and a
// test can check that they still are what this code draws.

#include <vector>

#include <juce_graphics/juce_graphics.h>

namespace assetgen
{
struct Fonts
{
    juce::Typeface::Ptr light, regular, semiBold;
};

struct Asset
{
    const char* fileName;   // the file under assets/
    juce::Image image;
};

/** 24 x 24 RGB tile of the panel texture, put behind the opaque lamps. */
juce::Image paintBackgroundTile();
/** 124 x 124 mode-dial cap, centred on (62, 62), indicator at 214 degrees. */
juce::Image paintDial();
/** 141 x 141 soft ring shadow under the cap. */
juce::Image paintDialShadow();
/** 80 x 45 fader cap, centre line x = 33, light stripe on rows 15 and 16. */
juce::Image paintFader();
/** 84 x 100: off frame over on frame. */
juce::Image paintSlideSwitch();
/** 44 x 122: off frame over on frame. */
juce::Image paintSlideSwitchVertical();
/** 1530 x 1050 RGB panel with every caption, legend, section frame and mode letter. */
juce::Image paintEditorBackground (const Fonts& fonts);

/** All seven, with their file names. */
std::vector<Asset> paintAll (const Fonts& fonts);
} // namespace assetgen
