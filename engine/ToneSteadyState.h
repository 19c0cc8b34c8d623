#pragma once
// What the tone filters of an exactly silent voice hold, in closed form, so the voice bank can
// skip the synthesis of silent voices and still wake them with the memory they would have had.
//
// While a voice is silent its tone filters still run: their input is the oscillators (at a pitch
// that no longer moves) plus the noise layer, and their cutoff sits at its floor, so the chain
// (the state-variable low-pass, then the one-pole) is a fixed linear filter fed a periodic signal
// plus noise. Its state is then the steady-state response to each sine in the periodic part,
// which needs no history: the oscillators' harmonics at their current phase, each harmonic widened
// by the Fourier series of the polynomial sine the oscillator really uses (whose error, about
// 3e-4, would otherwise be the largest term left out). The gains of those sines depend only on
// the chain and the pitch, so they are worked out once when the bank parks (Series::build, the
// dear part) and the memory at the wake costs a few multiplications per sine (Series::at). The
// noise has no closed form; the bank runs it through the chain (the chain is linear), 64 samples
// at a time through the run's impulse response (NoiseRun), whose sums need no sample-to-sample
// recursion.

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

/** The memory a steady oscillator leaves in a chain, as a function of the oscillator's phase. */
class Series
{
public:
    /** Works out the gains for an oscillator at its present frequency, its output scaled by
        weight, feeding chain. A few microseconds; allocation-free. */
    void build (const Chain& chain, const HarmonicOscillator& oscillator, double weight) noexcept;

    /** The memory when the next sample the chain takes is the oscillator's at phase. */
    State at (double phase) const noexcept;

    /** No oscillator: the memory is zero at every phase. */
    void clear() noexcept { count = 0; }

    /** Where the gains lie and how many bytes they take, for a caller that fetches them early. */
    const void* data() const noexcept { return terms; }
    int bytes() const noexcept { return count * (int) sizeof (Term); }

private:
    // Odd multiples j of the fundamental up to 15 harmonics times 15 terms of the sine's series.
    static constexpr int maxTerms = (HarmonicOscillator::numHarmonics * 15 + 1) / 2;
    // Float gains: the memory needs no more (its largest sines are near 1, so their rounding
    // stays near 1e-7), and the wake reads half the memory.
    struct Term
    {
        float s1re, s1im, s2re, s2im, y1re, y1im; // the memory is Im (gain x e^(i j theta))
        int j;
    };
    Term terms[maxTerms] {};
    int count = 0;
};

/** The chain's response to a run of `length` inputs, in the four lanes of the voice bank: the
    state after the run is carry x (state before) + sum over k of response[k] x input[k]. */
struct NoiseRun
{
    static constexpr int length = 64;
    static constexpr int lanes = 4;

    /** Lane `lane` for chain. */
    void build (int lane, const Chain& chain) noexcept;

    /** response[k][c][lane]: how input k of the run moves state component c (s1, s2, y1). Float:
        the noise memory is small and needs no more than a float's precision. */
    alignas (16) float response[length][3][lanes] {};
    /** carry[r][c][lane]: the part of component r after the run per unit of component c before. */
    alignas (16) double carry[3][3][lanes] {};
};
} // namespace tonesteady
