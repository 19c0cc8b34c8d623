/*
 * Runs the stereo delays of four voices together, one voice per lane. delaysRunInLanes first tells
 * whether the four can share a run of count samples; processDelays relies on that answer and
 * doesn't check again. The run then goes in stages: the echoes are copied out of the delay lines,
 * the kernel steps filters and mix sample by sample, and the results are written back into the
 * lines. Side carries the positions, filter state and zero counts of one channel from the voices
 * through these stages and back.
 */
#include "engine/LaneDelay.h"

#include "engine/LaneDelayKernel.h"
#include "engine/LaneKernel.h"

#ifdef TARNWICK_VOICE_LANES
#include <algorithm>

namespace voicelanes
{
namespace
{
// Exact comparison, since the run filters all four voices with voice 0's coefficients. A NaN in
// either filter compares unequal and so keeps the voices out of lanes.
bool sameCoefficients (const Biquad& a, const Biquad& b) noexcept
{
    return a.b0 == b.b0 && a.b1 == b.b1 && a.b2 == b.b2 && a.a1 == b.a1 && a.a2 == b.a2;
}

/** One side of the four delays: line, write position and run of zeros per voice. */
struct Side
{
    // Borrowed from the StereoDelay objects, which must outlive the run.
    float* line[L];
    int write[L];
    long long zeros[L];

    /** The lines and the damping filter's state (into filter) of one side of the four delays. */
    void load (DrumVoice* const* v, bool left, DelayFilter& filter) noexcept
    {
        double* x1 = filter.state[0];
        double* x2 = filter.state[1];
        double* y1 = filter.state[2];
        double* y2 = filter.state[3];
        for (int i = 0; i < L; ++i)
        {
            StereoDelay& d = v[i]->delay;
            const Biquad& f = left ? d.filterLeft : d.filterRight;
            line[i] = left ? d.lineLeft.get() : d.lineRight.get();
            write[i] = left ? d.writeLeft : d.writeRight;
            zeros[i] = left ? d.zerosLeft : d.zerosRight;
            x1[i] = f.x1;
            x2[i] = f.x2;
            y1[i] = f.y1;
            y2[i] = f.y2;
        }
        // Only a pointer to voice 0's filter, so that filter must stay in place until the kernel
        // has run.
        filter.coefficients = left ? &v[0]->delay.filterLeft : &v[0]->delay.filterRight;
    }

    // Unlike scatter, this takes no active count: all four voices are written, so v must hold four
    // distinct voices.
    void store (DrumVoice* const* v, bool left, const DelayFilter& filter) const noexcept
    {
        const double* x1 = filter.state[0];
        const double* x2 = filter.state[1];
        const double* y1 = filter.state[2];
        const double* y2 = filter.state[3];
        for (int i = 0; i < L; ++i)
        {
            StereoDelay& d = v[i]->delay;
            Biquad& f = left ? d.filterLeft : d.filterRight;
            (left ? d.writeLeft : d.writeRight) = write[i];
            (left ? d.zerosLeft : d.zerosRight) = zeros[i];
            f.x1 = x1[i];
            f.x2 = x2[i];
            f.y1 = y1[i];
            f.y2 = y2[i];
        }
    }

    /** The run's echoes into echo[n][voice]. */
    void readEchoes (float (*echo)[L], int delay, int length, int count) const noexcept
    {
        int r[L];
        bool wraps = false;
        for (int i = 0; i < L; ++i)
        {
            r[i] = write[i] - delay;
            if (r[i] < 0)
                r[i] += length;
            // Ending exactly at length is no wrap. With length 1000, write 10 and delay 30 the
            // read starts at 980; a count of 20 fits, 24 wraps. One wrapping voice sends all four
            // to the scalar loop.
            wraps = wraps || r[i] + count > length;
        }
        int n = 0;
        if (! wraps)
        {
            // Four samples of each line at a time, turned into four samples of four lanes.
            for (; n + 4 <= count; n += 4)
            {
                __m128 a = _mm_loadu_ps (line[0] + r[0] + n), b = _mm_loadu_ps (line[1] + r[1] + n);
                __m128 c = _mm_loadu_ps (line[2] + r[2] + n), d = _mm_loadu_ps (line[3] + r[3] + n);
                _MM_TRANSPOSE4_PS (a, b, c, d);
                // The aligned store needs echo on a 16-byte boundary; each row is 16 bytes, so the
                // later rows follow. The line reads start anywhere and are therefore unaligned.
                _mm_store_ps (echo[n], a);
                _mm_store_ps (echo[n + 1], b);
                _mm_store_ps (echo[n + 2], c);
                _mm_store_ps (echo[n + 3], d);
            }
        }
        // Takes the last count % 4 samples after the block loop, or the whole run if n is still 0
        // because a voice wraps.
        for (int i = 0; i < L; ++i)
        {
            int at = r[i] + n;
            if (at >= length)
                at -= length;
            for (int k = n; k < count; ++k)
            {
                echo[k][i] = line[i][at];
                if (++at == length)
                    at = 0;
            }
        }
    }

