// Idle skipping of the voice bank. Once every rendering voice is exactly silent (amplitude and
// click envelopes at zero, the sweep settled, a mode whose pitch then stands still), the bank
// stops synthesising and only counts samples; the echoes and effect tails still run until they
// are exactly zero too. Before anything can change the sound (a trigger, a parameter, the pitch
// wheel, a reset, mono/poly), wake() brings the voices up to date: phases, LFO, sweep and noise
// advance in closed form and the tone filters get the memory they would have had
// (ToneSteadyState.h). The oscillators' share of that memory is a closed form in their phases,
// worked out in the first parked run so the wake only evaluates it; the noise's share is
// replayed over its last stretch at the wake where the filters forget fast enough, and otherwise
// carried through the filters on every parked run (a few multiplications per sample instead of
// the whole synthesis).
//
// Modes B and E never park. Their carrier follows the modulator's output (and in E its own), so
// its phase integrates a moving frequency with no closed form, and the oscillators' phases run
// on freely from hit to hit: a bank that let them stand still while parked would start the next
// hit from other phases, and a short FM hit is a different sound from another phase (its
// third-octave levels move by 5 to 10 dB).

#include "engine/LaneSynthesis.h"
#include "engine/ToneSteadyState.h"
#include "engine/VoiceBank.h"

#ifdef TARNWICK_VOICE_LANES
#include <algorithm>
#include <cmath>
#include <xmmintrin.h>

using namespace voicelanes;

