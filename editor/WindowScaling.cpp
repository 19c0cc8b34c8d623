/*
 * Derives the window's drawing factor from the screen's work area and the stored percentage, and
 * decides which scaling-menu entries apply.
 */
#include "editor/WindowScaling.h"

#include <algorithm>
#include <cmath>

namespace windowScaling
{
double fitScaleForWorkArea (std::optional<juce::Rectangle<int>> workArea)
{
    if (! workArea.has_value())
        return 1.0;

    const double h = (static_cast<double> (workArea->getHeight()) - screenMargin) / static_cast<double> (baseHeight);
    const double w = (static_cast<double> (workArea->getWidth()) - screenMargin) / static_cast<double> (baseWidth);
    // The tighter side wins: 1920 x 1080 gives 960 / 1050, about 0.914, in height against 1800 /
    // 1530, about 1.176, in width.
    const double m = std::min (h, w);
    return std::isfinite (m) ? std::max (m, minimumFactor) : 1.0;
}

double windowFactor (double fitScale, int percent)
{
    const double wanted = static_cast<double> (percent) * 0.01;
    return std::max (std::min (fitScale, wanted), minimumFactor);
}

bool isEntryEnabled (float maxScale, int percent)
{
    const float limit = maxScale * 100.0f;
    // A maxScale of 0.914 gives a limit of 91.4, so 90 is enabled and 100 is not.
    return limit >= static_cast<float> (percent) || percent == menuPercents.front();
}

int percentForMenuId (int menuId)
{
    if (menuId < 1 || menuId > static_cast<int> (menuPercents.size()))
        return 0;
    return menuPercents[static_cast<size_t> (menuId - 1)];
}
} // namespace windowScaling
