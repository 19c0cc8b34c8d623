#include "OutputRateConverter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
struct FloatTaps
{
    float taps[firTapCount];
    FloatTaps() noexcept
    {
        for (int k = 0; k < firTapCount; ++k)
            taps[k] = (float) firCoefficients[k];
    }
};

const FloatTaps floatTaps;

constexpr int historyCapacity = OutputRateConverter::historyLength + OutputRateConverter::capacity;
} // namespace

const float* OutputRateConverter::floatCoefficients() noexcept
{
    return floatTaps.taps;
}

OutputRateConverter::OutputRateConverter()
    : history (new float[historyCapacity]())
{
}

OutputRateConverter::~OutputRateConverter() = default;

void OutputRateConverter::push (const float* samples, int count) noexcept
{
    const int room = capacity - pendingCount;
    count = std::min (std::min (count, maxPushSamples), room);
    if (count <= 0)
        return;
    std::memcpy (history.get() + historyLength + pendingCount, samples, sizeof (float) * (size_t) count);
    pendingCount += count;
}

int OutputRateConverter::samplesNeeded (double ratio, int count) const noexcept
{
    if (count <= 0 || ! (ratio > 0.0 && ratio < 1.0e9))
        return 0;
    // The last output reads floor (p) and floor (p + 1) with p = readPosition + (count - 1) ratio.
    const double lastRead = std::floor (readPosition + (count - 1) * ratio) + 2.0;
    const double total = std::max (std::floor (count * ratio + 1.0), lastRead);
    const double needed = total - pendingCount;
    return needed > 0.0 ? (int) std::min (needed, (double) capacity) : 0;
}

float OutputRateConverter::filteredAt (int index) const noexcept
{
    // Sum over c[k] * x[n - k]; with symmetric taps that is the dot product of the taps with the
    // 85 inputs ending at n, in input order, which runs in four independent lanes.
    const float* x = history.get() + index + 1;
    const float* c = floatTaps.taps;
    float s0 = 0.0f, s1 = 0.0f, s2 = 0.0f, s3 = 0.0f;
    int k = 0;
    for (; k + 4 <= firTapCount; k += 4)
    {
        s0 += c[k] * x[k];
        s1 += c[k + 1] * x[k + 1];
        s2 += c[k + 2] * x[k + 2];
        s3 += c[k + 3] * x[k + 3];
    }
    for (; k < firTapCount; ++k)
        s0 += c[k] * x[k];
    return (s0 + s1) + (s2 + s3);
}

void OutputRateConverter::pull (double ratio, int count, float* out) noexcept
{
    if (count <= 0)
        return;
    if (! (ratio > 0.0 && ratio < 1.0e9))
    {
        std::fill (out, out + count, 0.0f);
        return;
    }

    // Two cached filter outputs: at ratios below 2 neighbouring outputs share engine samples.
    const int last = pendingCount - 1;
    int cachedIndex[2] = { -1, -1 };
    float cachedValue[2] = { 0.0f, 0.0f };
    int nextSlot = 0;
    auto sampleAt = [&] (long long index) noexcept {
        const int i = (int) std::min<long long> (index, last);
        if (i < 0)
            return 0.0f;
        if (i == cachedIndex[0])
            return cachedValue[0];
        if (i == cachedIndex[1])
            return cachedValue[1];
        const float v = filteredAt (i);
        cachedIndex[nextSlot] = i;
        cachedValue[nextSlot] = v;
        nextSlot ^= 1;
        return v;
    };

    double p = readPosition;
    for (int n = 0; n < count; ++n)
    {
        const double whole = std::floor (p);
        const float phi = (float) (p - whole);
        const float a = sampleAt ((long long) whole);
        if (phi == 0.0f)
        {
            out[n] = a;
        }
        else
        {
            const float b = sampleAt ((long long) std::floor (p + 1.0));
            out[n] = (1.0f - phi) * a + phi * b;
        }
        p += ratio;
    }

    const double consumedWhole = std::floor (p);
    int consumed = (int) std::min<double> (consumedWhole, (double) pendingCount);
    readPosition = p - consumed;
    pendingCount -= consumed;
    if (consumed > 0)
        std::memmove (history.get(), history.get() + consumed, sizeof (float) * (size_t) (historyLength + pendingCount));
}
