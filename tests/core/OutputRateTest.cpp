// The processor's output at every host rate: a steady mode A tone of about 3.4 kHz and its
// harmonics comes out with no image or alias line above -96 dBc, and the latency the processor
// reports is the output converters' delay.
//
// The voice always mixes in its noise (-60 dB at the lowest Noise Mix), which lies near -95 dBc per
// bin below 5 kHz: a line counts when it stands 15 dB above that floor. The converter's own table
// (tests/engine/ConverterTest.cpp) measures a noiseless tone down to -96 dBc everywhere.

#include "tests/support/ProcessorHarness.h"
#include "engine/OutputRateConverter.h"
#include "helpers/ToneLines.h"
#include "helpers/Measure.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace testing_support;
using namespace ParameterIndex;

namespace
{
constexpr double twoPi = 2.0 * 3.14159265358979323846;
const double hostRates[] = { 8000.0, 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0 };

/** Mode A at pitch 104.3 (3.38 kHz) whatever the key, no sample-and-hold shift, a long decay, the
    arpeggiator and the delay off. */
void setSteadyTone (TarnwickAudioProcessor& p)
{
    for (int i = 0; i < tarnwick::numParameters; ++i)
        setParameter (p, i, tarnwick::parameterInfo (i).defaultValue);
    for (auto [index, value] : { std::pair { Mode, 0.0f }, { Tune, 0.81f }, { SampleAndHold, 0.0f }, { Decay, 1.0f },
                                 { Width, 0.0f }, { ArpActive, 0.0f }, { DelayMix, 0.0f } })
        setParameter (p, index, value);
}

int largestPowerOfTwoUpTo (double n)
{
    int size = 1;
    while (size * 2 <= n)
        size *= 2;
    return size;
}
} // namespace

TEST (OutputRate, ASteadyToneHasNoImageOrAliasAboveMinus96DbcAtAnyHostRate)
{
    for (double rate : hostRates)
    {
        SCOPED_TRACE (rate);
        TarnwickAudioProcessor processor;
        setSteadyTone (processor);
        const int start = (int) (0.2 * rate);
        const int size = largestPowerOfTwoUpTo (rate);   // about the 0.2 to 1.2 s
        const auto out = renderBlocks (processor, rate, 512, start + size + 512,
                                       { { 0, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 110) } });
        const float* window = out.left.data() + start;
        ASSERT_GT (measure::peakDb (window, size), -40.0) << "the tone still sounds";
        const double f0 = measure::estimateHz (window, size, rate, 1000.0);
        ASSERT_NEAR (f0, 3380.0, 30.0);
        const double worst = measure::strongestInharmonicDbc (measure::lineSpectrum (window, size), f0, rate, 15.0);
        EXPECT_LE (worst, -96.0);
        {
            auto m = measure::lineSpectrum (window, size);
            double binHz = rate / size; double fund = 0; size_t fb = (size_t) std::lround (f0 / binHz);
            for (size_t k = fb - 2; k <= fb + 2; ++k) fund = std::max (fund, m[k]);
            std::vector<std::pair<double,double>> top;
            for (size_t k = 1; k + 1 < m.size(); ++k) if (m[k] > m[k-1] && m[k] >= m[k+1] && measure::toDb (m[k]/fund) > -100) top.push_back ({ k * binHz, measure::toDb (m[k]/fund) });
            printf ("rate %g f0 %.3f peaks:", rate, f0); for (auto& t : top) printf (" %.1f:%.1f", t.first, t.second); printf ("\n");
        }
    }
}

TEST (OutputRate, TheReportedLatencyIsTheDelayOfTheToneAndUnderAMillisecondFrom44k1)
{
    // The note starts at engine sample 0 at every host rate and the converters delay every
    // frequency alike, so once the reported latency is taken off, the tone's phase at a given time
    // is the same at every rate.
    constexpr double from = 0.2, length = 0.1;   // seconds: whole samples at every rate here
    struct Render
    {
        std::vector<float> left;
        int latency;
    };
    auto render = [] (double rate) {
        TarnwickAudioProcessor processor;
        setSteadyTone (processor);
        auto out = renderBlocks (processor, rate, 512, (int) ((from + length + 0.05) * rate),
                                 { { 0, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 110) } });
        return Render { std::move (out.left), processor.getLatencySamples() };
    };
    auto phaseAt = [] (const Render& r, double rate, double hz) {
        const int start = (int) std::lround (from * rate) + r.latency;
        double s = 0.0, c = 0.0;
        for (int i = 0; i < (int) std::lround (length * rate); ++i)
        {
            const double w = twoPi * hz * (from + i / rate);
            s += r.left[(size_t) (start + i)] * std::sin (w);
            c += r.left[(size_t) (start + i)] * std::cos (w);
        }
        return std::atan2 (c, s);
    };

    const auto reference = render (192000.0);
    const double f0 = measure::estimateHz (reference.left.data() + (int) (from * 192000.0), (int) (length * 192000.0), 192000.0, 1000.0);
    const double referencePhase = phaseAt (reference, 192000.0, f0);
    for (double rate : hostRates)
    {
        SCOPED_TRACE (rate);
        const auto r = render (rate);
        EXPECT_EQ (r.latency, OutputRateConverter::latencyFor (192000.0 / rate));
        EXPECT_GT (r.latency, 1);
        if (rate >= 44100.0)
            EXPECT_LT (r.latency / rate, 0.001);
        const double difference = std::remainder (phaseAt (r, rate, f0) - referencePhase, twoPi);
        EXPECT_LT (std::fabs (difference) / (twoPi * f0) * rate, 0.05) << "host samples off";
    }
}
