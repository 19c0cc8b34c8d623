#pragma once
// Shared set-up for the voice tests: the parameter defaults, a voice or bank at the engine rate
// with a patch applied, and renders of a hit.

#include "engine/DrumVoice.h"
#include "engine/ParameterMaths.h"
#include "engine/VoiceBank.h"
#include "helpers/Measure.h"

#include <algorithm>
#include <cmath>

#include <initializer_list>
#include <random>
#include <utility>
#include <vector>

namespace voicetest
{
constexpr int rate = tarnwick::internalSampleRate;

/** The normalised default of every parameter, in index order. */
inline const std::vector<double>& defaults()
{
    static const std::vector<double> d {
        0,   0.5, 0.5, 0.5, 0.5, 0,   0.5, 0.5, 0,   0.5, // Mode .. LfoWaveform
        0.5, (double) 0.82f, 1, 0, 0, 0.5, 0.5, 0.5, 0.5, 0.5, // SampleAndHold .. XEgD
        0.5, 0.5, 0.5, 0,   0,   0.5, 0,   0,   0,   0, // XFreqE .. NoiseMix
        0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0,   0,   1,   0, // PitchBend .. FxHiPass
        0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0,   0,   0,   0, // FxLow .. RetriggerLfo
        0                                               // ClickMode
    };
    return d;
}

/** A patch: the defaults with some values changed. */
struct Patch
{
    std::vector<std::pair<int, double>> changes;

    Patch() = default;
    Patch (std::initializer_list<std::pair<int, double>> c) : changes (c) {}

    double valueOf (int index) const
    {
        double v = defaults()[(size_t) index];
        for (auto& c : changes)
            if (c.first == index)
                v = c.second;
        return v;
    }
};

/** Mode value for mode 0..5 ("A".."F"). */
inline double modeValue (int m) { return (m + 0.5) / 6.0; }

/** Every parameter drawn uniformly from 0..1, the same draws for the same seed. */
inline Patch randomPatch (unsigned seed)
{
    std::mt19937 gen (seed);
    std::uniform_real_distribution<double> dist (0.0, 1.0);
    Patch p;
    for (int i = 0; i < tarnwick::numParameters; ++i)
        p.changes.push_back ({ i, dist (gen) });
    return p;
}

template <typename Target>
void apply (Target& t, const Patch& p)
{
    using namespace ParameterIndex;
    for (int i = 0; i < tarnwick::numParameters; ++i)
        if (! ((i >= ArpRepeat && i <= ArpActive) || i == PolyMode))
            t.setParameter (i, p.valueOf (i));
}

/** What the processor does: every parameter, the engine rate, then a preset load pushes every
    value again (the rate change leaves "Soft" in force whatever "ClickMode" says). */
template <typename Target>
void setUp (Target& t, const Patch& p)
{
    apply (t, p);
    t.setSampleRate (rate);
    apply (t, p);
}

struct Stereo
{
    std::vector<float> left, right;
};

/** Renders n samples in chunks of at most chunk. */
inline Stereo render (DrumVoice& v, int n, int chunk = 64)
{
    Stereo s { std::vector<float> ((size_t) n), std::vector<float> ((size_t) n) };
    for (int i = 0; i < n; i += chunk)
    {
        const int c = std::min (chunk, n - i);
        v.render (s.left.data() + i, s.right.data() + i, c);
    }
    return s;
}

inline Stereo render (VoiceBank& b, int n, bool allVoices = true, int chunk = 64)
{
    Stereo s { std::vector<float> ((size_t) n), std::vector<float> ((size_t) n) };
    for (int i = 0; i < n; i += chunk)
    {
        const int c = std::min (chunk, n - i);
        b.render (s.left.data() + i, s.right.data() + i, c, allVoices);
    }
    return s;
}

inline int samples (double seconds) { return (int) (seconds * rate); }

/** Fundamental in a window (FFT peak above minHz). */
inline double pitchHz (const std::vector<float>& x, double startSeconds, double lengthSeconds, double minHz = 20.0)
{
    return measure::estimateHz (x.data() + samples (startSeconds), samples (lengthSeconds), rate, minHz);
}

inline double semitonesBetween (double hz, double referenceHz) { return 12.0 * std::log2 (hz / referenceHz); }

inline double hzOfPitch (double pitch) { return 440.0 * std::pow (2.0, (pitch - 69.0) / 12.0); }

/** Time to fall 60 dB, from a straight-line fit of the RMS level (5 ms windows) between
    fromSeconds and the point where the level has dropped dropDb below the first window. */
inline double decayTime60 (const std::vector<float>& x, double fromSeconds = 0.02, double dropDb = 40.0)
{
    const int window = samples (0.005);
    std::vector<double> t, db;
    double first = 0.0;
    for (int start = samples (fromSeconds); start + window <= (int) x.size(); start += window)
    {
        const double level = measure::rmsDb (x.data() + start, window);
        if (t.empty())
            first = level;
        if (level < first - dropDb)
            break;
        t.push_back ((start + 0.5 * window) / (double) rate);
        db.push_back (level);
    }
    const double n = (double) t.size();
    double st = 0, sd = 0, stt = 0, std_ = 0;
    for (size_t i = 0; i < t.size(); ++i)
    {
        st += t[i];
        sd += db[i];
        stt += t[i] * t[i];
        std_ += t[i] * db[i];
    }
    const double slope = (n * std_ - st * sd) / (n * stt - st * st); // dB per second
    return -60.0 / slope;
}

inline float maxAbsDifference (const std::vector<float>& a, const std::vector<float>& b)
{
    float m = 0.0f;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        m = std::max (m, std::fabs (a[i] - b[i]));
    return m;
}
} // namespace voicetest
