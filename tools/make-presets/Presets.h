#pragma once
// The factory library as data: every preset is the default patch with the listed changes. Values
// are given in the units the sound is designed in (Hz, ms, semitones, dB) and turned into
// normalised parameter values by the inverse of each parameter's curve.

#include "engine/ParameterMaths.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace factory
{
inline float clamp01 (double x) { return (float) std::clamp (x, 0.0, 1.0); }

/** Base pitch of "Tune": u = (t × 0.8 + 0.2) × 123 semitones. */
inline float tuneHz (double hz) { return clamp01 (((69.0 + 12.0 * std::log2 (hz / 440.0)) / 123.0 - 0.2) / 0.8); }
/** "Decay" for an amplitude fall of 60 dB in `ms` (the range is 4500 ms in mode F, else 8000). */
inline float decayMs (double ms, bool modeF = false) { return clamp01 (std::log10 ((ms - 70.0) * 99.0 / (modeF ? 4500.0 : 8000.0) + 1.0) / 2.0); }
/** "SweepRange" for a sweep of `st` semitones (0 to 44.5). */
inline float sweepSt (double st) { return clamp01 (std::log2 (st * 31.0 / 44.5 + 1.0) / 5.0); }
/** "SweepSpeed" for a sweep envelope of `ms` (190 to 4740 ms to fall by 60 dB). */
inline float sweepMs (double ms) { return clamp01 (std::log2 (7.0 * std::log10 ((ms - 190.0) * 9.0 / 4550.0 + 1.0) + 1.0) / 3.0); }
/** "Output" and "NoiseMix": 46x − 40 dB. */
inline float db46 (double db) { return clamp01 ((db + 40.0) / 46.0); }
/** "FxHiPass" for a corner at `hz` (10 to 400). */
inline float hiPassHz (double hz) { return clamp01 (std::log10 ((hz - 10.0) / (390.0 * 0.01010101) + 1.0) / 2.0); }
/** "FxLow", "FxHigh": 24x − 12 dB. */
inline float shelfDb (double db) { return clamp01 ((db + 12.0) / 24.0); }
/** "FxRedux" for a hold rate of `hz` (1000 to 192000). */
inline float reduxHz (double hz) { return clamp01 (std::log10 ((hz - 1000.0) / (191000.0 * 0.001001001) + 1.0) / 3.0); }
/** "LfoSpeed" for `hz` before the 10x switch (0.1 to 50). */
inline float lfoHz (double hz) { return clamp01 (std::log2 ((hz - 0.1) / (0.06666667 * 49.9) + 1.0) / 4.0); }
/** "DelayLeft"/"DelayRight" for `ms` when not synchronised (30 to 1000 ms). */
inline float delayMs (double ms) { return clamp01 (std::log10 ((ms - 30.0) / (970.0 * 0.01010101) + 1.0) / 2.0 / 0.8); }
/** "Mode" A to F as 0 to 5. */
inline float mode (int m) { return (float) m * 0.2f; }

struct Preset
{
    const char* category;
    const char* name;
    std::vector<std::pair<int, float>> values;   // parameter index, normalised value
};

using namespace ParameterIndex;

// What every factory sound shares: a plain hit per note (no arpeggio, no random pitch), a little
// velocity response, the rest as in the default patch.
inline std::vector<std::pair<int, float>> common()
{
    return { { SampleAndHold, 0.0f }, { ArpActive, 0.0f }, { NoteVelocity, 0.5f } };
}

inline std::vector<Preset> library()
{
    const float on = 1.0f, off = 0.0f;
    std::vector<Preset> p = {
        // Kicks - Hard: a fast downward sweep from a bright start, the click burst, drive.
        { "Kicks - Hard", "Berlin Club Kick", { { Mode, mode (0) }, { Tune, tuneHz (165) }, { SweepRange, sweepSt (20) }, { SweepSpeed, sweepMs (190) },
              { Decay, decayMs (480) }, { Width, 0.3f }, { ClickMode, on }, { FxDistort, 0.25f }, { FxLow, shelfDb (3) }, { FxHiPass, hiPassHz (25) },
              { Output, db46 (-4) } } },
        { "Kicks - Hard", "Warehouse Thump", { { Tune, tuneHz (130) }, { SweepRange, sweepSt (16) }, { Decay, decayMs (750) }, { Width, 0.2f },
              { ClickMode, on }, { FxDistort, 0.45f }, { FxFold, 0.1f }, { FxHiPass, hiPassHz (30) }, { Output, db46 (-6) } } },
        { "Kicks - Hard", "Gabber Drive", { { Tune, tuneHz (230) }, { SweepRange, sweepSt (27) }, { Decay, decayMs (380) }, { Width, 0.4f },
              { ClickMode, on }, { FxDistort, 0.9f }, { FxHiPass, hiPassHz (45) }, { FxHigh, shelfDb (4) }, { Output, db46 (-9) } } },
        { "Kicks - Hard", "Punch 909", { { Tune, tuneHz (185) }, { SweepRange, sweepSt (18) }, { Decay, decayMs (320) }, { Width, 0.45f },
              { ClickMode, on }, { NoiseMix, db46 (-24) }, { Output, db46 (-3) } } },
        { "Kicks - Hard", "Industrial Slam", { { Mode, mode (3) }, { Tune, tuneHz (55) }, { XEgD, 0.8f }, { XFreqD, 0.1f }, { Decay, decayMs (520) },
              { Width, 0.35f }, { ClickMode, on }, { FxDistort, 0.6f }, { FxHiPass, hiPassHz (30) }, { Output, db46 (-8) } } },
        { "Kicks - Hard", "Short Tek", { { Tune, tuneHz (210) }, { SweepRange, sweepSt (21) }, { Decay, decayMs (170) }, { Width, 0.5f },
              { ClickMode, on }, { FxDistort, 0.15f }, { Output, db46 (-3) } } },
        { "Kicks - Hard", "Rumble Sub Kick", { { Tune, tuneHz (95) }, { SweepRange, sweepSt (12) }, { Decay, decayMs (1400) }, { Width, 0.15f },
              { ClickMode, on }, { FxDistort, 0.35f }, { FxLow, shelfDb (6) }, { FxHigh, shelfDb (-6) }, { Output, db46 (-8) } } },

        // Kicks - Soft: the attack ramp instead of the click, slower and smaller sweeps, no drive.
        { "Kicks - Soft", "Round Deep Kick", { { Tune, tuneHz (95) }, { SweepRange, sweepSt (10) }, { Decay, decayMs (650) }, { Width, 0.1f },
              { Output, db46 (-3) } } },
        { "Kicks - Soft", "Felt Kick", { { Tune, tuneHz (115) }, { SweepRange, sweepSt (14) }, { Decay, decayMs (260) }, { Width, 0.05f },
              { FxHigh, shelfDb (-6) }, { Output, db46 (-1) } } },
        { "Kicks - Soft", "Lo-Fi Bump", { { Tune, tuneHz (105) }, { SweepRange, sweepSt (12) }, { Decay, decayMs (380) }, { Width, 0.25f },
              { FxRedux, reduxHz (7000) }, { FxHigh, shelfDb (-3) }, { Output, db46 (-4) } } },
        { "Kicks - Soft", "808 Boom", { { Tune, tuneHz (62) }, { SweepRange, sweepSt (6) }, { SweepSpeed, sweepMs (700) }, { Decay, decayMs (2200) },
              { Width, 0.05f }, { Output, db46 (-2) } } },
        { "Kicks - Soft", "Jazz Kick", { { Tune, tuneHz (82) }, { SweepRange, sweepSt (5) }, { Decay, decayMs (210) }, { Width, 0.25f },
              { NoiseMix, db46 (-18) }, { Output, db46 (-1) } } },
        { "Kicks - Soft", "Pillow Kick", { { Tune, tuneHz (72) }, { SweepRange, sweepSt (8) }, { Decay, decayMs (420) }, { FxLow, shelfDb (4) },
              { FxHigh, shelfDb (-9) }, { Output, db46 (-3) } } },
    };
    const auto shared = common();
    for (auto& preset : p)
        preset.values.insert (preset.values.begin(), shared.begin(), shared.end());
    return p;
}
} // namespace factory
