#include "OutputRateConverter.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace
{
constexpr long long noNonZero = -(1LL << 40);
/** Inputs smaller than this (about -600 dBFS) are stored as zero, so a decaying tail reaches the
    silent path instead of lingering in subnormal or near-subnormal values. */
constexpr float smallestKept = 1.0e-30f;

} // namespace

double OutputRateConverter::addRepeatedly (double p, double r, long long count) noexcept
{
    // While p + r stays inside p's binade [2^(e-1), 2^e), every sum is a multiple of p's ulp u,
    // so each one rounds r to the same multiple of u: a stretch of steps there is one exact
    // product. Where r / u ends in exactly one half, the rounding goes to the even neighbour and
    // depends on the sum's last bit: those steps, and the tiny or huge p the scaling cannot
    // represent, are taken one by one as the plain loop takes them.
    constexpr double twoTo52 = 4503599627370496.0, twoTo53 = 9007199254740992.0;
    while (count > 0)
    {
        int e = 0;
        std::frexp (p, &e);
        const double u = std::ldexp (1.0, e - 53);
        const double q = r / u;
        if (! (p >= 1.0e-290 && p < 1.0e290 && r > 0.0 && q < twoTo52) || q - std::floor (q) == 0.5)
        {
            p += r;
            --count;
            continue;
        }
        const auto P = (unsigned long long) (p / u);                 // p in ulps, below 2^53
        const auto I = (unsigned long long) std::nearbyint (q);      // one step in ulps
        const auto limit = (unsigned long long) twoTo53 - 1ULL - (unsigned long long) std::floor (q);
        if (P > limit)
        {
            // The next sum leaves the binade.
            p += r;
            --count;
            continue;
        }
        if (I == 0)
            return p; // every remaining sum rounds back to p
        const unsigned long long steps = std::min ((unsigned long long) count, (limit - P) / I + 1ULL);
        p = (double) (P + steps * I) * u;
        count -= (long long) steps;
    }
    return p;
}

