/*
 * Moves one voice's running state between its own object and one lane of the arrays. A single list
 * of field pairs serves both directions, and the copy function passed in decides which side is
 * written. Taking also loads the decay rates; giving leaves the voice's own rates alone.
 */
#include "engine/SoundingLanes.h"

#include "engine/DrumVoice.h"

namespace voicelanes
{
namespace
{
// Each copy is written once, for both directions: copy (lanes field, voice field).
template <typename Lanes, typename Voice, typename Copy>
void eachField (Lanes& s, int i, Voice& d, Copy copy) noexcept
{
    // These helpers capture the lane index and copy function, so repeated parts share one list. A
    // new state field must be added here, or it is lost at a hand-over.
    auto oscillator = [&] (auto& o, auto& h) noexcept
    {
        copy (o.phase[i], h.phase);
        copy (o.previousOutput[i], h.previousOutput);
        copy (o.frequency[i], h.frequency);
        copy (o.phaseIncrement[i], h.phaseIncrement);
    };
    auto envelope = [&] (auto& e, auto& v) noexcept
    {
        copy (e.value[i], v.value);
        copy (e.smoothed[i], v.smoothed);
    };
    auto filter = [&] (auto& f, auto& b) noexcept
    {
        copy (f.x1[i], b.x1);
        copy (f.x2[i], b.x2);
        copy (f.y1[i], b.y1);
        copy (f.y2[i], b.y2);
    };
    oscillator (s.oscillatorA, d.oscillatorA);
    oscillator (s.oscillatorB, d.oscillatorB);
    envelope (s.sweep, d.sweepEnvelope);
    envelope (s.amp, d.ampEnvelope);
    envelope (s.click, d.clickEnvelope);
    copy (s.toneS1[i], d.toneFilter.s1);
    copy (s.toneS2[i], d.toneFilter.s2);
    filter (s.toneSmoother, d.toneSmoother);
    filter (s.lfoSmoother, d.lfoSmoother);
    filter (s.output, d.outputFilter);
    copy (s.lfoPhase[i], d.lfo.phase);
    copy (s.lfoValue[i], d.lfoValue);
    copy (s.lfoLamp[i], d.lfoLampLevel);
    copy (s.feedbackMemory[i], d.feedbackMemory);
    // The generator's state travels too, so the noise sequence carries on across a hand-over
    // instead of restarting or repeating.
    copy (s.noise[i], d.noise.state);
    filter (s.hiPass, d.effects.hiPass);
    filter (s.lowShelf, d.effects.lowShelf);
    filter (s.highShelf, d.effects.highShelf);
    copy (s.reduxPhase[i], d.effects.reduxPhase);
    copy (s.reduxHold[i], d.effects.reduxHold);
}
} // namespace

void SoundingLanes::take (int lane, const DrumVoice& voice) noexcept
{
    eachField (*this, lane, voice, [] (auto& lanes, const auto& field) noexcept { lanes = field; });
    // The decay rates are the render's to read only, so they never go back.
    sweep.multiplier[lane] = voice.sweepEnvelope.multiplier;
    amp.multiplier[lane] = voice.ampEnvelope.multiplier;
    click.multiplier[lane] = voice.clickEnvelope.multiplier;
}

// Overwrites the listed fields, so a change made to them on the voice since the last take is lost
// here.
void SoundingLanes::give (int lane, DrumVoice& voice) const noexcept
{
    eachField (*this, lane, voice, [] (const auto& lanes, auto& field) noexcept { field = lanes; });
}
} // namespace voicelanes
