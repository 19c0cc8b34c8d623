#include "engine/VoiceBank.h"

#include "engine/LaneDelay.h"
#include "engine/LaneEffects.h"
#include "engine/LaneKernel.h"
#include "engine/LaneSynthesis.h"

#include <algorithm>
#include <cmath>

// The fast path renders the four voices in the four lanes of SSE registers. The voices share
// every setting (every parameter reaches all four alike), so one copy of the settings, taken
// from voice 1, drives all lanes; only the sounding state differs per voice. That state is the
// bank's SoundingLanes while it renders; the DrumVoice objects, the reference the tests compare
// with, hold it only while their own code needs it (see VoiceBank.h). Synthesis
// and effects in lanes are in LaneSynthesis and LaneEffects, the four delays side by side in
// LaneDelay, idle skipping in IdleSkipping.cpp; this file ties them together with the sum.

namespace
{
constexpr float tinyOutput = 1.0e-30f;
}

VoiceBank::VoiceBank()
{
#ifdef TARNWICK_VOICE_LANES
    kernel = &voicelanes::chooseKernel();
#endif
    for (auto& a : activity)
        a.store (0.0f, std::memory_order_relaxed);
    for (auto& l : lfoLamps)
        l.store (0.0f, std::memory_order_relaxed);
}

void VoiceBank::setSampleRate (int rate)
{
    wake();
    for (auto& v : voices)
        v.setSampleRate (rate);
    publishLamps();
}

void VoiceBank::setParameter (int index, double x) noexcept
{
    wake();
    for (auto& v : voices)
        v.setParameter (index, x);
}

void VoiceBank::trigger (int voiceIndex, int note, float velocity) noexcept
{
    if (voiceIndex < 0 || voiceIndex >= numVoices)
        return;
    wake();
    still = false;
    voices[(size_t) voiceIndex].trigger (note, velocity);
    publishLamps();
}

void VoiceBank::setPitchBend (float bend) noexcept
{
    if (! std::isfinite (bend))
        return;
    if (bend != voices[0].pitchBend)
        wake();
    for (auto& v : voices)
        v.pitchBend = bend;
}

void VoiceBank::setTempo (float bpm) noexcept
{
    for (auto& v : voices)
        if (v.delay.tempo != bpm)
            v.delay.setTempo (bpm);
}

void VoiceBank::reset() noexcept
{
    wake();
    for (auto& v : voices)
        v.reset();
}

void VoiceBank::restart() noexcept
{
    lanesHeld = 0; // the voices start again from scratch: what the lanes held is dropped
    parked = false;
    parkedVoices = 0;
    parkedSamples = 0;
    for (auto& v : voices)
        v.restart();
    still = true;
    stillLampPhase = 0.0;
    publishLamps();
}

void VoiceBank::renderReference (float* left, float* right, int count, bool allVoices) noexcept
{
    if (count <= 0)
        return;
    wake();
    count = std::min (count, maxRenderSamples);
    if (renderStill (left, right, count, allVoices))
        return;

    float l[maxRenderSamples], r[maxRenderSamples];
    voices[0].render (left, right, count);
    if (allVoices)
    {
        for (int v = 1; v < numVoices; ++v)
        {
            voices[(size_t) v].render (l, r, count);
            for (int i = 0; i < count; ++i)
            {
                left[i] += l[i];
                right[i] += r[i];
            }
        }
    }
    publishLamps();
}

bool VoiceBank::renderStill (float* left, float* right, int count, bool allVoices) noexcept
{
    if (! still)
        return false;
    std::fill (left, left + count, 0.0f);
    std::fill (right, right + count, 0.0f);
    advanceStill (count, allVoices ? numVoices : 1);
    return true;
}

void VoiceBank::holdInLanes (int active) noexcept
{
    if (lanesHeld == active)
        return;
    releaseLanes();
    for (int i = 0; i < voicelanes::L; ++i)
        lanes.take (i, voices[(size_t) (i < active ? i : 0)]);
    lanesHeld = active;
}

void VoiceBank::releaseLanes() noexcept
{
    for (int i = 0; i < lanesHeld; ++i)
        lanes.give (i, voices[(size_t) i]);
    lanesHeld = 0;
}

#ifdef TARNWICK_VOICE_LANES
using namespace voicelanes;

void VoiceBank::render (float* left, float* right, int count, bool allVoices) noexcept
{
    if (count <= 0)
        return;
    count = std::min (count, maxRenderSamples);
    if (renderStill (left, right, count, allVoices))
        return;
    const int active = allVoices ? numVoices : 1;
    if (parked && active != parkedVoices)
        wake();

    for (int i = 0; i < active; ++i)
    {
        DrumVoice& d = voices[(size_t) i];
        d.activityLevel = (float) std::max (0.0, (double) d.activityLevel - (double) count * 0.00004);
    }

    Block block;
    if (parked)
    {
        advanceParked (count, active);
        renderEffectsAndDelays (&block, left, right, count, active, true);
        publishLamps();
        return;
    }

    {
        // In mono the other lanes repeat voice 1 and are never handed back: even with three of
        // four lanes idle this is faster than the plain voice, and voices 2 to 4 keep their
        // state until poly mode returns.
        if (lanesHeld != active)
        {
            holdInLanes (active);
            DrumVoice* v[L];
            for (int i = 0; i < L; ++i)
                v[i] = &voices[(size_t) (i < active ? i : 0)];
            shared = sharedSettings (voices[0]);
            constants = blockConstants (v);
        }
        synthesiseBlock (*kernel, lanes, voices[0], shared, constants, active, block, count);
        renderEffectsAndDelays (&block, left, right, count, active, false);
    }

    if (canPark (active))
    {
        releaseLanes(); // the parked code works on the voices
        parked = true;
        parkedVoices = active;
        parkedSamples = 0;
        parkedPrepared = false;
    }
    publishLamps();
}