namespace
{
/** The modes whose silent voices come back exactly: their pitch stands still once the
    amplitude is zero. */
bool closedForm (int mode) noexcept { return mode == 0 || mode == 2 || mode == 3 || mode == 5; }

float noiseGainOf (const DrumVoice& v) noexcept { return v.mode == 5 ? 1.0f : v.noiseGain; }

/** The noise layer alone (all of mode F's signal) through the tone chain at its floor, sample
    by sample, from the memory the voices hold. */
void replayNoise (DrumVoice* const* v, int active, const tonesteady::Chain* chains, const Block& block, int count) noexcept
{
    D4 toneS1 = gatherD (v, [] (DrumVoice& d) -> double& { return d.toneFilter.s1; });
    D4 toneS2 = gatherD (v, [] (DrumVoice& d) -> double& { return d.toneFilter.s2; });
    D4 y1 = gatherD (v, [] (DrumVoice& d) -> double& { return d.toneSmoother.y1; });
    alignas (16) double a1[L], a2[L], a3[L], b0[L], e[L];
    alignas (16) float gain[L];
    for (int i = 0; i < L; ++i)
    {
        const tonesteady::Chain& c = chains[i < active ? i : 0];
        a1[i] = c.svf.a1;
        a2[i] = c.svf.a2;
        a3[i] = c.svf.a3;
        b0[i] = c.smootherB0;
        e[i] = c.smootherE;
        gain[i] = noiseGainOf (*v[i]);
    }
    const tonefilter::Coefficients<D4> tc { load (a1), load (a2), load (a3) };
    const D4 sb0 = load (b0), se = load (e);
    const F4 g = load (gain);
    for (int n = 0; n < count; ++n)
    {
        const D4 toned = tonefilter::step (toneS1, toneS2, widen (load (block.noise[n]) * g), tc);
        y1 = sb0 * toned + se * y1;
    }
    scatterD (v, active, toneS1, [] (DrumVoice& dv) -> double& { return dv.toneFilter.s1; });
    scatterD (v, active, toneS2, [] (DrumVoice& dv) -> double& { return dv.toneFilter.s2; });
    scatterD (v, active, y1, [] (DrumVoice& dv) -> double& { return dv.toneSmoother.y1; });
}

/** prepareNoise for a run whose length is a multiple of 4, the same draws: the sequence is dealt
    to four generators that each step four draws at once, so no draw waits on the one before. */
void drawRun (DrumVoice* const* v, int active, Block& block, int count) noexcept
{
    auto draw = [&] (NoiseGenerator& g, int lane, bool allLanes) noexcept
    {
        NoiseGenerator four[4] { g, g, g, g };
        const std::uint32_t m = (std::uint32_t) g.multiplier, c = (std::uint32_t) g.increment;
        for (int j = 0; j < 4; ++j)
        {
            // Generator j starts on draw j + 1 and moves on by m^4 s + c (m^3 + m^2 + m + 1).
            for (int k = j; k < 4; ++k)
                four[k].next();
            four[j].multiplier = m * m * m * m;
            four[j].increment = c * (m * m * m + m * m + m + 1u);
        }
        for (int n = 0; n < count; n += 4)
            for (int j = 0; j < 4; ++j)
            {
                const float x = n == 0 ? (float) four[j].state * g.scale * 2.0f - 1.0f : four[j].next();
                if (allLanes)
                    store (block.noise[n + j], f4 (x));
                else
                    block.noise[n + j][lane] = x;
            }
        g.state = four[3].state;
    };
    bool sameNoise = true;
    for (int i = 1; i < active; ++i)
        sameNoise = sameNoise && v[i]->noise.state == v[0]->noise.state;
    if (sameNoise)
    {
        draw (v[0]->noise, 0, true);
        for (int i = 1; i < active; ++i)
            v[i]->noise.state = v[0]->noise.state;
        return;
    }
    for (int i = 0; i < L; ++i)
    {
        NoiseGenerator g = v[i]->noise;
        draw (g, i, false);
        if (i < active)
            v[i]->noise.state = g.state;
    }
}

/** The same for a whole run of NoiseRun::length samples through the run's impulse response: no
    recursion from sample to sample, so the processor overlaps the samples' arithmetic. */
void runNoise (DrumVoice* const* v, int active, const tonesteady::NoiseRun& run, const Block& block) noexcept
{
    alignas (16) float gain[L];
    for (int i = 0; i < L; ++i)
        gain[i] = noiseGainOf (*v[i]);
    const F4 g = load (gain);
    // Even and odd samples in separate sums, so the additions need not wait on each other.
    F4 even[3] = { f4 (0.0f), f4 (0.0f), f4 (0.0f) }, odd[3] = { f4 (0.0f), f4 (0.0f), f4 (0.0f) };
    for (int n = 0; n < tonesteady::NoiseRun::length; n += 2)
    {
        const F4 x0 = load (block.noise[n]) * g, x1 = load (block.noise[n + 1]) * g;
        for (int c = 0; c < 3; ++c)
        {
            even[c] = even[c] + load (run.response[n][c]) * x0;
            odd[c] = odd[c] + load (run.response[n + 1][c]) * x1;
        }
    }
    const F4 sum[3] = { even[0] + odd[0], even[1] + odd[1], even[2] + odd[2] };
    const D4 before[3] = { gatherD (v, [] (DrumVoice& d) -> double& { return d.toneFilter.s1; }),
                           gatherD (v, [] (DrumVoice& d) -> double& { return d.toneFilter.s2; }),
                           gatherD (v, [] (DrumVoice& d) -> double& { return d.toneSmoother.y1; }) };
    D4 after[3];
    for (int r = 0; r < 3; ++r)
        after[r] = load (run.carry[r][0]) * before[0] + load (run.carry[r][1]) * before[1] + load (run.carry[r][2]) * before[2] + widen (sum[r]);
    scatterD (v, active, after[0], [] (DrumVoice& dv) -> double& { return dv.toneFilter.s1; });
    scatterD (v, active, after[1], [] (DrumVoice& dv) -> double& { return dv.toneFilter.s2; });
    scatterD (v, active, after[2], [] (DrumVoice& dv) -> double& { return dv.toneSmoother.y1; });
}

/** The affine map of n noise draws, state -> (m state + c) mod 2^31, by repeated squaring. */
void skipNoise (NoiseGenerator& g, long long n) noexcept
{
    std::uint32_t m = (std::uint32_t) g.multiplier, c = (std::uint32_t) g.increment;
    std::uint32_t totalM = 1, totalC = 0;
    while (n > 0)
    {
        if (n & 1)
        {
            totalM = totalM * m;
            totalC = totalC * m + c;
        }
        c = c * m + c;
        m = m * m;
        n >>= 1;
    }
    g.state = (std::uint32_t) ((std::uint32_t) g.state * totalM + totalC) & 0x7fffffffu;
}

void advancePhase (double& phase, float increment, long long n) noexcept
{
    const double p = phase + (double) n * (double) increment;
    phase = p - std::floor (p);
    if (phase >= 1.0)
        phase -= 1.0;
}

/** The LFO's output at phase p, as the synthesis computes it. */
float lfoAt (double p, bool triangle) noexcept
{
    return triangle ? (float) (2.0 * (p < 0.5 ? 2.0 * p : 2.0 - 2.0 * p) - 1.0) : (p < 0.5 ? -1.0f : 1.0f);
}

void decayEnvelope (DecayEnvelope& e, long long n) noexcept
{
    if (e.value == 0.0f || n <= 0)
        return;
    const double m = std::pow ((double) e.multiplier, (double) (n - 1));
    float previous = (float) ((double) e.value * m);
    float value = previous * e.multiplier;
    if (previous < DecayEnvelope::tinyValue)
        previous = 0.0f;
    if (value < DecayEnvelope::tinyValue)
        value = 0.0f;
    e.smoothed = previous;
    e.value = value;
}

/** How long the tone filters of a silent voice remember: 16 of their time constants (their memory
    is then below 1e-7 of their signal), at the lowest cutoff the voice can have while silent. */
long long toneMemorySamples (const DrumVoice& v) noexcept
{
    const float u = v.pitchOf (v.sweepUp ? 1.0f : -1.0f, 0.0f);
    const double J = std::min (DrumVoice::cutoffCeiling, DrumVoice::cutoffFloor (DrumVoice::pitchToHz (u)));
    return (long long) (16.0 * (double) v.sampleRate * 3.2 / (pi * J)) + 64;
}

/** The longest stretch of noise the wake replays through the tone filters; where more is
    needed the parked bank carries the noise through them instead. */
constexpr long long longestNoiseWindow = 512;

/** What the noise left out of the tone filters' memory (the noise before the window) may weigh,
    relative to a full-scale noise before the filters: where their memory outlasts the window
    their band is narrow and passes a few percent of it, so the memory is then off by far less
    than the bank's 1e-4. */
constexpr double noiseLeftOut = 1.0e-3;

/** Below this share of the memory's weight the window is not worth replaying: at the lowest
    tunes it would catch only a third of a memory some 24000 samples long, and carrying the noise
    through the filters while parked is exact and spares the wake the replay. */
constexpr double windowWorthReplaying = 0.5;

/** How many of the last samples of noise the wake replays through a silent voice's tone filters,
    in whole runs of NoiseRun::length: a memory that fits the longest window whole, else the
    longest window where it holds most of the memory and the noise before it weighs no more than
    noiseLeftOut. More than longestNoiseWindow means the parked bank carries the noise instead. */
long long noiseWindowOf (const DrumVoice& v) noexcept
{
    constexpr long long run = tonesteady::NoiseRun::length;
    const long long memory = toneMemorySamples (v);
    if (memory <= longestNoiseWindow)
        return (memory + run - 1) / run * run;
    // The memory falls by e^-16 over toneMemorySamples (less its margin of 64).
    const double before = std::exp (-16.0 * (double) longestNoiseWindow / (double) (memory - 64));
    const bool replay = before <= 1.0 - windowWorthReplaying && noiseGainOf (v) * before <= noiseLeftOut;
    return replay ? longestNoiseWindow : longestNoiseWindow + run;
}

/** A silent voice's oscillators at the frequencies the synthesis sets on every silent sample (the
    same arithmetic), with their weights in the tone filters' input; returns how many (mode F
    has none: its oscillators stand still). */
int silentOscillators (DrumVoice& v, HarmonicOscillator** oscillators, double* weights, float& hz) noexcept
{
    const float w = v.sweepEnvelope.smoothed;
    const float u = v.pitchOf (v.sweepUp ? 1.0f - w : -(1.0f - w), 0.0f);
    hz = DrumVoice::pitchToHz (u);
    weights[0] = weights[1] = 1.0;
    switch (v.mode)
    {
        case 0:
            v.oscillatorA.setFrequency (hz);
            oscillators[0] = &v.oscillatorA;
            return 1;
        case 2:
            v.oscillatorA.setFrequency (hz);
            v.oscillatorB.setFrequency (DrumVoice::pitchToHz (u + v.freqC));
            oscillators[0] = &v.oscillatorA;
            oscillators[1] = &v.oscillatorB;
            weights[0] = 0.5;
            return 2;
        case 3:
            v.oscillatorA.setFrequency (DrumVoice::pitchToHz (u + v.egD * 0.0f));
            v.oscillatorB.setFrequency (DrumVoice::pitchToHz (u + v.freqD + v.egD * 0.0f));
            oscillators[0] = &v.oscillatorA;
            oscillators[1] = &v.oscillatorB;
            return 2;
        default: return 0;
    }
}
} // namespace