    /** Writes the run's filtered inputs into[n][voice] and moves the write positions and the
        runs of zeros on, as count single samples would. */
    void writeInputs (const float (*into)[L], int length, int count) noexcept
    {
        bool wraps = false;
        for (int i = 0; i < L; ++i)
            wraps = wraps || write[i] + count > length;
        int n = 0;
        if (! wraps)
        {
            for (; n + 4 <= count; n += 4)
            {
                __m128 a = _mm_load_ps (into[n]), b = _mm_load_ps (into[n + 1]);
                __m128 c = _mm_load_ps (into[n + 2]), d = _mm_load_ps (into[n + 3]);
                _MM_TRANSPOSE4_PS (a, b, c, d);
                _mm_storeu_ps (line[0] + write[0] + n, a);
                _mm_storeu_ps (line[1] + write[1] + n, b);
                _mm_storeu_ps (line[2] + write[2] + n, c);
                _mm_storeu_ps (line[3] + write[3] + n, d);
            }
        }
        for (int i = 0; i < L; ++i)
        {
            int w = write[i] + n;
            if (w >= length)
                w -= length;
            for (int k = n; k < count; ++k)
            {
                line[i][w] = into[k][i];
                if (++w == length)
                    w = 0;
            }
            w = write[i] + count;
            // One subtraction is enough because count is below length, which the check against the
            // clamped delays ensures.
            write[i] = w >= length ? w - length : w;
        }

        // The run of zeros: from the last sample back to the last one that sounded, per voice.
        int found = 0;
        for (int k = count - 1; k >= 0 && found != 0xf; --k)
        {
            // Masking with ~found keeps the first hit from the end for each voice. With count 8
            // and a last nonzero sample at k = 5, zeros becomes 2. Negative zero counts as
            // silence, NaN as sound.
            const int sounds = _mm_movemask_ps (_mm_cmpneq_ps (_mm_load_ps (into[k]), _mm_setzero_ps())) & ~found;
            for (int i = 0; i < L; ++i)
                if (sounds & (1 << i))
                    zeros[i] = count - 1 - k;
            found |= sounds;
        }
        for (int i = 0; i < L; ++i)
            if (! (found & (1 << i)))
                zeros[i] += count;
    }
};
} // namespace

bool delaysRunInLanes (DrumVoice* const* v, int count) noexcept
{
    const StereoDelay& d0 = v[0]->delay;
    const int length = d0.lineLength;
    // A run may be as long as the shorter delay but no longer. With write at 100 and delay 32, 32
    // samples read 68 to 99 and write from 100 on; a 33rd would need sample 100 from this same
    // run. The clamp needs a length of at least 2.
    if (std::clamp (d0.delayLeft, 1, length - 1) < count || std::clamp (d0.delayRight, 1, length - 1) < count)
        return false;
    for (int i = 1; i < L; ++i)
    {
        const StereoDelay& d = v[i]->delay;
        // Delays are compared before clamping, so two values that would clamp to the same delay
        // still refuse the run.
        if (d.lineLength != d0.lineLength || d.delayLeft != d0.delayLeft || d.delayRight != d0.delayRight
            || d.feedbackLeft != d0.feedbackLeft || d.feedbackRight != d0.feedbackRight || d.mix != d0.mix
            || ! sameCoefficients (d.filterLeft, d0.filterLeft) || ! sameCoefficients (d.filterRight, d0.filterRight))
            return false;
    }
    return true;
}

void processDelays (const Kernel& kernel, DrumVoice* const* v, const Block& block, bool silentInput, float* left, float* right, int count) noexcept
{
    const StereoDelay& d0 = v[0]->delay;
    const int length = d0.lineLength;
    // Must stay the same clamp as in delaysRunInLanes, or the length checked there would not be
    // the delay read here.
    const int dLeft = std::clamp (d0.delayLeft, 1, length - 1);
    const int dRight = std::clamp (d0.delayRight, 1, length - 1);

    Side l, r;
    DelayRun run;
    l.load (v, true, run.left);
    r.load (v, false, run.right);
    run.feedbackLeft = d0.feedbackLeft;
    run.feedbackRight = d0.feedbackRight;
    run.wet = d0.mix;
    // The run reads only what earlier runs wrote (delaysRunInLanes), so the line traffic runs
    // voice by voice along the lines and only the filters step sample by sample.
    l.readEchoes (run.echoLeft, dLeft, length, count);
    r.readEchoes (run.echoRight, dRight, length, count);
    kernel.stepDelays (run, block, silentInput, left, right, count);
    // Has to follow readEchoes, which derives its read positions from the write positions advanced
    // here.
    l.writeInputs (run.intoLeft, length, count);
    r.writeInputs (run.intoRight, length, count);
    l.store (v, true, run.left);
    r.store (v, false, run.right);
}

void stepDelaysSse2 (DelayRun& run, const Block& block, bool silentInput, float* left, float* right, int count) noexcept
{
    stepDelaysLanes (run, block, silentInput, left, right, count);
}
} // namespace voicelanes
#endif
