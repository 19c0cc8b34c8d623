#include "FirDesign.h"

#include <algorithm>
#include <cmath>

namespace firdesign
{
namespace
{
constexpr double pi = 3.14159265358979323846;

/** The modified Bessel function of the first kind, order zero, by its power series. */
double besselI0 (double x) noexcept
{
    const double q = 0.25 * x * x;
    double term = 1.0, sum = 1.0;
    for (int k = 1; k < 200 && term > 1.0e-17 * sum; ++k)
    {
        term *= q / ((double) k * (double) k);
        sum += term;
    }
    return sum;
}

bool isUsableRatio (double ratio) noexcept { return ratio > 0.0 && ratio < 1.0e9; }
} // namespace

/** The kernel with phases interpolated between tabulated rows. */
Design interpolatedDesign (double ratio) noexcept
{
    if (! isUsableRatio (ratio))
        ratio = 1.0;
    const double shapeRatio = std::clamp (ratio, minimumRatio, maximumRatio);
    // Rounded to a hundredth of a hertz, so that 192000 / (192000 / 88200) is 88200 again.
    const double hostHz = std::round (engineRate / shapeRatio * 100.0) / 100.0;

    Design d;
    if (hostHz >= 88200.0)
    {
        d.passHz = 20000.0;
        d.stopHz = 44100.0;
    }
    else if (hostHz >= 44100.0)
    {
        d.passHz = 18000.0;
        d.stopHz = 0.5 * hostHz;
    }
    else
    {
        d.passHz = scaledPassShare * hostHz;
        d.stopHz = 0.5 * hostHz;
    }

    // Kaiser: a window of (A - 7.95) / (2.285 x transition width in radians per sample) + 1 taps
    // reaches A dB in the stopband (and ripples by the same 10^(-A/20) in the passband).
    const double transition = 2.0 * pi * (d.stopHz - d.passHz) / engineRate;
    d.halfWidth = 0.5 * (stopbandDb - 7.95) / (2.285 * transition);

    if (ratio == shapeRatio)
    {
        // The centre lies a whole number of host samples back, as close as causality allows.
        d.latency = (int) std::ceil (d.halfWidth / ratio - 1.0e-9);
        d.centre = d.latency * ratio;
    }
    else
    {
        d.centre = std::ceil (d.halfWidth);
        d.latency = (int) std::min (std::ceil (d.centre / ratio), 1.0e9);
    }

    d.newestTap = std::max (0, (int) std::floor (d.centre - d.halfWidth));
    const int oldestTap = (int) std::floor (d.centre + d.halfWidth);
    const int used = oldestTap - d.newestTap + 1;
    d.taps = (used + tapStride - 1) / tapStride * tapStride;
    d.phases = (int) std::ceil (phasesPerStopCycle * d.stopHz / engineRate) + 1;
    return d;
}

namespace
{
struct Extremes
{
    int span = 0, tableSize = 0;
    Extremes() noexcept
    {
        // The longest kernels are the ones for the lowest host rates, but sweep every ratio so a
        // change of the table above cannot outgrow the buffers unnoticed.
        for (int i = 0; i <= 4096; ++i)
        {
            const double ratio = minimumRatio * std::pow (maximumRatio / minimumRatio, i / 4096.0);
            for (double r : { ratio, engineRate / 44100.0, engineRate / 88199.0, minimumRatio, maximumRatio })
            {
                const Design d = interpolatedDesign (r);
                span = std::max (span, d.span());
                tableSize = std::max (tableSize, d.tableSize());
            }
        }
        // Ratios outside the range keep the kernel of the nearest end with a rounded centre.
        for (double r : { minimumRatio * 0.5, maximumRatio * 2.0 })
        {
            const Design d = interpolatedDesign (r);
            span = std::max (span, d.span());
            tableSize = std::max (tableSize, d.tableSize());
        }
    }
};

const Extremes& extremes() noexcept
{
    static const Extremes e;
    return e;
}
} // namespace

Design designFor (double ratio) noexcept
{
    Design d = interpolatedDesign (ratio);
    if (! isUsableRatio (ratio) || ratio < minimumRatio || ratio > maximumRatio)
        return d;
    // A ratio of two small whole numbers (192000 / 44100 = 640 / 147) puts every output on one of
    // `den` phases: tabulate exactly those, and each output takes one dot product, uninterpolated.
    for (int den = 1; den <= maximumExactPhases; ++den)
    {
        const double num = ratio * den;
        if (std::fabs (num - std::round (num)) <= 1.0e-9 * num)
        {
            if ((den + 1) * d.taps <= extremes().tableSize)
            {
                d.phases = den;
                d.exactPhases = true;
            }
            break;
        }
    }
    return d;
}

int largestSpan() noexcept { return extremes().span; }
int largestTableSize() noexcept { return extremes().tableSize; }

double kernelAt (const Design& d, double u) noexcept
{
    const double x = u / d.halfWidth;
    if (! (std::fabs (x) < 1.0))
        return 0.0;
    const double cutoff = 0.5 * (d.passHz + d.stopHz) / engineRate;   // cycles per engine sample
    const double arg = 2.0 * pi * cutoff * u;
    const double sinc = std::fabs (arg) < 1.0e-12 ? 1.0 : std::sin (arg) / arg;
    static const double windowNorm = 1.0 / besselI0 (kaiserBeta);
    return 2.0 * cutoff * sinc * besselI0 (kaiserBeta * std::sqrt (1.0 - x * x)) * windowNorm;
}

void fillTable (const Design& d, float* table) noexcept
{
    const int taps = d.taps;
    for (int q = 0; q <= d.phases; ++q)
    {
        const double fraction = (double) q / d.phases;
        float* out = table + (size_t) q * (size_t) taps;
        double sum = 0.0;
        for (int m = 0; m < taps; ++m)
        {
            const double v = kernelAt (d, d.newestTap + (taps - 1 - m) + fraction - d.centre);
            out[m] = (float) v;
            sum += v;
        }
        // Unity gain at every phase: a gain that moved with the phase would modulate the output.
        const double scale = sum != 0.0 ? 1.0 / sum : 0.0;
        for (int m = 0; m < taps; ++m)
            out[m] = (float) ((double) out[m] * scale);
    }
}
} // namespace firdesign
