#pragma once
// The factory library as data: every preset is the default patch with the listed changes. Values
// are given in the units the sound is designed in (Hz, ms, semitones, dB) and turned into
// normalised parameter values by the inverse of each parameter's curve.

#include "engine/ParameterMaths.h"

#include <algorithm>
#include <cmath>
#include <string_view>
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

/** The loudness every preset of a category is levelled to: max momentary LUFS of one full hit
    (velocity 127; every preset follows the velocity on nearly the same curve, so softer hits keep
    the order). Kicks lead; snares, claps and toms sit a little under them, and hats, percussion and
    effects lower, as they sit in a mix, so that stepping through the bar never jumps. */
struct Category
{
    const char* name;
    double targetLufs;
};

inline const std::vector<Category>& categories()
{
    static const std::vector<Category> all = {
        { "Kicks - Hard", -12.0 }, { "Kicks - Soft", -14.0 }, { "Snares", -15.0 },     { "Claps", -16.0 },
        { "Toms", -14.0 },         { "Hats", -19.0 },         { "Percussion", -16.0 }, { "Effects", -16.0 },
    };
    return all;
}

inline double loudnessTarget (const char* category)
{
    for (const auto& c : categories())
        if (std::string_view (c.name) == category)
            return c.targetLufs;
    return 0.0;
}

struct Preset
{
    const char* category;
    const char* name;
    std::vector<std::pair<int, float>> values;   // parameter index, normalised value
};

using namespace ParameterIndex;

// What every factory sound shares: a plain hit per note (no arpeggio, no random pitch), the level
// following the velocity over more than 25 dB (the driven sounds, whose drive squeezes that range,
// take the whole 40 dB curve), the rest as in the default patch.
inline std::vector<std::pair<int, float>> common()
{
    return { { SampleAndHold, 0.0f }, { ArpActive, 0.0f }, { NoteVelocity, 0.96f } };
}

