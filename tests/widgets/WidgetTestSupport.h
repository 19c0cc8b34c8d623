#pragma once
// Rendering widgets into images and reading their pixels back.

#include <cmath>

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace widgettest
{
/** Paints a component (and its children) into a transparent ARGB image of its own size. */
inline juce::Image render (juce::Component& c)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (1, c.getWidth()), juce::jmax (1, c.getHeight()), true);
    juce::Graphics g (image);
    c.paintEntireComponent (g, false);
    return image;
}

inline juce::Colour pixel (const juce::Image& image, int x, int y)
{
    return image.getPixelAt (x, y);
}

inline bool isOrange (juce::Colour c)
{
    return c.getAlpha() > 200 && c.getRed() > 170 && c.getGreen() > 60 && c.getGreen() < 140 && c.getBlue() < 100;
}

/** The knob track's translucent grey (0x75666666 or its hover brightening) over nothing. */
inline bool isTrackGrey (juce::Colour c)
{
    return c.getAlpha() > 90 && c.getAlpha() < 140 && std::abs (c.getRed() - c.getBlue()) < 8 && c.getRed() > 80;
}

inline bool isTransparent (juce::Colour c) { return c.getAlpha() == 0; }

/** Sum of the difference of two colours over the four channels. */
inline int difference (juce::Colour a, juce::Colour b)
{
    return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen())
         + std::abs (a.getBlue() - b.getBlue()) + std::abs (a.getAlpha() - b.getAlpha());
}

/** The point at `radius` from `centre`, `degrees` clockwise from twelve o'clock. */
inline juce::Point<int> at (juce::Point<float> centre, float radius, float degrees)
{
    const float a = degrees * juce::MathConstants<float>::pi / 180.0f;
    return { (int) std::floor (centre.x + radius * std::sin (a)), (int) std::floor (centre.y - radius * std::cos (a)) };
}

/** True when every pixel of the row band [y0, y1) is fully transparent. */
inline bool rowsEmpty (const juce::Image& image, int y0, int y1)
{
    for (int y = y0; y < y1; ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (! isTransparent (image.getPixelAt (x, y)))
                return false;
    return true;
}

inline int countPixels (const juce::Image& image, bool (*predicate) (juce::Colour))
{
    int n = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (predicate (image.getPixelAt (x, y)))
                ++n;
    return n;
}

inline ::testing::AssertionResult sameImage (const juce::Image& a, const juce::Image& b, int tolerance = 0)
{
    if (a.getWidth() != b.getWidth() || a.getHeight() != b.getHeight())
        return ::testing::AssertionFailure() << "sizes differ: " << a.getWidth() << "x" << a.getHeight() << " vs "
                                             << b.getWidth() << "x" << b.getHeight();
    int worst = 0, wx = 0, wy = 0, count = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto pa = a.getPixelAt (x, y), pb = b.getPixelAt (x, y);
            const int d = juce::jmax (std::abs (pa.getRed() - pb.getRed()), std::abs (pa.getGreen() - pb.getGreen()),
                                      std::abs (pa.getBlue() - pb.getBlue()), std::abs (pa.getAlpha() - pb.getAlpha()));
            if (d > tolerance)
                ++count;
            if (d > worst)
            {
                worst = d;
                wx = x;
                wy = y;
            }
        }
    if (count == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << count << " pixels differ by more than " << tolerance << "; worst " << worst
                                         << " at (" << wx << ", " << wy << ")";
}
} // namespace widgettest
