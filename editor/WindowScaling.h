#pragma once
// How large the fixed 1530 x 1050 layout is drawn on screen, and which scalings the menu offers.
// Pure functions of the work area and the stored percentage, so they can be checked for any screen.

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <optional>

namespace windowScaling
{
constexpr int baseWidth = 1530;
constexpr int baseHeight = 1050;

/** Pixels kept free around the window on screen, in width and in height. */
constexpr double screenMargin = 120.0;

/** Below this the window would be too small to read or hit. On a work area too small for even
    this much (under 885 x 645) the window is kept at this size and may overhang the screen,
    rather than shrinking to nothing. */
constexpr double minimumFactor = 0.5;

/** The scalings the menu offers, in menu order; the menu identifier of entry i is i + 1. */
constexpr std::array<int, 9> menuPercents { 75, 80, 90, 100, 110, 120, 130, 140, 150 };

/** The largest factor at which the window fits the work area (logical pixels), never below
    minimumFactor; 1.0 when there is no display information. */
double fitScaleForWorkArea (std::optional<juce::Rectangle<int>> workArea);

/** The factor the window is shown at: the stored percentage limited by the fitting factor. A
    stored value that would make the window unusably small (0, negative, or under 50) is raised
    to minimumFactor. */
double windowFactor (double fitScale, int percent);

/** Whether the menu entry of `percent` can be chosen when the window fits up to `maxScale`. The
    smallest entry always can: on a screen too small for it the window is shown at the fitting
    factor instead, and the user still has a way back from a larger stored value. */
bool isEntryEnabled (float maxScale, int percent);

/** The percentage of a scaling-menu identifier, or 0 for a dismissed menu or an unknown id. */
int percentForMenuId (int menuId);
} // namespace windowScaling
