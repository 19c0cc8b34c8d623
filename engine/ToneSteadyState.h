#pragma once
// What the tone filters of an exactly silent voice hold, in closed form, so the voice bank can
// skip the synthesis of silent voices and still wake them with the memory they would have had.
//
// While a voice is silent its tone filters still run: their input is the oscillators (at a pitch
// that no longer moves) plus the noise layer, and their cutoff sits at its floor, so the chain
// (the state-variable low-pass, then the one-pole) is a fixed linear filter fed a periodic signal.
// Its state is then the steady-state response to each sine in that signal, which needs no
// history: the oscillators' harmonics at their current phase, each harmonic widened by the
// Fourier series of the polynomial sine the oscillator really uses (whose error, about 3e-4,
// would otherwise be the largest term left out). The noise has no closed form; the bank runs the
// last stretch of it through the filters and adds it (the chain is linear).

#include "engine/HarmonicOscillator.h"
#include "engine/ToneLowPass.h"

namespace tonesteady
{
/** The coefficients of the tone chain at one cutoff. */
struct Chain
{
    tonefilter::Coefficients<double> svf;
    double smootherB0 = 0.0, smootherE = 0.0;
};

/** The chain's memory: the low-pass's two integrators and the one-pole's last output. */
struct State
{
    double s1 = 0.0, s2 = 0.0, y1 = 0.0;

    State operator+ (const State& o) const noexcept { return { s1 + o.s1, s2 + o.s2, y1 + o.y1 }; }
    State operator- (const State& o) const noexcept { return { s1 - o.s1, s2 - o.s2, y1 - o.y1 }; }
};

/** The chain at cutoff hz of a ToneLowPass and its one-pole smoother at 1.05 hz, as the voice
    computes them on every sample. */
Chain chainAt (const ToneLowPass& lowPass, float smootherRate, float hz) noexcept;

/** Adds the steady-state memory left by amplitude x sin(theta + omega n), where n = 0 is the
    next sample the chain will take. */
void addSine (State& state, const Chain& chain, double amplitude, double theta, double omega) noexcept;

/** Adds the memory left by an oscillator whose next sample is at phase, scaled by weight. */
void addOscillator (State& state, const Chain& chain, const HarmonicOscillator& oscillator, double phase, double weight) noexcept;
} // namespace tonesteady
