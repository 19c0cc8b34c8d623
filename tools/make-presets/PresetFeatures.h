#pragma once
// What the factory library is designed and checked by: measures of rendered hits that follow what
// a producer hears stepping through a kit (loudness, dynamics, click, brightness, how alike two
// sounds are) and what the ear tells drums apart by. Used by the preset generator (to print them
// while designing) and by the factory-library test (to hold every preset to them).

#include "core/PluginProcessor.h"
#include "tests/helpers/Measure.h"
#include "tools/make-presets/SoundMeasures.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace preset_features
{
constexpr double rate = 48000.0;
constexpr int note = 36;
constexpr int velocity = 100;        // a hit as most hosts enter a note
constexpr double holdSeconds = 0.25; // how long the renderer holds a single note by default
constexpr double seconds = 8.0;      // long enough for the longest ring to fall by 60 dB
constexpr double shortSeconds = 1.5; // for the velocity extremes, where only the loudest part counts

struct Features
{
    bool finite = true;
    double peakDb = 0.0;         // of both channels
    double dcRatio = 0.0;        // |mean| over RMS of the first second
    double pitchHz = 0.0;        // strongest spectral peak 20..120 ms after the onset
    double centroidHz = 0.0;     // spectral centroid of the first 250 ms
    double decaySeconds = 0.0;   // from the peak until 40 dB below it
    double ringSeconds = 0.0;    // from the note-off until the last sample within 60 dB of the peak
    double noiseShare = 0.0;     // spectral flatness of the first 250 ms below 4 x the centroid: 0 for a tone, towards 1 for noise
    double attackHz = 0.0;       // spectral centroid of the first 15 ms: the click or softness of the strike
    double lufs = 0.0;           // max momentary loudness
    double clickDb = 0.0;        // RMS level above 1 kHz of the first 10 ms from the onset, dBFS
    double above2k = 0.0;        // share of the energy of the first second above 2 kHz
    double above5k = 0.0;        // and above 5 kHz
    sound_measures::ThirdOctaveGram gram;

    // From the velocity extremes.
    double peakDbAt127 = 0.0;
    double lufsAt127 = 0.0;         // max momentary loudness of the full hit: what the library is levelled by
    double velocityRangeDb = 0.0;   // max momentary loudness at velocity 127 minus that at velocity 1
};

/** One hit of the processor's current sound, as a host would play it: prepared at `rate`, the
    note held for `holdSeconds`. Returns left and right as two runs. */
inline std::pair<std::vector<float>, std::vector<float>> renderHit (TarnwickAudioProcessor& processor, int noteVelocity = velocity,
                                                                    double length = seconds)
{
    const int total = static_cast<int> (length * rate);
    const int block = 512;
    processor.prepareToPlay (rate, block);
    std::vector<float> left, right;
    left.reserve ((size_t) total);
    right.reserve ((size_t) total);
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    const int off = static_cast<int> (holdSeconds * rate);
    for (int start = 0; start < total; start += block)
    {
        const int n = std::min (block, total - start);
        buffer.setSize (2, n, false, false, true);
        buffer.clear();
        midi.clear();
        if (start == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) noteVelocity), 0);
        if (off >= start && off < start + n)
            midi.addEvent (juce::MidiMessage::noteOff (1, note), off - start);
        processor.processBlock (buffer, midi);
        left.insert (left.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + n);
        right.insert (right.end(), buffer.getReadPointer (1), buffer.getReadPointer (1) + n);
    }
    return { left, right };
}

inline double flatness (const float* x, int n, double topHz)
{
    const auto spectrum = measure::magnitudeSpectrum (x, n, 16384);
    // Over the band the sound lives in: the filtered-off top of the spectrum would make filtered
    // noise look like a tone.
    const double binHz = rate / 16384.0;
    double logSum = 0.0, sum = 0.0;
    int count = 0;
    for (size_t b = (size_t) (30.0 / binHz); b < spectrum.size() && b * binHz < topHz; ++b)
    {
        const double power = spectrum[b] * spectrum[b] + 1.0e-20;
        logSum += std::log (power);
        sum += power;
        ++count;
    }
    return count > 0 && sum > 0.0 ? std::exp (logSum / count) / (sum / count) : 0.0;
}