namespace
{
// Vectors wider than the baseline instruction set pass between these inline helpers only, never
// across a call boundary, so the ABI note GCC gives about them does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"

// Eight float lanes: two SSE registers, or one AVX register where the processor has it. Both
// sum in the same lanes and reduce in the same order, so the result does not depend on which
// one runs.
typedef float Lanes __attribute__ ((vector_size (32)));

inline Lanes load (const float* p) noexcept
{
    Lanes v;
    std::memcpy (&v, p, sizeof (v));
    return v;
}

inline float reduce (Lanes s) noexcept
{
    return ((s[0] + s[4]) + (s[1] + s[5])) + ((s[2] + s[6]) + (s[3] + s[7]));
}

// n is a multiple of firdesign::tapStride (16): four accumulators hide the adder's latency, and a
// last run of 16 goes to the first two.
__attribute__ ((always_inline)) inline float dotOneBody (const float* c, const float* x, int n) noexcept
{
    Lanes a = {}, b = {}, e = {}, f = {};
    int k = 0;
    for (; k + 32 <= n; k += 32)
    {
        a += load (c + k) * load (x + k);
        b += load (c + k + 8) * load (x + k + 8);
        e += load (c + k + 16) * load (x + k + 16);
        f += load (c + k + 24) * load (x + k + 24);
    }
    if (k < n)
    {
        a += load (c + k) * load (x + k);
        b += load (c + k + 8) * load (x + k + 8);
    }
    return reduce ((a + b) + (e + f));
}

__attribute__ ((always_inline)) inline void dotTwoBody (const float* c0, const float* c1, const float* x, int n,
                                                        float& y0, float& y1) noexcept
{
    Lanes a0 = {}, b0 = {}, e0 = {}, f0 = {}, a1 = {}, b1 = {}, e1 = {}, f1 = {};
    int k = 0;
    for (; k + 32 <= n; k += 32)
    {
        const Lanes xa = load (x + k), xb = load (x + k + 8), xe = load (x + k + 16), xf = load (x + k + 24);
        a0 += load (c0 + k) * xa;
        b0 += load (c0 + k + 8) * xb;
        e0 += load (c0 + k + 16) * xe;
        f0 += load (c0 + k + 24) * xf;
        a1 += load (c1 + k) * xa;
        b1 += load (c1 + k + 8) * xb;
        e1 += load (c1 + k + 16) * xe;
        f1 += load (c1 + k + 24) * xf;
    }
    if (k < n)
    {
        const Lanes xa = load (x + k), xb = load (x + k + 8);
        a0 += load (c0 + k) * xa;
        b0 += load (c0 + k + 8) * xb;
        a1 += load (c1 + k) * xa;
        b1 += load (c1 + k + 8) * xb;
    }
    y0 = reduce ((a0 + b0) + (e0 + f0));
    y1 = reduce ((a1 + b1) + (e1 + f1));
}

// Two outputs of the same row whose inputs lie `step` samples apart: the coefficient loads are
// shared; each output sums in the same order as dotOneBody.
__attribute__ ((always_inline)) inline void dotPairBody (const float* c, const float* x, long long step, int n,
                                                         float& y0, float& y1) noexcept
{
    const float* z = x + step;
    Lanes a0 = {}, b0 = {}, e0 = {}, f0 = {}, a1 = {}, b1 = {}, e1 = {}, f1 = {};
    int k = 0;
    for (; k + 32 <= n; k += 32)
    {
        const Lanes ca = load (c + k), cb = load (c + k + 8), ce = load (c + k + 16), cf = load (c + k + 24);
        a0 += ca * load (x + k);
        b0 += cb * load (x + k + 8);
        e0 += ce * load (x + k + 16);
        f0 += cf * load (x + k + 24);
        a1 += ca * load (z + k);
        b1 += cb * load (z + k + 8);
        e1 += ce * load (z + k + 16);
        f1 += cf * load (z + k + 24);
    }
    if (k < n)
    {
        const Lanes ca = load (c + k), cb = load (c + k + 8);
        a0 += ca * load (x + k);
        b0 += cb * load (x + k + 8);
        a1 += ca * load (z + k);
        b1 += cb * load (z + k + 8);
    }
    y0 = reduce ((a0 + b0) + (e0 + f0));
    y1 = reduce ((a1 + b1) + (e1 + f1));
}

// Converts count outputs from read position run.position on; returns the position after them.
__attribute__ ((always_inline)) inline double convertRunBody (const OutputRateConverter::Run& run, float* out,
                                                              int count) noexcept
{
    const int taps = run.taps;
    double p = run.position;
    // At a whole ratio from a whole position every output reads row 0, `step` samples further on.
    const long long step = run.ratio == std::floor (run.ratio) && run.position == std::floor (run.position)
                               ? (long long) run.ratio : 0;
    const long long firstIndex = std::min ((long long) std::floor (p), run.last);
    if (run.lastNonZero < firstIndex - run.newestTap - taps + 1)
    {
        // Every input this run reads is zero. The position still advances output by output, so
        // that it stays the same as when the outputs are computed.
        std::fill (out, out + count, 0.0f);
        return OutputRateConverter::addRepeatedly (p, run.ratio, count);
    }
    for (int n = 0; n < count; ++n, p += run.ratio)
    {
        if (step > 0 && n + 1 < count)
        {
            const long long index = (long long) p;
            if (index + step <= run.last && run.lastNonZero >= index - run.newestTap - taps + 1)
            {
                dotPairBody (run.table, run.samples + index - run.newestTap - taps + 1, step, taps, out[n], out[n + 1]);
                ++n;
                p += run.ratio;
                continue;
            }
        }
        const double whole = std::floor (p);
        long long index = (long long) whole;
        double fraction = p - whole;
        if (index > run.last)
        {
            // Reading past the pushed samples holds the last position.
            index = run.last;
            fraction = 0.0;
        }
        const long long oldest = index - run.newestTap - taps + 1;
        if (run.lastNonZero < oldest)
        {
            out[n] = 0.0f;
            continue;
        }
        const float* x = run.samples + oldest;
        const double phase = fraction * run.phases;
        if (run.exactPhases)
        {
            // The position is a whole number of phases, give or take the rounding of its sum.
            out[n] = dotOneBody (run.table + (size_t) std::lround (phase) * (size_t) taps, x, taps);
            continue;
        }
        const int row = std::min ((int) phase, run.phases - 1);
        const float* c0 = run.table + (size_t) row * (size_t) taps;
        const float weight = (float) (phase - row);
        if (weight == 0.0f)
        {
            out[n] = dotOneBody (c0, x, taps);
        }
        else
        {
            float y0, y1;
            dotTwoBody (c0, c0 + taps, x, taps, y0, y1);
            out[n] = y0 + weight * (y1 - y0);
        }
    }
    return p;
}

double convertRunGeneric (const OutputRateConverter::Run& run, float* out, int count) noexcept
{
    return convertRunBody (run, out, count);
}

#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__) && ! defined(__AVX__)
__attribute__ ((target ("avx"))) double convertRunAvx (const OutputRateConverter::Run& run, float* out, int count) noexcept
{
    return convertRunBody (run, out, count);
}
bool hasAvx() noexcept
{
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx");
}
#else
bool hasAvx() noexcept { return false; }
const OutputRateConverter::ConvertRun convertRunAvx = convertRunGeneric;
#endif
} // namespace

