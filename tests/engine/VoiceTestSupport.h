#pragma once
// Shared set-up for the voice tests: the parameter defaults, a voice or bank at the engine rate
// with a patch applied, and renders of a hit.

#include "engine/DrumVoice.h"
#include "engine/ParameterMaths.h"
#include "engine/VoiceBank.h"

#include <initializer_list>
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

/** What the processor does: every parameter to the voice, then the engine rate. */
inline void setUp (DrumVoice& v, const Patch& p)
{
    for (int i = 0; i < tarnwick::numParameters; ++i)
        v.setParameter (i, p.valueOf (i));
    v.setSampleRate (rate);
}

inline void setUp (VoiceBank& b, const Patch& p)
{
    using namespace ParameterIndex;
    for (int i = 0; i < tarnwick::numParameters; ++i)
        if (! ((i >= ArpRepeat && i <= ArpActive) || i == PolyMode))
            b.setParameter (i, p.valueOf (i));
    b.setSampleRate (rate);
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
} // namespace voicetest
