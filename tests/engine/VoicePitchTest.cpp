#include "VoiceTestSupport.h"
#include "helpers/Measure.h"

#include <gtest/gtest.h>

using namespace voicetest;
using namespace ParameterIndex;

TEST (VoiceSmoke, DefaultHitPlaysTune)
{
    DrumVoice v (1);
    setUp (v, Patch { { SampleAndHold, 0.0 } });
    v.trigger (60, 1.0f);
    auto s = render (v, samples (0.5));
    const double hz = measure::estimateHz (s.left.data() + samples (0.05), samples (0.3), rate);
    EXPECT_NEAR (hz, 580.6, 1.0);
    EXPECT_GT (measure::peakDb (s.left), -20.0);
}