OutputRateConverter::OutputRateConverter()
    : historyLength (firdesign::largestSpan()),
      tableCapacity (firdesign::largestTableSize())
{
    history.reset (new float[(size_t) (historyLength + capacity)]());
    // Rows start on cache lines (their length is a multiple of 16 floats), so coefficient loads
    // never straddle two.
    table.reset (new float[(size_t) tableCapacity + 16]());
    const auto address = reinterpret_cast<std::uintptr_t> (table.get());
    rows = table.get() + ((64 - address % 64) % 64) / sizeof (float);
    validHistory = historyLength;
    static const bool avx = hasAvx();
    convertRun = avx ? convertRunAvx : convertRunGeneric;
    // The processor runs at ratio 1 until a host says otherwise.
    prepareFor (1.0);
}

OutputRateConverter::~OutputRateConverter() = default;

void OutputRateConverter::clear() noexcept
{
    std::fill (history.get(), history.get() + historyLength + pendingCount, 0.0f);
    validHistory = historyLength;
    pendingCount = 0;
    readPosition = 0.0;
    lastNonZero = noNonZero;
}

void OutputRateConverter::realignSilence() noexcept
{
    // A converter that nothing has been pushed to since it was cleared keeps that state: the
    // first sample pushed is read first, as after a restart.
    if (! isSilent() || (pendingCount == 0 && readPosition == 0.0))
        return;
    // Everything the kernel can still read is zero, so the history, the pending samples and the
    // read position's fraction can be replaced by silence at position 0 without a change heard.
    clear();
    history[(size_t) historyLength] = 0.0f;
    pendingCount = 1;
}

void OutputRateConverter::prepareFor (double ratio) noexcept
{
    const auto next = firdesign::designFor (ratio);
    if (next.tableSize() > tableCapacity || next.span() > historyLength)
        return;   // cannot happen: the buffers are sized for every design
    design = next;
    designedRatio = ratio;
    firdesign::fillTable (design, rows);

    // A longer kernel reaches further back than the history kept so far: what lies there is gone,
    // so it reads as silence (a rate change is a discontinuity anyway).
    const int span = design.span();
    if (span > validHistory)
    {
        std::fill (history.get() + historyLength - span, history.get() + historyLength - validHistory, 0.0f);
        validHistory = span;
    }
}

void OutputRateConverter::push (const float* samples, int count) noexcept
{
    const int room = capacity - pendingCount;
    count = std::min (std::min (count, maxPushSamples), room);
    if (count <= 0)
        return;

    float* destination = history.get() + historyLength + pendingCount;
    std::uint32_t anyBits = 0;
    for (int k = 0; k < count; ++k)
    {
        const float v = samples[k];
        const float size = std::fabs (v);
        const float kept = (size >= smallestKept && size <= FLT_MAX) ? v : 0.0f;
        destination[k] = kept;
        std::uint32_t bits;
        std::memcpy (&bits, &kept, sizeof (bits));
        anyBits |= bits << 1;   // without the sign: -0 is silence too
    }
    if (anyBits != 0)
    {
        for (int k = count - 1; k >= 0; --k)
        {
            if (destination[k] != 0.0f)
            {
                lastNonZero = pendingCount + k;
                break;
            }
        }
    }
    pendingCount += count;
}

void OutputRateConverter::pushSilence (int count) noexcept
{
    const int room = capacity - pendingCount;
    count = std::min (std::min (count, maxPushSamples), room);
    if (count <= 0)
        return;
    std::memset (history.get() + historyLength + pendingCount, 0, sizeof (float) * (size_t) count);
    pendingCount += count;
}

int OutputRateConverter::samplesNeeded (double ratio, int count) const noexcept
{
    if (count <= 0 || ! (ratio > 0.0 && ratio < 1.0e9))
        return 0;
    // The last output reads up to floor (p) with p = readPosition + (count - 1) ratio; the sample
    // after it is rendered too, as it always was, so the engine's timing is unchanged.
    const double lastRead = std::floor (readPosition + (count - 1) * ratio) + 2.0;
    const double total = std::max (std::floor (count * ratio + 1.0), lastRead);
    const double needed = total - pendingCount;
    return needed > 0.0 ? (int) std::min (needed, (double) capacity) : 0;
}

bool OutputRateConverter::isSilent() const noexcept
{
    const long long oldest = (long long) std::floor (readPosition) - design.span() + 1;
    return lastNonZero < oldest;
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
    if (ratio != designedRatio)
        prepareFor (ratio);

    const Run run { history.get() + historyLength, rows, design.taps, design.newestTap, design.phases,
                    design.exactPhases, (long long) pendingCount - 1, lastNonZero, readPosition, ratio };
    const double p = convertRun (run, out, count);

    const int consumed = (int) std::min<double> (std::floor (p), (double) pendingCount);
    readPosition = p - consumed;
    pendingCount -= consumed;
    lastNonZero = std::max (lastNonZero - consumed, noNonZero);
    const int span = std::min (design.span(), historyLength);
    if (consumed > 0)
        std::memmove (history.get() + historyLength - span, history.get() + historyLength - span + consumed,
                      sizeof (float) * (size_t) (span + pendingCount));
    validHistory = span;
}