inline std::vector<Preset> library()
{
    const float on = 1.0f, off = 0.0f;
    std::vector<Preset> p = {
        // Kicks - Hard: a fast downward sweep from a bright start, the click burst let through by a
        // wide-open filter, drive.
        { "Kicks - Hard", "Berlin Club Kick", { { Mode, mode (0) }, { Tune, tuneHz (165) }, { SweepRange, sweepSt (20) }, { SweepSpeed, sweepMs (190) },
              { Decay, decayMs (480) }, { Width, 1.0f }, { ClickMode, on }, { FxDistort, 0.3f }, { NoiseMix, db46 (-8) }, { FxLow, shelfDb (3) }, { FxHiPass, hiPassHz (25) },
              { NoteVelocity, 1.0f }, { Output, db46 (-3.1) } } },
        { "Kicks - Hard", "Long Driven Kick", { { Tune, tuneHz (130) }, { SweepRange, sweepSt (16) }, { Decay, decayMs (750) }, { Width, 1.0f },
              { ClickMode, on }, { FxDistort, 0.5f }, { FxFold, 0.1f }, { FxHiPass, hiPassHz (30) }, { NoteVelocity, 1.0f }, { Output, db46 (-4.7) } } },
        { "Kicks - Hard", "Distorted Gabber Kick", { { Tune, tuneHz (230) }, { SweepRange, sweepSt (27) }, { Decay, decayMs (380) }, { Width, 1.0f },
              { ClickMode, on }, { FxDistort, 0.9f }, { FxHiPass, hiPassHz (45) }, { FxHigh, shelfDb (4) }, { NoteVelocity, 1.0f }, { Output, db46 (-7.2) } } },
        { "Kicks - Hard", "Tight Punch Kick", { { Tune, tuneHz (185) }, { SweepRange, sweepSt (18) }, { Decay, decayMs (320) }, { Width, 1.0f },
              { ClickMode, on }, { NoiseMix, db46 (-24) }, { FxDistort, 0.3f }, { NoteVelocity, 1.0f }, { Output, db46 (-1) } } },
        { "Kicks - Hard", "Noisy Slam Kick", { { Mode, mode (3) }, { Tune, tuneHz (55) }, { XEgD, 0.8f }, { XFreqD, 0.1f }, { Decay, decayMs (520) },
              { Width, 1.0f }, { ClickMode, on }, { NoiseMix, db46 (-14) }, { FxDistort, 0.85f }, { FxHiPass, hiPassHz (30) }, { NoteVelocity, 1.0f },
              { Output, db46 (-8.8) } } },
        { "Kicks - Hard", "Short Click Kick", { { Tune, tuneHz (210) }, { SweepRange, sweepSt (21) }, { Decay, decayMs (170) }, { Width, 1.0f },
              { ClickMode, on }, { FxDistort, 0.45f }, { NoteVelocity, 1.0f }, { Output, db46 (-1.2) } } },
        { "Kicks - Hard", "Sub Rumble Kick", { { Tune, tuneHz (95) }, { SweepRange, sweepSt (12) }, { Decay, decayMs (1400) }, { Width, 1.0f },
              { ClickMode, on }, { FxDistort, 0.35f }, { FxLow, shelfDb (6) }, { NoteVelocity, 1.0f }, { Output, db46 (-10.9) } } },

        // Kicks - Soft: the attack ramp instead of the click, slower and smaller sweeps, little drive.
        { "Kicks - Soft", "Round Deep Kick", { { Tune, tuneHz (95) }, { SweepRange, sweepSt (18) }, { Decay, decayMs (650) }, { Width, 0.1f },
              { Output, db46 (-0.5) } } },
        { "Kicks - Soft", "Muffled Felt Kick", { { Tune, tuneHz (115) }, { SweepRange, sweepSt (14) }, { Decay, decayMs (230) }, { Width, 0.05f },
              { FxHigh, shelfDb (-6) }, { Output, db46 (1.6) } } },
        { "Kicks - Soft", "Crunchy Lo-Fi Kick", { { Tune, tuneHz (120) }, { SweepRange, sweepSt (12) }, { Decay, decayMs (380) }, { Width, 0.25f },
              { FxRedux, reduxHz (6500) }, { FxDistort, 0.3f }, { FxHigh, shelfDb (-10) }, { NoteVelocity, 1.0f }, { Output, db46 (-4) } } },
        { "Kicks - Soft", "Long Sub Boom", { { Tune, tuneHz (62) }, { SweepRange, sweepSt (6) }, { SweepSpeed, sweepMs (700) }, { Decay, decayMs (2200) },
              { Width, 0.05f }, { Output, db46 (-4.1) } } },
        { "Kicks - Soft", "Papery Jazz Kick", { { Tune, tuneHz (135) }, { SweepRange, sweepSt (3) }, { Decay, decayMs (250) }, { Width, 0.3f },
              { NoiseMix, db46 (-6) }, { Output, db46 (0.8) } } },
        { "Kicks - Soft", "Dark Pillow Kick", { { Tune, tuneHz (72) }, { SweepRange, sweepSt (8) }, { Decay, decayMs (420) }, { FxLow, shelfDb (4) },
              { FxHigh, shelfDb (-9) }, { Output, db46 (-2.3) } } },

        // Snares: two tones a fifth-and-more apart (mode C) or FM (mode B) under a loud noise layer,
        // the filter opened by the envelope and the top shelf raised so the wires crack above 2 kHz.
        { "Snares", "Tight Crisp Snare", { { Mode, mode (2) }, { Tune, tuneHz (210) }, { XFreqC, 0.3f }, { NoiseMix, db46 (4) }, { Decay, decayMs (240) },
              { Width, 1.0f }, { FxHiPass, hiPassHz (180) }, { FxFold, 0.3f }, { FxDistort, 0.5f }, { FxRedux, reduxHz (9000) }, { FxHigh, shelfDb (8) }, { NoteVelocity, 1.0f }, { Output, db46 (-10.9) } } },
        { "Snares", "Fat Gritty Snare", { { Mode, mode (2) }, { Tune, tuneHz (175) }, { XFreqC, 0.4f }, { NoiseMix, db46 (6) }, { Decay, decayMs (450) },
              { Width, 1.0f }, { SweepRange, sweepSt (4) }, { FxFold, 0.3f }, { FxDistort, 0.5f }, { FxRedux, reduxHz (9000) }, { FxHiPass, hiPassHz (90) }, { FxHigh, shelfDb (8) },
              { NoteVelocity, 1.0f }, { Output, db46 (-11.9) } } },
        { "Snares", "Rim Shot", { { Mode, mode (1) }, { Tune, tuneHz (430) }, { XFreqB, 0.6f }, { XModB, 0.3f }, { Decay, decayMs (130) },
              { Width, 1.0f }, { ClickMode, on }, { NoiseMix, db46 (-6) }, { FxHiPass, hiPassHz (220) }, { FxFold, 0.6f }, { FxDistort, 0.6f }, { FxRedux, reduxHz (9000) }, { FxHigh, shelfDb (8) }, { NoteVelocity, 1.0f }, { Output, db46 (-11.9) } } },
        { "Snares", "Bright Noise Snare", { { Mode, mode (5) }, { Tune, tuneHz (4500) }, { SweepRange, sweepSt (24) }, { SweepSpeed, sweepMs (250) },
              { Decay, decayMs (330, true) }, { Width, 1.0f }, { ClickMode, on }, { FxDistort, 0.4f }, { FxLow, shelfDb (6) }, { FxHiPass, hiPassHz (150) },
              { NoteVelocity, 1.0f }, { Output, db46 (-1.7) } } },
        { "Snares", "Soft Brush Snare", { { Mode, mode (5) }, { Tune, tuneHz (3500) }, { Decay, decayMs (420, true) }, { Width, 0.45f },
              { FxHiPass, hiPassHz (300) }, { FxDistort, 0.4f }, { FxHigh, shelfDb (3) }, { NoteVelocity, 1.0f }, { Output, db46 (-1.1) } } },
        { "Snares", "Snappy Driven Snare", { { Mode, mode (2) }, { Tune, tuneHz (230) }, { SweepRange, sweepSt (7) }, { XFreqC, 0.45f },
              { NoiseMix, db46 (5) }, { Decay, decayMs (230) }, { Width, 1.0f }, { FxDistort, 0.8f },
              { FxRedux, reduxHz (9000) }, { FxHigh, shelfDb (6) }, { FxHiPass, hiPassHz (200) }, { NoteVelocity, 1.0f }, { Output, db46 (-9.1) } } },

        // Hats: noise (mode F) or dense high FM, the floor of the filter pushed to its top by a high
        // "Tune", the high-pass at its top and the top shelf raised.
        { "Hats", "Closed Hat", { { Mode, mode (5) }, { Tune, 1.0f }, { Decay, decayMs (140, true) }, { Width, 1.0f }, { ClickMode, on },
              { FxHiPass, hiPassHz (400) }, { FxDistort, 0.6f }, { FxHigh, shelfDb (4) }, { NoteVelocity, 1.0f }, { Output, db46 (-11.8) } } },
        { "Hats", "Open Hat", { { Mode, mode (5) }, { Tune, 1.0f }, { Decay, decayMs (520, true) }, { Width, 0.8f }, { ClickMode, on },
              { FxHiPass, hiPassHz (400) }, { FxDistort, 0.4f }, { FxHigh, shelfDb (4) }, { NoteVelocity, 1.0f }, { Output, db46 (-13.5) } } },
        { "Hats", "Gritty Pedal Hat", { { Mode, mode (5) }, { Tune, 1.0f }, { Decay, decayMs (35, true) }, { Width, 0.6f },
              { FxHiPass, hiPassHz (400) }, { FxDistort, 0.5f }, { FxRedux, reduxHz (14000) }, { FxHigh, shelfDb (10) }, { NoteVelocity, 1.0f }, { Output, db46 (-11.9) } } },
        { "Hats", "Metallic FM Hat", { { Mode, mode (4) }, { Tune, tuneHz (6000) }, { XFreqE, 0.8f }, { XModE, 0.9f }, { XFbE, 0.6f },
              { NoiseMix, db46 (-6) }, { Decay, decayMs (110) }, { Width, 1.0f }, { ClickMode, on }, { FxHiPass, hiPassHz (400) },
              { FxDistort, 0.4f }, { FxHigh, shelfDb (6) }, { NoteVelocity, 1.0f }, { Output, db46 (-12.3) } } },
        { "Hats", "Soft Shaker", { { Mode, mode (5) }, { Tune, 0.97f }, { Decay, decayMs (260, true) }, { Width, 0.5f },
              { FxHiPass, hiPassHz (400) }, { FxDistort, 0.4f }, { FxHigh, shelfDb (6) }, { NoteVelocity, 1.0f }, { Output, db46 (-10.6) } } },
        { "Hats", "Ride Bell", { { Mode, mode (1) }, { Tune, tuneHz (4800) }, { XFreqB, 0.65f }, { XModB, 0.75f }, { NoiseMix, db46 (-6) },
              { Decay, decayMs (1700) }, { Width, 0.8f }, { ClickMode, on }, { FxHiPass, hiPassHz (400) }, { FxHigh, shelfDb (10) },
              { Output, db46 (-14.9) } } },

        // Toms: a pure tone with a short downward bend, played in poly so rolls ring on.
        { "Toms", "Low Tom", { { Tune, tuneHz (105) }, { SweepRange, sweepSt (5) }, { Decay, decayMs (650) }, { Width, 0.35f },
              { NoiseMix, db46 (-28) }, { PolyMode, on }, { Output, db46 (-2.1) } } },
        { "Toms", "Mid Tom", { { Tune, tuneHz (150) }, { SweepRange, sweepSt (5) }, { Decay, decayMs (520) }, { Width, 0.35f },
              { NoiseMix, db46 (-28) }, { PolyMode, on }, { Output, db46 (-1.9) } } },
        { "Toms", "High Tom", { { Tune, tuneHz (215) }, { SweepRange, sweepSt (5) }, { Decay, decayMs (420) }, { Width, 0.35f },
              { NoiseMix, db46 (-28) }, { PolyMode, on }, { Output, db46 (-0.8) } } },
        { "Toms", "Floor Tom", { { Tune, tuneHz (85) }, { SweepRange, sweepSt (7) }, { Decay, decayMs (800) }, { Width, 0.5f },
              { NoiseMix, db46 (-8) }, { PolyMode, on }, { Output, db46 (-1.3) } } },
        { "Toms", "Swept Electro Tom", { { Tune, tuneHz (520) }, { SweepRange, sweepSt (24) }, { Decay, decayMs (260) }, { Width, 0.5f },
              { ClickMode, on }, { PolyMode, on }, { FxDistort, 0.3f }, { NoteVelocity, 1.0f }, { Output, db46 (-3.1) } } },
        { "Toms", "Echoing Zap Tom", { { Mode, mode (3) }, { Tune, tuneHz (150) }, { XEgD, 0.7f }, { XFreqD, 0.6f }, { Decay, decayMs (460) },
              { Width, 0.4f }, { PolyMode, on }, { FxDistort, 0.4f }, { DelayMix, 0.18f }, { DelaySync, on }, { NoteVelocity, 1.0f }, { Output, db46 (0) } } },

        // Claps: mid noise chopped by a fast square LFO on the filter (the several hands), driven for
        // density, then a short ring.
        { "Claps", "Classic Clap", { { Mode, mode (5) }, { Tune, tuneHz (1300) }, { Decay, decayMs (260, true) }, { Width, 0.55f },
              { LfoSpeed, lfoHz (11) }, { Lfo10x, on }, { LfoWaveform, off }, { MatrixLfoFilter, 1.0f }, { RetriggerLfo, on },
              { FxDistort, 0.7f }, { FxHiPass, hiPassHz (320) }, { NoteVelocity, 1.0f }, { Output, db46 (-1.2) } } },
        { "Claps", "Echoing Big Clap", { { Mode, mode (5) }, { Tune, tuneHz (1100) }, { Decay, decayMs (480, true) }, { Width, 0.65f },
              { LfoSpeed, lfoHz (9) }, { Lfo10x, on }, { LfoWaveform, off }, { MatrixLfoFilter, 1.0f }, { RetriggerLfo, on },
              { DelayMix, 0.35f }, { DelayLeft, delayMs (45) }, { DelayRight, delayMs (70) }, { DelayFb, 0.3f },
              { FxDistort, 0.7f }, { FxHiPass, hiPassHz (250) }, { NoteVelocity, 1.0f }, { Output, db46 (-3.4) } } },
        { "Claps", "Tight Clap", { { Mode, mode (5) }, { Tune, tuneHz (1600) }, { Decay, decayMs (140, true) }, { Width, 0.6f },
              { LfoSpeed, lfoHz (14) }, { Lfo10x, on }, { LfoWaveform, off }, { MatrixLfoFilter, 0.8f }, { RetriggerLfo, on },
              { FxDistort, 0.7f }, { FxHiPass, hiPassHz (400) }, { NoteVelocity, 1.0f }, { Output, db46 (-0.4) } } },
        { "Claps", "Finger Snap", { { Mode, mode (5) }, { Tune, tuneHz (2600) }, { Decay, decayMs (45, true) }, { Width, 0.9f },
              { ClickMode, on }, { FxDistort, 0.7f }, { FxHiPass, hiPassHz (400) }, { NoteVelocity, 1.0f }, { Output, db46 (-1.7) } } },
        { "Claps", "Long Dark Clap", { { Mode, mode (5) }, { Tune, tuneHz (650) }, { Decay, decayMs (900, true) }, { Width, 0.4f },
              { LfoSpeed, lfoHz (4) }, { Lfo10x, on }, { LfoWaveform, off }, { MatrixLfoFilter, 1.0f }, { RetriggerLfo, on },
              { FxDistort, 0.7f }, { FxHiPass, hiPassHz (200) }, { FxLow, shelfDb (-6) }, { NoteVelocity, 1.0f }, { Output, db46 (-3.2) } } },
        { "Claps", "Crushed Dusty Clap", { { Mode, mode (5) }, { Tune, tuneHz (800) }, { Decay, decayMs (300, true) }, { Width, 0.5f },
              { LfoSpeed, lfoHz (10) }, { Lfo10x, on }, { LfoWaveform, off }, { MatrixLfoFilter, 1.0f }, { RetriggerLfo, on },
              { FxRedux, reduxHz (6000) }, { FxDistort, 0.7f }, { FxHigh, shelfDb (-4) }, { FxHiPass, hiPassHz (180) }, { NoteVelocity, 1.0f },
              { Output, db46 (-1.3) } } },

        // Percussion: short pitched hits, each with its own tone colour.
        { "Percussion", "Cowbell", { { Mode, mode (2) }, { Tune, tuneHz (560) }, { XFreqC, 0.0f }, { Decay, decayMs (300) }, { Width, 0.6f },
              { ClickMode, on }, { FxDistort, 0.3f }, { FxHiPass, hiPassHz (250) }, { NoteVelocity, 1.0f }, { Output, db46 (-1.6) } } },
        { "Percussion", "Clave", { { Tune, tuneHz (2500) }, { Decay, decayMs (120) }, { Width, 0.5f }, { ClickMode, on }, { FxDistort, 0.3f },
              { NoteVelocity, 1.0f }, { Output, db46 (-2.9) } } },
        { "Percussion", "Woodblock", { { Mode, mode (1) }, { Tune, tuneHz (950) }, { XFreqB, 0.4f }, { XModB, 0.1f }, { Decay, decayMs (160) },
              { Width, 0.4f }, { ClickMode, on }, { FxDistort, 0.5f }, { NoteVelocity, 1.0f }, { Output, db46 (-0.5) } } },
        { "Percussion", "Conga", { { Tune, tuneHz (320) }, { SweepRange, sweepSt (3) }, { Decay, decayMs (330) }, { Width, 0.45f },
              { NoiseMix, db46 (-26) }, { PolyMode, on }, { Output, db46 (-1.5) } } },
        { "Percussion", "Bongo", { { Tune, tuneHz (520) }, { SweepRange, sweepSt (2) }, { Decay, decayMs (190) }, { Width, 0.5f },
              { ClickMode, on }, { PolyMode, on }, { Output, db46 (1) } } },
        { "Percussion", "Tambourine", { { Mode, mode (4) }, { Tune, tuneHz (5000) }, { XFreqE, 0.3f }, { XModE, 0.8f }, { XFbE, 0.9f },
              { NoiseMix, db46 (0) }, { Decay, decayMs (320) }, { Width, 0.7f }, { FxHiPass, hiPassHz (400) }, { FxDistort, 0.3f },
              { LfoSpeed, lfoHz (16) }, { LfoWaveform, off }, { MatrixLfoFilter, 0.5f }, { NoteVelocity, 1.0f }, { Output, db46 (-6.3) } } },

        // Effects: long sweeps, the delay and the sample-and-hold.
        { "Effects", "Laser Zap", { { Tune, tuneHz (2800) }, { SweepRange, sweepSt (44.5) }, { SweepSpeed, sweepMs (450) }, { Decay, decayMs (420) },
              { Width, 0.3f }, { ClickMode, on }, { Output, db46 (-0.6) } } },
        { "Effects", "Rising FM Sweep", { { Mode, mode (4) }, { Tune, tuneHz (110) }, { SweepDirection, off }, { SweepRange, sweepSt (36) },
              { SweepSpeed, sweepMs (3200) }, { Decay, decayMs (3000) }, { Width, 0.5f }, { XModE, 0.3f }, { Output, db46 (-4.5) } } },
        { "Effects", "Slow Noise Wash", { { Mode, mode (5) }, { Tune, tuneHz (1500) }, { Decay, decayMs (2500, true) }, { Width, 0.6f },
              { LfoSpeed, lfoHz (0.7) }, { LfoWaveform, on }, { MatrixLfoFilter, 0.7f }, { RetriggerLfo, on },
              { DelayMix, 0.35f }, { DelaySync, on }, { Output, db46 (6) } } },
        { "Effects", "Crushed Blip", { { Mode, mode (1) }, { Tune, tuneHz (820) }, { XModB, 0.7f }, { Decay, decayMs (160) }, { Width, 0.6f },
              { FxRedux, reduxHz (3500) }, { FxDistort, 0.4f }, { ClickMode, on }, { NoteVelocity, 1.0f }, { Output, db46 (-2.7) } } },
        { "Effects", "Dub Rim Echo", { { Mode, mode (1) }, { Tune, tuneHz (600) }, { XFreqB, 0.5f }, { XModB, 0.25f }, { Decay, decayMs (120) },
              { Width, 0.8f }, { ClickMode, on }, { DelayMix, 0.6f }, { DelaySync, on }, { DelayLeft, 0.45f }, { DelayRight, 0.55f },
              { DelayFb, 0.8f }, { DelayHigh, 0.35f }, { FxDistort, 0.4f }, { NoteVelocity, 1.0f }, { Output, db46 (-0.9) } } },
        { "Effects", "Random Pitch Bleeps", { { Mode, mode (1) }, { Tune, tuneHz (3000) }, { XModB, 0.6f }, { SampleAndHold, on }, { MatrixShPitch, 1.0f },
              { Decay, decayMs (160) }, { Width, 0.7f }, { DelayMix, 0.3f }, { DelaySync, on }, { FxDistort, 0.3f }, { NoteVelocity, 1.0f },
              { Output, db46 (-0.3) } } },
    };
    const auto shared = common();
    for (auto& preset : p)
        preset.values.insert (preset.values.begin(), shared.begin(), shared.end());
    return p;
}
} // namespace factory