float VoiceBank::parkedLampStep (int count, int rate) noexcept
{
    // The step of a one-pole of the lamp's 15 Hz over a run, kept for the last run length (the
    // processor renders runs of one length, and the exponential is the dearest part of a parked block).
    if (count != lampStepCount)
    {
        lampStepCount = count;
        lampStep = 1.0f - std::exp (-6.2831853f * 15.0f * (float) count / (float) rate);
    }
    return lampStep;
}

bool VoiceBank::canPark (int active) const noexcept
{
    // Asked right after a render, so the state is in the lanes.
    const DrumVoice& d = voices[0];
    if (! closedForm (d.mode) || d.lfoDepth != 0.0f)
        return false;
    const SoundingLanes& s = lanes;
    for (int i = 0; i < active; ++i)
    {
        if (s.amp.value[i] != 0.0f || s.amp.smoothed[i] != 0.0f || s.click.value[i] != 0.0f || s.click.smoothed[i] != 0.0f)
            return false;
        if (! s.output.atRest (i))
            return false;
        if (d.sweepRange != 0.0f && (s.sweep.value[i] != 0.0f || s.sweep.smoothed[i] != 0.0f))
            return false;
    }
    return true;
}

void VoiceBank::prepareParked (int active) noexcept
{
    noiseWindow = 0;
    for (int i = 0; i < active; ++i)
        noiseWindow = std::max (noiseWindow, noiseWindowOf (voices[(size_t) i]));
    carryNoise = noiseWindow > longestNoiseWindow;

    for (int i = 0; i < active; ++i)
    {
        DrumVoice& v = voices[(size_t) i];
        ParkedTone& parkedTone = parkedTones[(size_t) i];
        HarmonicOscillator* oscillators[2] = { nullptr, nullptr };
        double weights[2];
        float hz = 0.0f;
        const int count = silentOscillators (v, oscillators, weights, hz);
        // The amplitude is zero: the cutoff is its floor alone.
        const float J = DrumVoice::cutoffOf (0.0f, 0.0f, v.envelopeRange(), hz);
        parkedTone.chain = tonesteady::chainAt (v.toneFilter, v.toneSmoother.sampleRate, J);
        noiseRun.build (i, parkedTone.chain);

        // From here the voice's tone filters hold what is not the oscillators' steady state.
        tonesteady::State rest { v.toneFilter.s1, v.toneFilter.s2, v.toneSmoother.y1 };
        for (int o = 0; o < 2; ++o)
        {
            tonesteady::Series& series = parkedTone.oscillators[o];
            if (o < count)
            {
                series.build (parkedTone.chain, *oscillators[o], weights[o]);
                rest = rest - series.at (oscillators[o]->phase);
            }
            else
            {
                series.clear();
            }
        }
        v.toneFilter.s1 = rest.s1;
        v.toneFilter.s2 = rest.s2;
        v.toneSmoother.clear();
        v.toneSmoother.y1 = rest.y1;
    }
}

