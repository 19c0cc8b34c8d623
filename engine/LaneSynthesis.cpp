#include "engine/LaneSynthesis.h"

#ifdef TARNWICK_VOICE_LANES
#include <cmath>

namespace voicelanes
{
namespace
{
template <int mode>
void synthesise (DrumVoice* const* v, int active, const Shared& sh, Block& block, int count) noexcept
{
    OscillatorLanes oscA, oscB;
    oscA.load (v, &DrumVoice::oscillatorA);
    oscB.load (v, &DrumVoice::oscillatorB);
    EnvelopeLanes sweep, amp, clickEnv;
    sweep.load (v, &DrumVoice::sweepEnvelope);
    amp.load (v, &DrumVoice::ampEnvelope);
    clickEnv.load (v, &DrumVoice::clickEnvelope);
    D4 toneS1 = gatherD (v, [] (DrumVoice& d) -> double& { return d.toneFilter.s1; });
    D4 toneS2 = gatherD (v, [] (DrumVoice& d) -> double& { return d.toneFilter.s2; });
    BiquadLanes smoother, lfoSmoother, output;
    smoother.loadState (v, &DrumVoice::toneSmoother);
    lfoSmoother.loadState (v, &DrumVoice::lfoSmoother);
    lfoSmoother.setCoefficients (v[0]->lfoSmoother);
    output.loadState (v, &DrumVoice::outputFilter);
    output.setCoefficients (v[0]->outputFilter);

    D4 lfoPhase = gatherD (v, [] (DrumVoice& d) -> double& { return d.lfo.phase; });
    F4 lfoValue = gatherF (v, [] (DrumVoice& d) -> float& { return d.lfoValue; });
    F4 lamp = gatherF (v, [] (DrumVoice& d) -> float& { return d.lfoLampLevel; });
    F4 feedbackMemory = gatherF (v, [] (DrumVoice& d) -> float& { return d.feedbackMemory; });

    // Constant for the block: the held value, the velocity gain and the fixed part of the pitch
    // (summed in the reference's order, so the per-sample sum rounds the same way).
    alignas (16) float held[L], gain[L];
    alignas (16) double pitchFixed[L], pitchHeld[L];
    for (int i = 0; i < L; ++i)
    {
        const DrumVoice& d = *v[i];
        held[i] = d.heldValue();
        gain[i] = d.velocityGain();
        pitchFixed[i] = d.fixedPitch();
        pitchHeld[i] = d.heldPitch();
    }
    const F4 s = load (held), g = load (gain);
    const D4 fixed = load (pitchFixed), heldPitch = load (pitchHeld);
    const D4 sweepRange = d4 ((double) sh.sweepRange), lfoDepth = d4 ((double) sh.lfoDepth);

    // The filter's envelope amount depends on the LFO only through L: with a square LFO (or no
    // LFO route) it takes at most two values per lane, computed here with the reference's pow.
    const bool perSampleOpening = sh.lfoTriangle && sh.lfoToFilter != 0.0f;
    alignas (16) float openingLow[L], openingHigh[L];
    for (int i = 0; i < L; ++i)
    {
        openingLow[i] = v[i]->openingAt (-1.0f);
        openingHigh[i] = v[i]->openingAt (1.0f);
    }
    const F4 openLow = load (openingLow), openHigh = load (openingHigh);

    const F4 invToneRate = f4 ((float) (1.0 / sh.toneRate)), invSmootherRate = f4 ((float) (1.0 / sh.smootherRate));
    const F4 damping = f4 ((float) sh.toneDamping);
    const F4 envelopeRange = f4 (sh.envelopeRange);

    // Four passes over the run, each with few enough values live to stay in registers: the
    // control signals (sweep, LFO, pitch, envelopes), the oscillators, the cutoff and its
    // coefficients, then the three filters, whose recursions are short. None but the last
    // depends on the filters' memory, so the processor can overlap neighbouring samples' long
    // arithmetic. Each value is computed with the same operations as in one pass.
    alignas (16) float signal[maxRunSamples][L], amplitude[maxRunSamples][L],
        lfoOut[maxRunSamples][L], pitchOut[maxRunSamples][L], hzOut[maxRunSamples][L], clickOut[maxRunSamples][L];
    alignas (16) double toneA1[maxRunSamples][L], toneA2[maxRunSamples][L],
        toneA3[maxRunSamples][L], smootherB0[maxRunSamples][L], smootherE[maxRunSamples][L];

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
        store (hzOut[n], pitchToHz (u));
    }

