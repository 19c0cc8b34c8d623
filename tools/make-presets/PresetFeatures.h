#pragma once
// What the factory library is designed and checked by: a few measures of one rendered hit that
// follow what the ear tells drums apart by. Used by the preset generator (to print them while
// designing) and by the factory-library test (to prove every preset is clean and distinct).

#include "core/PluginProcessor.h"
#include "tests/helpers/Measure.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace preset_features
{
constexpr double rate = 48000.0;
constexpr int note = 48;
constexpr int velocity = 120;
constexpr double seconds = 3.0;

struct Features
{
    bool finite = true;
    double peakDb = 0.0;         // of both channels
    double dcRatio = 0.0;        // |mean| over RMS of the first second
    double pitchHz = 0.0;        // strongest spectral peak 20..120 ms after the onset
    double centroidHz = 0.0;     // spectral centroid of the first 250 ms
    double decaySeconds = 0.0;   // from the peak until 40 dB below it
    double noiseShare = 0.0;     // spectral flatness of the first 250 ms below 4 x the centroid: 0 for a tone, towards 1 for noise
    double attackHz = 0.0;       // spectral centroid of the first 15 ms: the click or softness of the strike
};

/** One hit of the processor's current sound, as a host would play it: prepared at `rate`, the
    note held for 100 ms. Returns left and right interleaved as two runs. */
inline std::pair<std::vector<float>, std::vector<float>> renderHit (TarnwickAudioProcessor& processor)
{
    const int total = static_cast<int> (seconds * rate);
    const int block = 512;
    processor.prepareToPlay (rate, block);
    std::vector<float> left, right;
    left.reserve ((size_t) total);
    right.reserve ((size_t) total);
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    for (int start = 0; start < total; start += block)
    {
        const int n = std::min (block, total - start);
        buffer.setSize (2, n, false, false, true);
        buffer.clear();
        midi.clear();
        if (start == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) velocity), 0);
        const int off = static_cast<int> (0.1 * rate);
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
    return f;
}

/** A point in a space where one unit is roughly a step the ear hears as a different drum: an
    octave of centroid, a doubling of decay, a clear move from tone to noise, two octaves of pitch
    (unreliable for noisy sounds) or of attack brightness (hard against soft strikes). */
inline std::array<double, 5> signature (const Features& f)
{
    return { std::log2 (std::max (20.0, f.centroidHz)),
             std::log2 (std::max (0.005, f.decaySeconds)),
             3.0 * f.noiseShare,
             0.5 * std::log2 (std::max (20.0, f.pitchHz)),
             0.5 * std::log2 (std::max (20.0, f.attackHz)) };
}

inline double distance (const Features& a, const Features& b)
{
    const auto x = signature (a), y = signature (b);
    double d = 0.0;
    for (size_t i = 0; i < x.size(); ++i)
        d += (x[i] - y[i]) * (x[i] - y[i]);
    return std::sqrt (d);
}
} // namespace preset_features
