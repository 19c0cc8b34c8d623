#pragma once
// Drawing never trusts the numbers it is handed: a slider can hold NaN or a value outside its
// range (set through its Value object, say), and public size members can be set to anything.
// These turn such inputs into something drawable instead of into NaN geometry or a division by 0.

#include <cmath>

#include <juce_gui_basics/juce_gui_basics.h>

namespace drawing
{
/** The slider's position in its range, 0 to 1; NaN, infinities and an empty range give 0 or the nearer end. */
inline double proportionOf (const juce::Slider& slider) noexcept
{
    const double start = slider.getMinimum(), length = slider.getMaximum() - start;
    const double value = slider.getValue();
    if (std::isnan (value) || ! (length > 0.0) || ! std::isfinite (length))
        return 0.0;
    const double p = (value - start) / length;
    if (std::isnan (p))
        return 0.0;
    return juce::jlimit (0.0, 1.0, p);
}

/** A length that may be drawn: finite and not negative, else 0. */
inline float usableLength (double length) noexcept
{
    return std::isfinite (length) && length > 0.0 ? (float) length : 0.0f;
}
} // namespace drawing
