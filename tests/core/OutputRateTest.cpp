// The processor's output at every host rate: a steady mode A tone of about 3.4 kHz and its
// harmonics comes out with no image or alias line above -96 dBc, and the latency the processor
// reports is the output converters' delay.
//
// The voice always mixes in its noise (-60 dB at the lowest Noise Mix), which lies near -95 dBc per
// bin below 5 kHz: a line counts when it stands 15 dB above that floor. The converter's own table
// (tests/engine/ConverterTest.cpp) measures a noiseless tone down to -96 dBc everywhere.

#include "tests/support/ProcessorHarness.h"
#include "engine/OutputRateConverter.h"
#include "helpers/LineSpectrum.h"
#include "helpers/Measure.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace testing_support;
using namespace ParameterIndex;

namespace
{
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

TEST (OutputRate, TheReportedLatencyIsTheConvertersDelayAndUnderAMillisecondFrom44k1)
{
    TarnwickAudioProcessor processor;
    for (double rate : hostRates)
    {
        SCOPED_TRACE (rate);
        processor.prepareToPlay (rate, 512);
        EXPECT_EQ (processor.getLatencySamples(), OutputRateConverter::latencyFor (192000.0 / rate));
        EXPECT_GT (processor.getLatencySamples(), 1);
        if (rate >= 44100.0)
            EXPECT_LT (processor.getLatencySamples() / rate, 0.001);
    }
}