inline Features measureHit (const std::vector<float>& left, const std::vector<float>& right)
{
    Features f;
    const int n = (int) left.size();
    std::vector<float> mono ((size_t) n);
    for (int i = 0; i < n; ++i)
    {
        if (! std::isfinite (left[(size_t) i]) || ! std::isfinite (right[(size_t) i]))
            f.finite = false;
        mono[(size_t) i] = 0.5f * (left[(size_t) i] + right[(size_t) i]);
    }
    if (! f.finite)
        return f;

    f.peakDb = std::max (measure::peakDb (left), measure::peakDb (right));

    const int second = std::min (n, (int) rate);
    double mean = 0.0, square = 0.0;
    for (int i = 0; i < second; ++i)
    {
        mean += mono[(size_t) i];
        square += (double) mono[(size_t) i] * mono[(size_t) i];
    }
    mean /= second;
    const double rms = std::sqrt (square / second);
    f.dcRatio = rms > 0.0 ? std::abs (mean) / rms : 0.0;

    const auto onsetList = measure::onsets (mono.data(), n, rate, 20.0, -90.0);
    const int onset = onsetList.empty() ? 0 : onsetList.front();
    const int a = std::min (n - 1, onset + (int) (0.02 * rate)), b = std::min (n, onset + (int) (0.12 * rate));
    f.pitchHz = b > a ? measure::estimateHz (mono.data() + a, b - a, rate, 20.0) : 0.0;
    const int early = std::min (n - onset, (int) (0.25 * rate));
    f.centroidHz = measure::spectralCentroidHz (mono.data() + onset, early, rate);
    f.noiseShare = flatness (mono.data() + onset, early, std::clamp (4.0 * f.centroidHz, 500.0, 16000.0));
    f.attackHz = measure::spectralCentroidHz (mono.data() + onset, std::min (n - onset, (int) (0.015 * rate)), rate);
    f.decaySeconds = measure::secondsToFall (mono.data(), n, rate, 40.0);
    f.ringSeconds = std::max (0.0, measure::secondsToFall (mono.data(), n, rate, 60.0) - holdSeconds);

    f.lufs = sound_measures::maxMomentaryLufs (left, right, rate);
    f.clickDb = sound_measures::highPassedRmsDb (mono, rate, 1000.0, (size_t) onset, (size_t) (0.01 * rate));
    f.above2k = sound_measures::energyShareAbove (mono, rate, 2000.0, (size_t) onset, (size_t) rate);
    f.above5k = sound_measures::energyShareAbove (mono, rate, 5000.0, (size_t) onset, (size_t) rate);
    f.gram = sound_measures::ThirdOctaveGram::of (mono, rate);
    return f;
}

/** Every measure of the sound a state blob holds, each hit played by a fresh instance (a used one
    would still ring with the previous hit's echoes). */
inline Features measureState (const juce::MemoryBlock& state)
{
    const auto play = [&state] (int noteVelocity, double length) {
        TarnwickAudioProcessor processor;
        processor.setStateInformation (state.getData(), (int) state.getSize());
        return renderHit (processor, noteVelocity, length);
    };
    const auto [left, right] = play (velocity, seconds);
    auto f = measureHit (left, right);
    const auto [loudLeft, loudRight] = play (127, shortSeconds);
    const auto [softLeft, softRight] = play (1, shortSeconds);
    f.peakDbAt127 = std::max (measure::peakDb (loudLeft), measure::peakDb (loudRight));
    f.lufsAt127 = sound_measures::maxMomentaryLufs (loudLeft, loudRight, rate);
    f.velocityRangeDb = f.lufsAt127 - sound_measures::maxMomentaryLufs (softLeft, softRight, rate);
    f.finite = f.finite && std::isfinite (f.peakDbAt127) && std::isfinite (f.velocityRangeDb);
    return f;
}

/** How alike two sounds are: the distance of their level-normalised third-octave spectrograms, dB. */
inline double distance (const Features& a, const Features& b) { return sound_measures::ThirdOctaveGram::distance (a.gram, b.gram); }
} // namespace preset_features
