#pragma once
// Turns the 192 kHz engine output into host-rate audio: an 85-tap low-pass FIR at the engine rate
// (FirCoefficients.h) followed by linear interpolation at the host rate.
//
// The filter is evaluated only for the engine samples that the interpolation actually reads (at a
// 48 kHz host one in four), straight from the input history at pull time. The result matches
// filtering every sample on push to within float rounding (about 1e-7 of full scale): the taps
// are summed in a different order, in four lanes.
//
// Capacity: one push takes at most maxPushSamples samples, and pending() plus the run must stay
// within capacity. The owner slices larger runs; a push beyond the limits keeps only what fits.

#include "FirCoefficients.h"

#include <memory>

class OutputRateConverter
{
public:
    /** Engine samples the converter can hold between pulls. */
    static constexpr int capacity = 32768;
    /** Most recent inputs kept as the filter's memory. */
    static constexpr int historyLength = firTapCount;
    /** Largest run a single push takes (85 history samples plus the run fill 32768 places). */
    static constexpr int maxPushSamples = capacity - historyLength;

    OutputRateConverter();
    ~OutputRateConverter();
    OutputRateConverter (const OutputRateConverter&) = delete;
    OutputRateConverter& operator= (const OutputRateConverter&) = delete;

    /** Appends engine-rate samples. */
    void push (const float* samples, int count) noexcept;

    /** Produces count host-rate samples, stepping ratio (engine rate / host rate) engine samples
        per output, and drops the engine samples that are no longer needed. Reads past the pushed
        samples repeat the last one; a ratio that is not finite and positive gives silence. */
    void pull (double ratio, int count, float* out) noexcept;

    /** How many engine samples to push before pull (ratio, count) so that every sample it reads
        has been pushed: floor (count x ratio + 1) - pending(), or more where the read position's
        fraction needs it (host rates above the engine rate). Never negative. */
    int samplesNeeded (double ratio, int count) const noexcept;

    /** Engine samples pushed and not yet consumed. */
    int pending() const noexcept { return pendingCount; }

    /** The filter output for pending sample index (0 .. pending() - 1). */
    float filteredAt (int index) const noexcept;

    /** The taps as floats, in the order they are applied (symmetric). */
    static const float* floatCoefficients() noexcept;

private:
    // history[historyLength + j] holds pending sample j; the historyLength places before the
    // first pending sample are the filter's memory.
    std::unique_ptr<float[]> history;
    double readPosition = 0.0;
    int pendingCount = 0;
};
