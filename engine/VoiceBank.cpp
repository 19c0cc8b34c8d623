#include "engine/VoiceBank.h"

#include <cstring>

VoiceBank::VoiceBank()
{
    for (auto& a : activity)
        a.store (0.0f, std::memory_order_relaxed);
    for (auto& l : lfoLamps)
        l.store (0.0f, std::memory_order_relaxed);
}

void VoiceBank::setSampleRate (int rate)
{
    for (auto& v : voices)
        v.setSampleRate (rate);
    publishLamps();
}

void VoiceBank::setParameter (int index, double x) noexcept
{
    for (auto& v : voices)
        v.setParameter (index, x);
}

void VoiceBank::trigger (int voiceIndex, int note, float velocity) noexcept
{
    if (voiceIndex < 0 || voiceIndex >= numVoices)
        return;
    voices[(size_t) voiceIndex].trigger (note, velocity);
    publishLamps();
}

void VoiceBank::setPitchBend (float bend) noexcept
{
    if (! std::isfinite (bend))
        return;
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
    for (auto& v : voices)
        v.reset();
}

void VoiceBank::render (float* left, float* right, int count, bool allVoices) noexcept
{
    if (count <= 0)
        return;
    if (count > maxRenderSamples)
        count = maxRenderSamples;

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

void VoiceBank::publishLamps() noexcept
{
    for (int v = 0; v < numVoices; ++v)
    {
        activity[(size_t) v].store (voices[(size_t) v].activityLevel, std::memory_order_relaxed);
        lfoLamps[(size_t) v].store (voices[(size_t) v].lfoLampLevel, std::memory_order_relaxed);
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
