#include "StereoDelay.h"

#include "ParameterMaths.h"

#include <algorithm>
#include <cmath>

namespace
{
// Feedback gains this small are silence; below it they could turn into float subnormals.
constexpr float tinyGain = 1.0e-30f;

// Whatever reaches a line stays in it until the next rate change, so a non-finite sample would
// silence the echoes for good: it is replaced by silence before it enters the loop.
inline float finiteOrZero (float v) noexcept
{
    return std::fabs (v) <= 1.0e30f ? v : 0.0f;
}

inline float audibleOrZero (float v) noexcept
{
    return std::fabs (v) >= StereoDelay::silenceFloor ? v : 0.0f;
}
} // namespace

StereoDelay::StereoDelay()
{
    for (Biquad* f : { &filterLeft, &filterRight })
    {
        f->type = Biquad::lowPass;
        f->setQ (dampingQ);
        f->frequency = 10000.0f;
    }
    setSampleRate (48000);
}

StereoDelay::~StereoDelay() = default;

void StereoDelay::setSampleRate (int rate)
{
    sampleRate = rate > 0 ? std::min (rate, 1000000) : 48000;
    lineLeft.reset();
    lineRight.reset();
    lineLength = maxDelaySeconds * (sampleRate + 1);
    lineLeft.reset (new float[(size_t) lineLength]());
    lineRight.reset (new float[(size_t) lineLength]());
    filterLeft.setSampleRate ((float) sampleRate);
    filterRight.setSampleRate ((float) sampleRate);
    clear();
    // The stored delays may exceed the new line; keep them inside until the owner re-applies them.
    delayLeft = std::clamp (delayLeft, 1, maxDelaySamples());
    delayRight = std::clamp (delayRight, 1, maxDelaySamples());
}

void StereoDelay::clear() noexcept
{
    filterLeft.clear();
    filterRight.clear();
    writeLeft = writeRight = 0;
    // From write position 0 the reads run from lineLength - delay onwards.
    const auto clearTail = [this] (float* line, int delay)
    {
        const int readable = std::clamp (delay, 1, lineLength - 1) + 1;
        std::fill (line + lineLength - readable, line + lineLength, 0.0f);
        return readable;
    };
    zerosLeft = clearTail (lineLeft.get(), delayLeft);
    zerosRight = clearTail (lineRight.get(), delayRight);
}

int StereoDelay::timeToSamples (float timeValue) const noexcept
{
    double samples;
    if (! sync)
    {
        const float ms = delayFreeTimeMs (timeValue);
        samples = (double) ms * 0.001 * (double) sampleRate;
    }
    else
    {
        // The tempo is truncated to whole BPM; a tempo outside a sane range (or not a number)
        // would give an empty, infinite or undefined length.
        double bpm = std::isfinite (tempo) ? std::trunc ((double) tempo) : 120.0;
        bpm = std::clamp (bpm, (double) minSyncBpm, (double) maxSyncBpm);
        samples = NoteDivision::fromValue (timeValue).lengthInSamples (sampleRate, (int) bpm);
    }
    const double longest = (double) maxDelaySamples();
    if (! (samples >= 1.0))
        return 1;
    if (samples >= longest)
        return maxDelaySamples();
    return (int) samples;
}

void StereoDelay::setTimes (float left, float right) noexcept
{
    if (left > 0.0f)
    {
        leftTime = left;
        delayLeft = timeToSamples (left);
    }
    if (right > 0.0f)
    {
        rightTime = right;
        delayRight = timeToSamples (right);
    }
    updateFeedbackGains();
}

void StereoDelay::setFeedback (float db) noexcept
{
    if (std::isnan (db))
        return;
    // Above 0 dB the loops would grow without bound.
    feedbackDb = std::min (db, 0.0f);
    updateFeedbackGains();
}

void StereoDelay::setTempo (float bpm) noexcept
{
    if (! (std::isfinite (bpm) && bpm > 0.0f))
        return;
    tempo = bpm;
    // Recompute from the stored values; a side never set keeps its delay.
    setTimes (leftTime, rightTime);
}

void StereoDelay::updateFeedbackGains() noexcept
{
    feedbackLeft = (float) std::pow (10.0, (double) feedbackDb / 20.0);
    // Both delays are at least one sample, so the ratio is always defined.
    const float ratio = (float) delayRight / (float) std::max (delayLeft, 1);
    feedbackRight = (float) std::pow (10.0, (double) (ratio * feedbackDb) / 20.0);
    if (feedbackLeft < tinyGain)
        feedbackLeft = 0.0f;
    if (feedbackRight < tinyGain)
        feedbackRight = 0.0f;
}

void StereoDelay::process (const float* in, float* left, float* right, int count) noexcept
{
    float* const lineL = lineLeft.get();
    float* const lineR = lineRight.get();
    const int length = lineLength;
    // Keep the delays inside the line whatever was written into them.
    const int dLeft = std::clamp (delayLeft, 1, length - 1);
    const int dRight = std::clamp (delayRight, 1, length - 1);
    const float fbL = feedbackLeft, fbR = feedbackRight, wet = mix;
    int wl = writeLeft, wr = writeRight;
    long long zl = zerosLeft, zr = zerosRight;

    for (int i = 0; i < count; ++i)
    {
        const float m = in[i];
        int rl = wl - dLeft;
        if (rl < 0)
            rl += length;
        int rr = wr - dRight;
        if (rr < 0)
            rr += length;
        const float dl = lineL[rl];
        const float dr = lineR[rr];

        const float intoLeft = audibleOrZero (filterLeft.processSample (finiteOrZero (fbL * dl + m)));
        const float intoRight = audibleOrZero (filterRight.processSample (finiteOrZero (fbR * dr + m)));
        lineL[wl] = intoLeft;
        lineR[wr] = intoRight;
        zl = intoLeft == 0.0f ? zl + 1 : 0;
        zr = intoRight == 0.0f ? zr + 1 : 0;
        if (++wl == length)
            wl = 0;
        if (++wr == length)
            wr = 0;

        left[i] = dl * wet + m;
        right[i] = dr * wet + m;
    }
    writeLeft = wl;
    writeRight = wr;
    zerosLeft = zl;
    zerosRight = zr;
}

bool StereoDelay::isSilent() const noexcept
{
    const int length = lineLength;
    return filterLeft.atRest() && filterRight.atRest() && zerosLeft >= std::clamp (delayLeft, 1, length - 1)
           && zerosRight >= std::clamp (delayRight, 1, length - 1);
}

void StereoDelay::skipSilence (int count) noexcept
{
    // count is a render run, far shorter than a line.
    writeLeft += count;
    writeRight += count;
    while (writeLeft >= lineLength)
        writeLeft -= lineLength;
    while (writeRight >= lineLength)
        writeRight -= lineLength;
    zerosLeft += count;
    zerosRight += count;
}