void VoiceBank::renderEffectsAndDelays (void* blockMemory, float* left, float* right, int count, int active, bool silentInput) noexcept
{
    Block& block = *static_cast<Block*> (blockMemory);
    DrumVoice* v[L];
    for (int i = 0; i < L; ++i)
        v[i] = &voices[(size_t) (i < active ? i : 0)];

    // Silence in, filters at rest, nothing held: the chain gives exact zeros, so it is skipped
    // (only the reducer's phase still moves). That holds for a parked bank, and for a bank whose
    // voices are silent but cannot park (modes B and E, or the LFO on the pitch): their work
    // block is all zeros.
    bool effectsAtRest = false;
    if (silentInput)
    {
        effectsAtRest = true;
        for (int i = 0; i < active && effectsAtRest; ++i)
            effectsAtRest = v[i]->effects.atRest();
    }
    else if (voicelanes::effectsAtRest (lanes, voices[0].effects, active))
    {
        effectsAtRest = true;
        for (int n = 0; n < count && effectsAtRest; ++n)
            for (int i = 0; i < active; ++i)
                effectsAtRest = effectsAtRest && block.work[n][i] == 0.0f;
    }
    if (! effectsAtRest)
    {
        if (silentInput)
        {
            // Parked: the voices hold the state, and the effects still ring on silence.
            for (int n = 0; n < count; ++n)
                store (block.work[n], f4 (0.0f));
            holdInLanes (active);
            kernel->applyEffects (lanes, voices[0], block, count);
            releaseLanes();
        }
        else
        {
            kernel->applyEffects (lanes, voices[0], block, count);
        }
    }
    else if (silentInput)
    {
        advanceResting (v, active, count);
    }
    else
    {
        advanceResting (lanes, voices[0].effects, count);
    }

    // Each voice's own delay, then the sum in voice order, as the reference adds them. A delay
    // with silence in and nothing left to repeat is skipped; two or more that still sound run
    // side by side in lanes (a skipped one then runs along, giving the zeros it would give).
    bool skip[L] {};
    int sounding = 0;
    for (int i = 0; i < active; ++i)
    {
        bool silent = effectsAtRest;
        if (! effectsAtRest)
        {
            silent = true;
            for (int n = 0; n < count && silent; ++n)
                silent = block.work[n][i] == 0.0f;
        }
        skip[i] = silent && v[i]->delay.isSilent();
        sounding += skip[i] ? 0 : 1;
    }
    if (active == L && sounding >= 2 && delaysRunInLanes (v, count))
    {
        processDelays (*kernel, v, block, effectsAtRest, left, right, count);
        return;
    }

    float mono[maxRenderSamples], l[maxRenderSamples], r[maxRenderSamples];
    for (int i = 0; i < active; ++i)
    {
        StereoDelay& delay = v[i]->delay;
        if (skip[i])
        {
            // Zeros in, zeros out: a zero adds nothing to the sum.
            delay.skipSilence (count);
            if (i == 0)
            {
                std::fill (left, left + count, 0.0f);
                std::fill (right, right + count, 0.0f);
            }
            continue;
        }
        // Effects at rest on silence give exact zeros, which the work block does not hold (a
        // parked bank never wrote it; a silent one holds its zeros of either sign).
        const bool restingInput = effectsAtRest;
        for (int n = 0; n < count; ++n)
            mono[n] = restingInput ? 0.0f : block.work[n][i];
        delay.process (mono, l, r, count);

        for (int n = 0; n < count; ++n)
        {
            const float lv = std::fabs (l[n]) < tinyOutput ? 0.0f : l[n];
            const float rv = std::fabs (r[n]) < tinyOutput ? 0.0f : r[n];
            if (i == 0)
            {
                left[n] = lv;
                right[n] = rv;
            }
            else
            {
                left[n] += lv;
                right[n] += rv;
            }
        }
    }
}

#else
// Without SSE2 the bank renders through the reference voices and never skips.
void VoiceBank::renderEffectsAndDelays (void*, float*, float*, int, int, bool) noexcept {}
void VoiceBank::render (float* left, float* right, int count, bool allVoices) noexcept
{
    renderReference (left, right, count, allVoices);
}
#endif

void VoiceBank::publishLamps() noexcept
{
    for (int v = 0; v < numVoices; ++v)
    {
        activity[(size_t) v].store (voices[(size_t) v].activityLevel, std::memory_order_relaxed);
        const float lfoLamp = v < lanesHeld ? lanes.lfoLamp[v] : voices[(size_t) v].lfoLampLevel;
        lfoLamps[(size_t) v].store (lfoLamp, std::memory_order_relaxed);
    }
}

float VoiceBank::activityLevel (int voiceIndex) const noexcept
{
    if (voiceIndex < 0 || voiceIndex >= numVoices)
        return 0.0f;
    return activity[(size_t) voiceIndex].load (std::memory_order_relaxed);
}

float VoiceBank::lfoLampLevel (int voiceIndex) const noexcept
{
    if (voiceIndex < 0 || voiceIndex >= numVoices)
        return 0.0f;
    return lfoLamps[(size_t) voiceIndex].load (std::memory_order_relaxed);
}