void VoiceBank::runParkedNoise (int active, long long count) noexcept
{
    DrumVoice* v[L];
    tonesteady::Chain chains[L];
    for (int i = 0; i < L; ++i)
    {
        v[i] = &voices[(size_t) (i < active ? i : 0)];
        chains[i] = parkedTones[(size_t) (i < active ? i : 0)].chain;
    }
    Block block;
    const int head = (int) (count % tonesteady::NoiseRun::length);
    if (head > 0)
    {
        std::uint64_t* states[L];
        for (int i = 0; i < L; ++i)
            states[i] = &v[i]->noise.state;
        prepareNoise (states, active, block, head);
        replayNoise (v, active, chains, block, head);
    }
    for (long long done = head; done < count; done += tonesteady::NoiseRun::length)
    {
        drawRun (v, active, block, tonesteady::NoiseRun::length);
        runNoise (v, active, noiseRun, block);
    }
}

void VoiceBank::wake() noexcept
{
    releaseLanes();
    if (! parked)
        return;
    parked = false;
    const int active = parkedVoices;
    const long long skipped = parkedSamples;
    parkedSamples = 0;
    if (skipped <= 0)
        return; // nothing was skipped, nor prepared

    // What the wake reads was written when the bank parked, and the cache has usually lost it
    // since: asking for all of it at once lets the misses overlap instead of queueing.
    auto fetch = [] (const void* p, int bytes) noexcept
    {
        for (int b = 0; b < bytes; b += 64)
            _mm_prefetch (static_cast<const char*> (p) + b, _MM_HINT_T0);
    };
    for (int i = 0; i < active; ++i)
        for (const auto& series : parkedTones[(size_t) i].oscillators)
            fetch (series.data(), series.bytes());
    if (! carryNoise)
        fetch (&noiseRun, (int) sizeof (noiseRun));

    if (! carryNoise)
    {
        // The noise of the last `window` samples, run through the filters now. When the whole
        // silence fits the window the memory the voice was parked with fades through the same
        // run, so nothing is left out at all; otherwise that memory is gone with the noise that
        // entered before the window.
        const long long window = std::min (skipped, noiseWindow);
        if (skipped > window)
            for (int i = 0; i < active; ++i)
            {
                DrumVoice& v = voices[(size_t) i];
                v.toneFilter.s1 = v.toneFilter.s2 = v.toneSmoother.y1 = 0.0;
                skipNoise (v.noise, skipped - window);
            }
        runParkedNoise (active, window);
    }

    for (int i = 0; i < active; ++i)
    {
        DrumVoice& v = voices[(size_t) i];
        // The oscillators' steady state joins the rest of the memory.
        HarmonicOscillator* oscillators[2] = { nullptr, nullptr };
        double weights[2];
        float hz = 0.0f;
        const int count = silentOscillators (v, oscillators, weights, hz);
        tonesteady::State steady;
        for (int o = 0; o < count; ++o)
        {
            HarmonicOscillator& osc = *oscillators[o];
            double last = osc.phase;
            advancePhase (last, osc.phaseIncrement, skipped - 1);
            osc.previousOutput = osc.harmonicSum (last); // the slew limit never acts on a steady tone
            advancePhase (osc.phase, osc.phaseIncrement, skipped);
            steady = steady + parkedTones[(size_t) i].oscillators[o].at (osc.phase);
        }
        v.toneFilter.s1 += steady.s1;
        v.toneFilter.s2 += steady.s2;
        v.toneSmoother.y1 += steady.y1;

        // The LFO and the sweep envelope over the whole silence, in closed form; the LFO value
        // is the one of the last silent sample, as the synthesis leaves it.
        double last = v.lfo.phase;
        advancePhase (last, v.lfo.phaseIncrement, skipped - 1);
        v.lfoValue = lfoAt (last, v.lfoTriangle);
        advancePhase (v.lfo.phase, v.lfo.phaseIncrement, skipped);
        decayEnvelope (v.sweepEnvelope, skipped);
    }
}

