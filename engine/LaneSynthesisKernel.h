#pragma once
// The body of the four-lane synthesis, compiled once per instruction set: LaneSynthesis.cpp
// builds it for SSE2, LaneKernelAvx2.cpp for AVX2 (see VoiceLanes.h and LaneKernel.h). It
// reads and writes the bank's SoundingLanes and reads voice 1's settings, but calls none of
// DrumVoice's inline functions (what it needs from them comes in BlockConstants), so an AVX2
// build of this file shares no code with the baseline.

#include "engine/LaneSynthesis.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#ifdef TARNWICK_VOICE_LANES
namespace voicelanes
{
inline namespace TARNWICK_LANES_ISA
{
namespace
{
#ifdef TARNWICK_LANES_AVX2
/** count samples of an oscillator into out, sample n at the frequency hz[n] (setFrequency), with
    the same operations in the same order in every lane as sample by sample. Only the phase and
    the slew limit carry from one sample to the next, so they run in loops of their own, and
    harmonicSums (theta, frequency, sums) fills in the sums in between, several samples side by
    side. */
template <typename HarmonicSums>
TARNWICK_ALWAYS_INLINE void renderApart (OscillatorLanes& osc, const float (*hz)[L], float (*out)[L], int count, HarmonicSums harmonicSums) noexcept
{
    alignas (64) float theta[passSamples][L], frequency[passSamples][L], sums[passSamples][L];
    for (int n = 0; n < count; ++n)
    {
        osc.setFrequency (load (hz[n]));
        store (theta[n], osc.angle());
        store (frequency[n], osc.frequency);
        osc.advance();
    }
    harmonicSums (theta, frequency, sums);
    for (int n = 0; n < count; ++n)
    {
        osc.frequency = load (frequency[n]);
        store (out[n], osc.limit (load (sums[n])));
    }
}

/** Whether every lane's highest harmonic is below half the rate in rows n to n + rows - 1. */
TARNWICK_ALWAYS_INLINE bool everyHarmonicSounds (const OscillatorLanes& osc, const float (*frequency)[L], int n, int rows) noexcept
{
    bool every = true;
    for (int i = 0; i < rows; ++i)
        every = every && osc.allHarmonicsSoundAt (load (frequency[n + i]));
    return every;
}

/** nextSampleFloat over count samples: the harmonic sums four samples at a time in the 512-bit
    kernel, two with AVX2 (each lane still sums its harmonics one by one in the plain order). */
TARNWICK_ALWAYS_INLINE void renderFloat (OscillatorLanes& osc, const float (*hz)[L], float (*out)[L], int count) noexcept
{
    renderApart (osc, hz, out, count, [&] (const float (*theta)[L], const float (*frequency)[L], float (*sums)[L]) noexcept
    {
        inRowGroups (count, [&] (int n, auto one) noexcept
        {
            using V = decltype (one);
            constexpr int rows = (int) (sizeof (V) / sizeof (F4));
            if (everyHarmonicSounds (osc, frequency, n, rows))
            {
                const V t = loadRows<V> (theta + n);
                V sum = V (0.0f);
                for (int h = 1; h <= HarmonicOscillator::numHarmonics; h += 2)
                    sum = sum + V (osc.amplitudes[h]) * floatSine (V ((float) h) * t);
                storeRows (sums + n, sum);
                return;
            }
            // Near half the rate the masked sum, a sample at a time.
            for (int i = 0; i < rows; ++i)
            {
                osc.frequency = load (frequency[n + i]);
                store (sums[n + i], osc.harmonicSumFloat (load (theta[n + i])));
            }
        });
    });
}
#endif

#ifdef TARNWICK_LANES_ZMM
/** nextSample over count samples, the double sines of two samples side by side. */
TARNWICK_ALWAYS_INLINE void renderDouble (OscillatorLanes& osc, const float (*hz)[L], float (*out)[L], int count) noexcept
{
    renderApart (osc, hz, out, count, [&] (const float (*theta)[L], const float (*frequency)[L], float (*sums)[L]) noexcept
    {
        for (int n = 0; n < count;)
        {
            if (n + 2 <= count && everyHarmonicSounds (osc, frequency, n, 2))
            {
                const D8 t = join (widen (load (theta[n])), widen (load (theta[n + 1])));
                F8 sum = F8 (0.0f);
                for (int h = 1; h <= HarmonicOscillator::numHarmonics; h += 2)
                    sum = sum + F8 (osc.amplitudes[h]) * OscillatorLanes::doubleSine (D8 ((double) h) * t, Parity8 {});
                store8 (sums[n], sum);
                n += 2;
                continue;
            }
            osc.frequency = load (frequency[n]);
            store (sums[n], osc.harmonicSumDouble (widen (load (theta[n]))));
            ++n;
        }
    });
}
#endif

template <int mode>
void synthesise (SoundingLanes& lanes, const DrumVoice& settings, const Shared& sh, const BlockConstants& constants, Block& block, int total) noexcept
{
    OscillatorLanes oscA, oscB;
    oscA.load (lanes.oscillatorA, settings.oscillatorA, constants.belowA);
    oscB.load (lanes.oscillatorB, settings.oscillatorB, constants.belowB);
    EnvelopeLanes sweep, amp, clickEnv;
    sweep.load (lanes.sweep, settings.sweepEnvelope);
    amp.load (lanes.amp, settings.ampEnvelope);
    clickEnv.load (lanes.click, settings.clickEnvelope);
    D4 toneS1 = load (lanes.toneS1);
    D4 toneS2 = load (lanes.toneS2);
    BiquadLanes smoother, lfoSmoother, output;
    smoother.loadState (lanes.toneSmoother);
    lfoSmoother.loadState (lanes.lfoSmoother);
    lfoSmoother.setCoefficients (settings.lfoSmoother);
    output.loadState (lanes.output);
    output.setCoefficients (settings.outputFilter);

    D4 lfoPhase = load (lanes.lfoPhase);
    F4 lfoValue = load (lanes.lfoValue);
    F4 lamp = load (lanes.lfoLamp);
    F4 feedbackMemory = load (lanes.feedbackMemory);

    const F4 s = load (constants.held), g = load (constants.gain);
    const D4 fixed = load (constants.pitchFixed), heldPitch = load (constants.pitchHeld);
    const D4 sweepRange = d4 ((double) sh.sweepRange), lfoDepth = d4 ((double) sh.lfoDepth);

    // The filter's envelope amount depends on the LFO only through L: with a square LFO (or no
    // LFO route) it takes at most two values per lane, computed once per run with the reference's pow.
    const bool perSampleOpening = sh.lfoTriangle && sh.lfoToFilter != 0.0f;
    const F4 openLow = load (constants.openingLow), openHigh = load (constants.openingHigh);

    const F4 invToneRate = f4 ((float) (1.0 / sh.toneRate)), invSmootherRate = f4 ((float) (1.0 / sh.smootherRate));
    const F4 damping = f4 ((float) sh.toneDamping);
    const F4 envelopeRange = f4 (sh.envelopeRange);

    // The state stays in registers from one part of the run to the next: it is loaded from the
    // lanes and stored back once per run, however long.
    for (int start = 0; start < total; start += passSamples)
    {
        const int count = std::min (passSamples, total - start);
        const float (*const noiseIn)[L] = block.noise + start;
        float (*const workOut)[L] = block.work + start;

        // Passes over each part, each with few enough values live to stay in registers: the
        // control signals (sweep, LFO, pitch, envelopes), the oscillators' frequencies, the
        // cutoff and its coefficients, the oscillators, then the three filters, whose recursions
        // are short. None but the last depends on the filters' memory, so the processor can
        // overlap neighbouring samples' long arithmetic. Each value is computed with the same
        // operations as in one pass.
        alignas (16) float signal[passSamples][L], amplitude[passSamples][L],
            lfoOut[passSamples][L], pitchOut[passSamples][L], hzOut[passSamples][L], clickOut[passSamples][L],
            modulator[passSamples][L];
        alignas (16) double toneA1[passSamples][L], toneA2[passSamples][L],
            toneA3[passSamples][L], smootherB0[passSamples][L], smootherE[passSamples][L];

        for (int n = 0; n < count; ++n)
        {
            const F4 w = sweep.next();
            const F4 d = sh.sweepUp ? f4 (1.0f) - w : -(f4 (1.0f) - w);

            const D4 p = lfoPhase;
            const D4 firstHalf = p < d4 (0.5);
            F4 lfo;
            if (sh.lfoTriangle)
            {
                const D4 tri = select (firstHalf, d4 (2.0) * p, d4 (2.0) - d4 (2.0) * p);
                lfo = narrow (d4 (2.0) * tri - d4 (1.0));
            }
            else
            {
                lfo = select (narrowMask (firstHalf), f4 (-1.0f), f4 (1.0f));
            }
            lfoPhase = lfoPhase + d4 (sh.lfoIncrement);
            lfoPhase = select (lfoPhase >= d4 (1.0), lfoPhase - d4 (1.0), lfoPhase);
            lfoValue = lfo;
            store (lfoOut[n], lfo);

            const D4 pitch = DrumVoice::pitchSum (fixed, widen (d), sweepRange, widen (lfo), lfoDepth, heldPitch);
            F4 u = narrow (pitch);
            u = min (max (u, f4 (0.0f)), f4 (127.0f)); // NaN gives 0

            const F4 e = amp.next();
            store (clickOut[n], clickEnv.next());
            store (amplitude[n], e * g);
            store (pitchOut[n], u);
        }

        // The oscillators' pitches where nothing the oscillators compute steers them (all but E's
        // carrier, which its own output steers), for sample n (V = F4) or, in the 512-bit kernel,
        // samples n and n + 1 (V = F8).
        auto pitchOfA = [&] (int n, auto one) noexcept
        {
            using V = decltype (one);
            const V u = loadRows<V> (pitchOut + n);
            if constexpr (mode == 3)
                return u + V (sh.egD) * loadRows<V> (amplitude + n);
            else
                return u;
        };
        auto pitchOfB = [&] (int n, auto one) noexcept
        {
            using V = decltype (one);
            const V u = loadRows<V> (pitchOut + n);
            if constexpr (mode == 1)
                return u + V (sh.freqB) + V (sh.modB) * loadRows<V> (modulator + n);
            else if constexpr (mode == 2)
                return u + V (sh.freqC);
            else
                return u + V (sh.freqD) + V (sh.egD) * loadRows<V> (amplitude + n);
        };
        // Pitch to frequency carries nothing from sample to sample either: it runs in loops of its
        // own, where neighbouring samples' exponentials overlap (and in the 512-bit kernel two
        // samples share one), and the oscillators read the results.
        alignas (16) float hzA[passSamples][L], hzB[passSamples][L];
        auto toHz = [count] (float (*out)[L], auto pitchAt) noexcept
        {
            // A pitch that stands still over the part (no sweep running and no LFO on it, or a
            // silent tail) needs one exponential.
            const F4 first = pitchAt (0, F4 {});
            int same = 1;
            while (same < count && sameBits (pitchAt (same, F4 {}), first))
                ++same;
            if (same == count)
            {
                const F4 hz = pitchToHz (first);
                for (int i = 0; i < count; ++i)
                    store (out[i], hz);
                return;
            }
            int n = 0;
#ifdef TARNWICK_LANES_ZMM
            for (; n + 2 <= count; n += 2)
                store8 (out[n], pitchToHz (pitchAt (n, F8 {})));
#endif
            for (; n < count; ++n)
                store (out[n], pitchToHz (pitchAt (n, F4 {})));
        };
        toHz (hzOut, [&] (int n, auto one) noexcept { return loadRows<decltype (one)> (pitchOut + n); });
        if constexpr (mode == 3)
            toHz (hzA, pitchOfA);
        if constexpr (mode == 2 || mode == 3)
            toHz (hzB, pitchOfB);
        // Read only where the oscillators go sample by sample (SSE2, and the AVX2 modulator).
        [[maybe_unused]] auto hzOfA = [&] (int n) noexcept { return load (mode == 3 ? hzA[n] : hzOut[n]); };

        // In the modes where one oscillator steers the other (B and E), the modulator runs on its
        // own before the carrier: it depends on nothing the carrier computes, so each loop's chain
        // from pitch through the exponential to the sine is short and neighbouring samples
        // overlap. It keeps the reference's double sine, as its output steers the carrier's phase.
        if constexpr (mode == 1 || mode == 4)
        {
#ifdef TARNWICK_LANES_ZMM
            renderDouble (oscA, hzOut, modulator, count);
#else
            for (int n = 0; n < count; ++n)
            {
                oscA.setFrequency (hzOfA (n));
                store (modulator[n], oscA.nextSample());
            }
#endif
            if constexpr (mode == 1)
                toHz (hzB, pitchOfB);
        }

        // The float oscillators (all but the modulator and E's carrier).
#ifdef TARNWICK_LANES_AVX2
        // Ahead of the signal, so that their harmonic sums can take several samples at once.
        alignas (16) float outA[passSamples][L], outB[passSamples][L];
        if constexpr (mode == 0 || mode == 2 || mode == 3)
            renderFloat (oscA, mode == 3 ? hzA : hzOut, outA, count);
        if constexpr (mode == 1 || mode == 2 || mode == 3)
            renderFloat (oscB, hzB, outB, count);
        auto floatA = [&] (int n) noexcept { return load (outA[n]); };
        auto floatB = [&] (int n) noexcept { return load (outB[n]); };
#else
        // SSE2's lanes hold one sample, so there is nothing to put side by side: the two run in
        // the signal's loop, where their chains overlap.
        auto floatA = [&] (int n) noexcept
        {
            oscA.setFrequency (hzOfA (n));
            return oscA.nextSampleFloat();
        };
        auto floatB = [&] (int n) noexcept
        {
            oscB.setFrequency (load (hzB[n]));
            return oscB.nextSampleFloat();
        };
#endif

        // One sample of the mode's signal before the tone filters: the oscillators, the noise and
        // the click.
        auto signalAt = [&] (int n) noexcept
        {
            const F4 u = load (pitchOut[n]);
            const F4 k = load (clickOut[n]);
            const F4 noise = load (noiseIn[n]);

            F4 F;
            if constexpr (mode == 0)
            {
                F = floatA (n);
            }
            else if constexpr (mode == 1)
            {
                F = floatB (n); // the carrier's output steers nothing, so the float sine serves
            }
            else if constexpr (mode == 2)
            {
                const F4 A = floatA (n);
                F = f4 (0.5f) * A + floatB (n);
            }
            else if constexpr (mode == 3)
            {
                const F4 A = floatA (n);
                F = A + floatB (n);
            }
            else if constexpr (mode == 4)
            {
                oscB.setFrequency (pitchToHz (u + f4 (sh.freqE) + f4 (sh.modE) * load (modulator[n]) + f4 (sh.feedbackE) * feedbackMemory));
                F = oscB.nextSample();
                feedbackMemory = F;
            }
            else
            {
                F = noise;
            }

            if constexpr (mode != 5)
                F = F + noise * f4 (sh.noiseGain);
            if (sh.click)
                F = F + min (max (f4 (100.0f) * noise, f4 (-1.0f)), f4 (1.0f)) * k;
            return F;
        };

        // The cutoff and its coefficients carry nothing from sample to sample: with AVX2 two samples
        // go side by side in eight floats (the doubles stay four at a time), in the 512-bit kernel
        // four in sixteen (and the doubles eight).
        auto coefficientsAt = [&] (int n, auto lfo, auto a, auto hz) noexcept
        {
            using V = decltype (lfo);
            V opening;
            if (perSampleOpening)
            {
                const V c = clamp01 (spread<V> (s) * V (sh.shToFilter) + V (sh.width) + lfo * V (sh.lfoToFilter));
                const V pow10 = eachHalf (V (3.0f) * c, [] (F4 c3) noexcept
                {
                    return narrow (lanes::exp2Of64ths (widen (c3) * d4 (64.0 * 3.3219280948873622), voicemath::exp2Table));
                });
                opening = (pow10 - V (1.0f)) / V (999.0f);
            }
            else
            {
                opening = select (lfo < V (0.0f), spread<V> (openLow), spread<V> (openHigh));
            }
            const V J = DrumVoice::cutoffOf (opening, a, spread<V> (envelopeRange), hz);
            const V prewarped = tonePrewarp (J, spread<V> (invToneRate));
            const V expm1 = smootherExpm1 (J, spread<V> (invSmootherRate));
#ifdef TARNWICK_LANES_ZMM
            if constexpr (std::is_same_v<V, F16>)
            {
                // The double-precision design two samples at a time.
                for (int i = 0; i < 2; ++i)
                {
                    const auto tc = toneCoefficients (eighthsHalf (prewarped, i), pair (damping, damping));
                    D8 sb0, se;
                    smootherCoefficients (eighthsHalf (expm1, i), sb0, se);
                    store (toneA1[n + 2 * i], tc.a1);
                    store (toneA2[n + 2 * i], tc.a2);
                    store (toneA3[n + 2 * i], tc.a3);
                    store (smootherB0[n + 2 * i], sb0);
                    store (smootherE[n + 2 * i], se);
                }
            }
            else
#endif
            for (int i = 0; i < halvesOf (J); ++i)
            {
                const auto tc = toneCoefficients (half (prewarped, i), damping);
                D4 sb0, se;
                smootherCoefficients (half (expm1, i), sb0, se);
                store (toneA1[n + i], tc.a1);
                store (toneA2[n + i], tc.a2);
                store (toneA3[n + i], tc.a3);
                store (smootherB0[n + i], sb0);
                store (smootherE[n + i], se);
            }
        };
        // In a silent tail (the amplitude zero, the pitch standing still, the LFO not moving the
        // filter) nothing the cutoff reads moves from sample to sample: the same inputs give the
        // same coefficients, so they are worked out once and copied.
        auto steadyFrom = [&] (int n) noexcept
        {
            const bool sameLfo = perSampleOpening ? sameBits (load (lfoOut[n]), load (lfoOut[0]))
                                                  : bits (load (lfoOut[n]) < f4 (0.0f)) == bits (load (lfoOut[0]) < f4 (0.0f));
            return sameLfo && sameBits (load (amplitude[n]), load (amplitude[0])) && sameBits (load (hzOut[n]), load (hzOut[0]));
        };
        bool steady = true;
        for (int n = 1; n < count && steady; ++n)
            steady = steadyFrom (n);
        if (steady)
        {
            coefficientsAt (0, load (lfoOut[0]), load (amplitude[0]), load (hzOut[0]));
            for (int n = 1; n < count; ++n)
            {
                std::memcpy (toneA1[n], toneA1[0], sizeof toneA1[0]);
                std::memcpy (toneA2[n], toneA2[0], sizeof toneA2[0]);
                std::memcpy (toneA3[n], toneA3[0], sizeof toneA3[0]);
                std::memcpy (smootherB0[n], smootherB0[0], sizeof smootherB0[0]);
                std::memcpy (smootherE[n], smootherE[0], sizeof smootherE[0]);
            }
        }
        else
        {
            inRowGroups (count, [&] (int n, auto one) noexcept
            {
                using V = decltype (one);
                coefficientsAt (n, loadRows<V> (lfoOut + n), loadRows<V> (amplitude + n), loadRows<V> (hzOut + n));
            });
        }

        // The three filters (and the LFO lamp's smoother), whose recursions are short: the tone
        // filter and the lamp, then the smoother and the output filter.
        auto toneAt = [&] (int n, F4 signal) noexcept
        {
            lamp = lfoSmoother.process (load (lfoOut[n]));
            const tonefilter::Coefficients<D4> tc { load (toneA1[n]), load (toneA2[n]), load (toneA3[n]) };
            return narrow (tonefilter::step (toneS1, toneS2, widen (signal), tc));
        };
        auto outputAt = [&] (int n, F4 toned) noexcept
        {
            const F4 y = smootherProcess (smoother, load (smootherB0[n]), load (smootherE[n]), toned);
            store (workOut[n], output.process (y * load (amplitude[n])));
        };
        if constexpr (mode == 4)
        {
            // E's carrier waits on its own last output from sample to sample, and nothing it
            // computes waits on the filters: the tone filter and the lamp fill that wait in its
            // loop, and the smoother and the output filter follow in a loop of their own (with all
            // three in the carrier's loop E was 2 % slower).
            for (int n = 0; n < count; ++n)
                store (signal[n], toneAt (n, signalAt (n)));
            for (int n = 0; n < count; ++n)
                outputAt (n, load (signal[n]));
        }
        else
        {
            // Elsewhere the oscillators have their loop to themselves, where neighbouring
            // samples' sines overlap, and the filters follow (the tone filter in the signal's loop,
            // as in E, made A, C and F 2 to 3 % slower).
            for (int n = 0; n < count; ++n)
                store (signal[n], signalAt (n));
            for (int n = 0; n < count; ++n)
                outputAt (n, toneAt (n, load (signal[n])));
        }
    }
    oscA.store (lanes.oscillatorA);
    oscB.store (lanes.oscillatorB);
    sweep.store (lanes.sweep);
    amp.store (lanes.amp);
    clickEnv.store (lanes.click);
    store (lanes.toneS1, toneS1);
    store (lanes.toneS2, toneS2);
    smoother.storeState (lanes.toneSmoother);
    lfoSmoother.storeState (lanes.lfoSmoother);
    output.storeState (lanes.output);
    store (lanes.lfoPhase, lfoPhase);
    store (lanes.lfoValue, lfoValue);
    store (lanes.lfoLamp, lamp);
    store (lanes.feedbackMemory, feedbackMemory);
}

/** synthesise<mode> for the mode in the settings. */
void synthesiseModes (SoundingLanes& lanes, const DrumVoice& settings, const Shared& sh, const BlockConstants& constants, Block& block, int count) noexcept
{
    switch (sh.mode)
    {
        case 0: synthesise<0> (lanes, settings, sh, constants, block, count); break;
        case 1: synthesise<1> (lanes, settings, sh, constants, block, count); break;
        case 2: synthesise<2> (lanes, settings, sh, constants, block, count); break;
        case 3: synthesise<3> (lanes, settings, sh, constants, block, count); break;
        case 4: synthesise<4> (lanes, settings, sh, constants, block, count); break;
        default: synthesise<5> (lanes, settings, sh, constants, block, count); break;
    }
}
} // namespace
} // namespace TARNWICK_LANES_ISA
} // namespace voicelanes
#endif
