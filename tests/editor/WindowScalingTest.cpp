// How big the window is drawn for a given screen and stored scaling, and which scalings the menu
// lets the user pick.

#include "editor/WindowScaling.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace windowScaling;

namespace
{
// Checks the chain from a screen's work area to the drawn window size. The work area, which may be
// unknown, becomes a fit factor; the stored percentage is then limited by that factor, and the
// menu compares its entries with the same factor. The tests are driven by tables and share no
// mutable state, so a row can be added without affecting the others.
struct FitCase
{
    const char* what;
    std::optional<juce::Rectangle<int>> workArea;
    double expectedFit;
};

// The base size is 1530 x 1050, with 120 taken off both screen dimensions, and the smaller
// quotient wins: on 1920 x 1040 the width would allow 1800 / 1530 = 1.18, but the height gives 920
// / 1050 = 0.876. The position of the work area must not change the result.
const FitCase fitCases[] = {
    { "full-HD screen minus a task bar: the height limits", juce::Rectangle<int> (0, 0, 1920, 1040), (1040.0 - 120.0) / 1050.0 },
    { "1440p screen: the height limits", juce::Rectangle<int> (0, 0, 2560, 1400), (1400.0 - 120.0) / 1050.0 },
    { "portrait screen: the width limits", juce::Rectangle<int> (0, 0, 1200, 1900), (1200.0 - 120.0) / 1530.0 },
    { "exactly the base size plus margins", juce::Rectangle<int> (0, 0, 1650, 1170), 1.0 },
    { "a work area offset on a second screen", juce::Rectangle<int> (1920, 0, 1920, 1040), (1040.0 - 120.0) / 1050.0 },
    { "no display information", std::nullopt, 1.0 },
    // Too small for half size (885 x 645): the window keeps half size instead of vanishing.
    { "a 800 x 600 work area", juce::Rectangle<int> (0, 0, 800, 600), minimumFactor },
    { "a work area narrower than the margin", juce::Rectangle<int> (0, 0, 100, 100), minimumFactor },
    { "an empty work area", juce::Rectangle<int>(), minimumFactor },
};
} // namespace

TEST (WindowScaling, FitFactorFollowsTheWorkArea)
{
    for (const auto& c : fitCases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_NEAR (fitScaleForWorkArea (c.workArea), c.expectedFit, 1e-12);
    }
}

TEST (WindowScaling, FullHdShowsTheWindowAt876PercentEvenWhenHundredIsStored)
{
    const double fit = fitScaleForWorkArea (juce::Rectangle<int> (0, 0, 1920, 1040));
    EXPECT_NEAR (fit, 0.876, 0.0005);
    const double factor = windowFactor (fit, 100);
    // 1530 x 0.87619 = 1340.6, which rounds up to 1341; the height comes back to the 920 left
    // after the margin.
    EXPECT_EQ (juce::roundToInt (1530.0 * factor), 1341);
    EXPECT_EQ (juce::roundToInt (1050.0 * factor), 920);
}

TEST (WindowScaling, StoredScalingIsLimitedByTheFit)
{
    // The expected factor is the smaller of percent / 100 and the fit, but not less than
    // minimumFactor.
    struct Case { const char* what; double fit; int percent; double expected; };
    const double fit1440 = fitScaleForWorkArea (juce::Rectangle<int> (0, 0, 2560, 1400));
    const Case cases[] = {
        { "110 % fits a 1440p screen", fit1440, 110, 1.10 },
        { "120 % fits a 1440p screen", fit1440, 120, 1.20 },
        { "150 % on a 1440p screen shows at the fit", fit1440, 150, fit1440 },
        { "no display information and 150 % stays at 100 %", 1.0, 150, 1.0 },
        { "75 % is applied as chosen", 1.0, 75, 0.75 },
        { "a hand-edited 125 is used unchanged", 2.0, 125, 1.25 },
        // Values that would make the window vanish or turn it inside out.
        { "a stored 0", 1.0, 0, minimumFactor },
        { "a stored -40", 1.0, -40, minimumFactor },
        { "a stored 10", 1.0, 10, minimumFactor },
    };
    EXPECT_NEAR (fit1440, 1.219, 0.0005);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const double factor = windowFactor (c.fit, c.percent);
        EXPECT_NEAR (factor, c.expected, 1e-12);
        EXPECT_GT (factor, 0.0);
    }
}

TEST (WindowScaling, MenuEnablesOnlyTheScalingsThatFit)
{
    // An entry is enabled while percent / 100 does not exceed the fit. For 1000 x 700 the fit is
    // 580 / 1050 = 0.552, below the smallest entry, yet 75 stays available.
    struct Case { const char* what; std::optional<juce::Rectangle<int>> workArea; std::vector<int> enabled; };
    const Case cases[] = {
        { "fit exactly 1.0", juce::Rectangle<int> (0, 0, 1650, 1170), { 75, 80, 90, 100 } },
        { "full HD: about 0.876", juce::Rectangle<int> (0, 0, 1920, 1040), { 75, 80 } },
        { "1440p: about 1.219", juce::Rectangle<int> (0, 0, 2560, 1400), { 75, 80, 90, 100, 110, 120 } },
        { "4K", juce::Rectangle<int> (0, 0, 3840, 2100), { 75, 80, 90, 100, 110, 120, 130, 140, 150 } },
        // Even a tiny screen leaves one entry to choose, so the user can always come back down
        // from a large stored scaling.
        { "800 x 600", juce::Rectangle<int> (0, 0, 800, 600), { 75 } },
        { "1000 x 700: fit about 0.55", juce::Rectangle<int> (0, 0, 1000, 700), { 75 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The fit is narrowed to float before the comparison. The 1650 x 1170 row gives exactly
        // 1.0, which survives the narrowing, so 100 is still enabled at the limit.
        const auto maxScale = static_cast<float> (fitScaleForWorkArea (c.workArea));
        std::vector<int> enabled;
        for (int percent : menuPercents)
            if (isEntryEnabled (maxScale, percent))
                enabled.push_back (percent);
        EXPECT_EQ (enabled, c.enabled);
    }
}

TEST (WindowScaling, MenuIdentifiersMapToTheirPercent)
{
    // The index is the menu id: 1 to 9 select a percentage, while 0 and 10 lie just outside and
    // give 0. The id -1 cannot index this table, so it is checked separately.
    const int expected[] = { 0, 75, 80, 90, 100, 110, 120, 130, 140, 150, 0 };
    for (int id = 0; id <= 10; ++id)
    {
        SCOPED_TRACE (id);
        EXPECT_EQ (percentForMenuId (id), expected[id]);
    }
    EXPECT_EQ (percentForMenuId (-1), 0);
}