void VoiceBank::advanceParked (int count, int active) noexcept
{
    if (! parkedPrepared)
    {
        prepareParked (active);
        parkedPrepared = true;
    }
    if (carryNoise)
        runParkedNoise (active, count);
    parkedSamples += count;
    // The LFO lamp keeps moving while nothing is synthesised: the LFO sampled once per block
    // through a one-pole of about the lamp's 15 Hz (a display, not the sound).
    for (int i = 0; i < active; ++i)
    {
        DrumVoice& d = voices[(size_t) i];
        double p = d.lfo.phase;
        advancePhase (p, d.lfo.phaseIncrement, parkedSamples);
        d.lfoLampLevel += (lfoAt (p, d.lfoTriangle) - d.lfoLampLevel) * parkedLampStep (count, d.sampleRate);
    }
}

void VoiceBank::advanceStill (int count, int active) noexcept
{
    // The LFO runs all the time as far as the player can see: the lamp shows it from a phase of
    // its own, in the parked bank's way, while the voices' own LFOs wait for the first hit,
    // which then takes the lamp over (a display, not the sound).
    const DrumVoice& first = voices[0];
    advancePhase (stillLampPhase, first.lfo.phaseIncrement, count);
    const float lfo = lfoAt (stillLampPhase, first.lfoTriangle);
    const float step = parkedLampStep (std::min (count, maxRenderSamples), first.sampleRate);
    for (int i = 0; i < active; ++i)
    {
        DrumVoice& d = voices[(size_t) i];
        d.lfoLampLevel += (lfo - d.lfoLampLevel) * step;
    }
    publishLamps();
}
#else
// Without SSE2 the bank renders through the reference voices and never skips.
bool VoiceBank::canPark (int) const noexcept { return false; }
void VoiceBank::wake() noexcept {}
void VoiceBank::advanceParked (int, int) noexcept {}
void VoiceBank::advanceStill (int, int) noexcept {}
void VoiceBank::prepareParked (int) noexcept {}
void VoiceBank::runParkedNoise (int, long long) noexcept {}
#endif
