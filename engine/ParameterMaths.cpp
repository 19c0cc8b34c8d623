/*
 * Turns normalised parameter values into the units the engine works with, and free or tempo-synced
 * time values into milliseconds or samples. Parameters go through one switch, so the curve depends
 * only on the index. Synced lengths take two steps: a value is first cut into a note division,
 * which is then measured in samples or written as text.
 */
#include "engine/ParameterMaths.h"

#include <cmath>
#include <cstdio>

double toEngineValue (double x, int index) noexcept
{
    using namespace ParameterIndex;
    const float xf = static_cast<float> (x);

    switch (index)
    {
        // The factor sits just under 6, so x = 1 gives floor (5.999) = 5 and the result stays
        // within 0..5.
        case Mode:       return std::floor (x * 5.999);
        case SweepSpeed: return static_cast<double> ((std::exp2 (3.0f * xf) - 1.0f) * 0.14285715f);
        case LfoSpeed:
        {
            // The bracket runs from 0 to 15 and is scaled back to 0..1; x = 0.5 gives 3 / 15 =
            // 0.2, hence about 10.08.
            const float curve = (std::exp2 (4.0f * xf) - 1.0f) * 0.06666667f;
            return static_cast<double> (curve) * 49.9 + 0.1;
        }
        case Output:
        // Zero is a special case: it drops to -60, while values just above it start near -40 and
        // reach 6 at x = 1.
        case NoiseMix:   return x == 0.0 ? -60.0 : 46.0 * x - 40.0;
        case PitchBend:  return std::floor (x * 24.999);
        case ArpRepeat:
        case ArpOct:     return std::floor (x * 3.999 + 1.0);
        case FxRedux:    return static_cast<double> ((std::pow (10.0f, 3.0f * xf) - 1.0f) * 0.001001001f * 191000.0f + 1000.0f);
        case FxHiPass:   return static_cast<double> ((std::pow (10.0f, 2.0f * xf) - 1.0f) * 0.01010101f * 390.0f + 10.0f);
        case FxLow:
        case FxHigh:     return 24.0 * x - 12.0;
        case DelayLeft:
        case DelayRight: return 0.8 * x;
        case DelayFb:    return 30.0 * x - 30.0;
        case DelayHigh:  return static_cast<double> ((std::pow (10.0f, 2.0f * xf) - 1.0f) * 0.01010101f * 15600.0f + 400.0f);
        case SweepDirection:
        case LfoWaveform:
        case SampleAndHold:
        case ArpSync:
        case ArpActive:
        case DelaySync:  return x >= 0.5 ? 1.0 : 0.0;
        default:         return x;
    }
}

float arpeggiatorFreeStepMs (float speed) noexcept
{
    return (std::pow (10.0f, speed) - 1.0f) * 0.11111111f * 970.0f + 50.0f;
}

float delayFreeTimeMs (float timeValue) noexcept
{
    return 30.0f + 970.0f * (std::pow (10.0f, 2.0f * timeValue) - 1.0f) / 99.0f;
}

NoteDivision NoteDivision::fromValue (float v) noexcept
{
    static constexpr int lengths[10][2] = { { 1, 64 }, { 1, 32 }, { 1, 16 }, { 1, 8 }, { 1, 4 },
                                            { 1, 2 },  { 1, 1 },  { 2, 1 },  { 4, 1 }, { 8, 1 } };
    // A value of 0.25 gives p of about 2.5: row 2, 1/16, with the fraction in the middle third, so
    // straight. The factor 9.999 keeps v = 1 on the last row.
    const float p = static_cast<float> (static_cast<double> (v) * 9.999);
    // Out-of-range or non-finite input selects 1/1 straight instead of indexing outside the table.
    const int i = std::isfinite (p) && p >= 0.0f && p < 10.0f ? static_cast<int> (std::floor (p)) : -1;
    const int t = i >= 0 ? static_cast<int> (std::floor ((p - static_cast<float> (i)) * 3.0f)) : 1;

    NoteDivision d;
    if (i >= 0)
    {
        d.numerator = lengths[i][0];
        d.denominator = lengths[i][1];
    }
    d.triplet = (t == 0);
    d.dotted = (t == 2);
    return d;
}

// A straight 1/16 at 120 BPM and 48000 Hz is 0.25 beats of 24000 samples, so 6000, or 9000 when
// dotted.
double NoteDivision::lengthInSamples (int sampleRate, int bpm) const noexcept
{
    double beats = static_cast<double> (numerator) / static_cast<double> (denominator) * 4.0;
    if (triplet)
        beats *= 0.666666667;
    const double samplesPerBeat = static_cast<double> (sampleRate) / (static_cast<double> (bpm) / 60.0);
    if (dotted)
        return (beats * 1.5) * samplesPerBeat;
    return beats * samplesPerBeat;
}

std::string NoteDivision::toText() const
{
    char text[32];
    if (denominator < 2)
        std::snprintf (text, sizeof (text), "%d", numerator);
    else
        std::snprintf (text, sizeof (text), "%d/%d", numerator, denominator);
    std::string result (text);
    if (triplet)
        result += "T";
    if (dotted)
        result += "D";
    return result;
}