    for (int n = 0; n < count; ++n)
    {
        const F4 u = load (pitchOut[n]), hz = load (hzOut[n]), a = load (amplitude[n]);
        const F4 k = load (clickOut[n]);
        const F4 noise = load (block.noise[n]);

        F4 F;
        if constexpr (mode == 0)
        {
            oscA.setFrequency (hz);
            F = oscA.nextSampleFloat();
        }
        else if constexpr (mode == 1)
        {
            oscA.setFrequency (hz);
            const F4 A = oscA.nextSample();
            oscB.setFrequency (pitchToHz (u + f4 (sh.freqB) + f4 (sh.modB) * A));
            // The carrier's output steers nothing, so the float sine serves; the modulator's
            // steers the carrier's phase and keeps the reference's double sine.
            F = oscB.nextSampleFloat();
        }
        else if constexpr (mode == 2)
        {
            oscA.setFrequency (hz);
            const F4 A = oscA.nextSampleFloat();
            oscB.setFrequency (pitchToHz (u + f4 (sh.freqC)));
            F = f4 (0.5f) * A + oscB.nextSampleFloat();
        }
        else if constexpr (mode == 3)
        {
            const F4 rise = f4 (sh.egD) * a;
            oscA.setFrequency (pitchToHz (u + rise));
            const F4 A = oscA.nextSampleFloat();
            oscB.setFrequency (pitchToHz (u + f4 (sh.freqD) + rise));
            F = A + oscB.nextSampleFloat();
        }
        else if constexpr (mode == 4)
        {
            oscA.setFrequency (hz);
            const F4 A = oscA.nextSample();
            oscB.setFrequency (pitchToHz (u + f4 (sh.freqE) + f4 (sh.modE) * A + f4 (sh.feedbackE) * feedbackMemory));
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
        store (signal[n], F);
    }

    for (int n = 0; n < count; ++n)
    {
        const F4 lfo = load (lfoOut[n]), a = load (amplitude[n]), hz = load (hzOut[n]);
        F4 opening;
        if (perSampleOpening)
        {
            const F4 c = clamp01 (s * f4 (sh.shToFilter) + f4 (sh.width) + lfo * f4 (sh.lfoToFilter));
            const F4 pow10 = narrow (lanes::exp2 (widen (f4 (3.0f) * c) * d4 (3.3219280948873622), voicemath::exp2Coefficients, voicemath::exp2Table));
            opening = (pow10 - f4 (1.0f)) / f4 (999.0f);
        }
        else
        {
            opening = select (lfo < f4 (0.0f), openLow, openHigh);
        }
        const F4 J = DrumVoice::cutoffOf (opening, a, envelopeRange, hz);

        const auto tc = toneCoefficients (J, invToneRate, damping);
        D4 sb0, se;
        smootherCoefficients (J, invSmootherRate, sb0, se);
        store (toneA1[n], tc.a1);
        store (toneA2[n], tc.a2);
        store (toneA3[n], tc.a3);
        store (smootherB0[n], sb0);
        store (smootherE[n], se);
    }

    for (int n = 0; n < count; ++n)
    {
        lamp = lfoSmoother.process (load (lfoOut[n]));

        const tonefilter::Coefficients<D4> tc { load (toneA1[n]), load (toneA2[n]), load (toneA3[n]) };
        const F4 toned = narrow (tonefilter::step (toneS1, toneS2, widen (load (signal[n])), tc));

        const F4 y = smootherProcess (smoother, load (smootherB0[n]), load (smootherE[n]), toned);
        store (block.work[n], output.process (y * load (amplitude[n])));
    }
    oscA.store (v, active, &DrumVoice::oscillatorA);
    oscB.store (v, active, &DrumVoice::oscillatorB);
    sweep.store (v, active, &DrumVoice::sweepEnvelope);
    amp.store (v, active, &DrumVoice::ampEnvelope);
    clickEnv.store (v, active, &DrumVoice::clickEnvelope);
    scatterD (v, active, toneS1, [] (DrumVoice& dv) -> double& { return dv.toneFilter.s1; });
    scatterD (v, active, toneS2, [] (DrumVoice& dv) -> double& { return dv.toneFilter.s2; });
    smoother.storeState (v, active, &DrumVoice::toneSmoother);
    lfoSmoother.storeState (v, active, &DrumVoice::lfoSmoother);
    output.storeState (v, active, &DrumVoice::outputFilter);
    scatterD (v, active, lfoPhase, [] (DrumVoice& dv) -> double& { return dv.lfo.phase; });
    scatterF (v, active, lfoValue, [] (DrumVoice& dv) -> float& { return dv.lfoValue; });
    scatterF (v, active, lamp, [] (DrumVoice& dv) -> float& { return dv.lfoLampLevel; });
    scatterF (v, active, feedbackMemory, [] (DrumVoice& dv) -> float& { return dv.feedbackMemory; });
}
} // namespace

void prepareNoise (DrumVoice* const* v, int active, Block& block, int count) noexcept
{
    // One draw per voice and sample. Voices rendered together from the start draw the same
    // sequence, so one generator often serves all lanes.
    bool sameNoise = true;
    for (int i = 1; i < active; ++i)
        sameNoise = sameNoise && v[i]->noise.state == v[0]->noise.state;
    if (sameNoise)
    {
        NoiseGenerator g = v[0]->noise;
        for (int n = 0; n < count; ++n)
            store (block.noise[n], f4 (g.next()));
        for (int i = 0; i < active; ++i)
            v[i]->noise.state = g.state;
        return;
    }
    for (int i = 0; i < L; ++i)
    {
        NoiseGenerator g = v[i]->noise;
        for (int n = 0; n < count; ++n)
            block.noise[n][i] = g.next();
        if (i < active)
            v[i]->noise.state = g.state;
    }
}

Shared sharedSettings (const DrumVoice& d) noexcept
{
    Shared sh;
    sh.mode = d.mode;
    sh.sweepUp = d.sweepUp;
    sh.lfoTriangle = d.lfoTriangle;
    sh.click = ! d.ampEnvelope.attackRamp;
    sh.lfoIncrement = (double) d.lfo.phaseIncrement;
    sh.sweepRange = d.sweepRange;
    sh.lfoDepth = d.lfoDepth;
    sh.noiseGain = d.noiseGain;
    sh.envelopeRange = d.envelopeRange();
    sh.freqB = d.freqB;
    sh.modB = d.modB;
    sh.freqC = d.freqC;
    sh.freqD = d.freqD;
    sh.egD = d.egD;
    sh.freqE = d.freqE;
    sh.modE = d.modE;
    sh.feedbackE = d.feedbackE;
    sh.shToFilter = d.shToFilter;
    sh.width = d.width;
    sh.lfoToFilter = d.lfoToFilter;
    sh.toneRate = (double) d.toneFilter.sampleRate;
    sh.smootherRate = (double) d.toneSmoother.sampleRate;
    sh.toneDamping = d.toneFilter.damping;
    return sh;
}

void synthesiseBlock (DrumVoice* const* v, int active, Block& block, int count) noexcept
{
    prepareNoise (v, active, block, count);
    const Shared sh = sharedSettings (*v[0]);
    switch (sh.mode)
    {
        case 0: synthesise<0> (v, active, sh, block, count); break;
        case 1: synthesise<1> (v, active, sh, block, count); break;
        case 2: synthesise<2> (v, active, sh, block, count); break;
        case 3: synthesise<3> (v, active, sh, block, count); break;
        case 4: synthesise<4> (v, active, sh, block, count); break;
        default: synthesise<5> (v, active, sh, block, count); break;
    }
}
} // namespace voicelanes
#endif
