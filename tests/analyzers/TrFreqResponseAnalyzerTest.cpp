/*
 * Tests the frequency-response analyzer on fixture plugins and on fake plugins built in place. The
 * cases are a wire, whole and fractional delays, an echo with and without a dry path, an inverter,
 * a peaking biquad, a linear-phase filter, plugins swept twice, and a clipper. Each case measures
 * one plugin loaded into slot 0 of a fresh slot manager. It compares the curve, latency, polarity
 * and phase figures with values known analytically, and the failure cases compare the error texts.
 */
#include "TrFakePlugin.h"
#include "TrFixtureFilters.h"
#include "TrFixtureModes.h"
#include "TrFixtureSlot.h"
#include "analyzers/TrFreqResponseAnalyzer.h"
#include "results/TrErrorTexts.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
struct Bench
{
    TrSlotManager manager;
    TrPluginSlot& slot = manager.slot (0);
};

// A failed load is recorded as a test failure, but the measurement still runs, so the result's
// error shows what went wrong.
TrCurveResult measure (const juce::StringArray& fixture, TrFreqResponseAnalyzer::Params params = {})
{
    Bench bench;
    EXPECT_EQ (TrTest::loadFixture (bench.slot, fixture), "");
    return TrFreqResponseAnalyzer::run (bench.slot, params, nullptr, {});
}

/** Calls check (frequency, magDb, phaseDeg) for the points from lowHz to highHz. */
template <typename Check>
void forBand (const TrCurveResult& r, double lowHz, double highHz, Check&& check)
{
    // Both band edges are inclusive, and every point outside the band is skipped.
    for (size_t i = 0; i < r.freqHz.size(); ++i)
        if (r.freqHz[i] >= lowHz && r.freqHz[i] <= highHz)
            check (static_cast<double> (r.freqHz[i]), static_cast<double> (r.magDb[i]), static_cast<double> (r.phaseDeg[i]));
}
}

TEST (FreqResponse, AWireIsFlatWithoutDelayOrPhaseCharacter)
{
    const auto r = measure ({});
    ASSERT_EQ (r.error, "");

    // The default curve has 2048 points, from 20 Hz to 0.99 of the 24 kHz Nyquist, which is 23760
    // Hz.
    ASSERT_EQ (r.freqHz.size(), 2048u);
    EXPECT_FLOAT_EQ (r.freqHz.front(), 20.0f);
    EXPECT_FLOAT_EQ (r.freqHz.back(), 0.99f * 24000.0f);
    forBand (r, 30.0, 16000.0, [] (double f, double db, double deg) {
        ASSERT_NEAR (db, 0.0, 0.01) << f << " Hz";
        ASSERT_NEAR (deg, 0.0, 0.5) << f << " Hz";
    });
    EXPECT_NEAR (r.measuredLatency, 0.0, 0.01);
    EXPECT_EQ (r.reportedLatency, 0);
    EXPECT_FALSE (r.polarityInverted);
    EXPECT_NEAR (r.gainAt1kDb, 0.0, 0.01);
    EXPECT_TRUE (r.phaseCharacter.isEmpty());
    // A wire gets no phase character, and its deviation from flat phase reads -1.
    EXPECT_EQ (r.phaseDevFlatDeg, -1.0);
    EXPECT_EQ (r.repeatabilityDb, -1.0) << "no repeat asked";
    EXPECT_GT (r.cpuNsPerSample, 0.0);
}

TEST (FreqResponse, DelaysAreFoundToAFractionOfASampleAndRemovedFromThePhase)
{
    const struct
    {
        const char* label;
        juce::StringArray fixture;
        double delay;
        double tolerance;
        int reported;
    } cases[] {
        { "100 samples", { "Delay=100" }, 100.0, 0.01, 100 },
        { "31.5 samples", { "Mode=Half sample" }, 31.5, 0.02, 31 },
    };

    for (const auto& c : cases)
    {
        const auto r = measure (c.fixture);
        ASSERT_EQ (r.error, "") << c.label;
        EXPECT_NEAR (r.measuredLatency, c.delay, c.tolerance) << c.label;
        EXPECT_EQ (r.reportedLatency, c.reported) << c.label;
        // Once the found delay is taken out, the phase stays within 2 degrees of zero from 30 Hz
        // to 10 kHz.
        forBand (r, 30.0, 10000.0, [&] (double f, double, double deg) { ASSERT_NEAR (deg, 0.0, 2.0) << c.label << " " << f << " Hz"; });
    }
}

TEST (FreqResponse, ADryPathArrivesFirstEvenBeforeALouderEcho)
{
    // Output = dry x[n] + x[n - 24000]: the sound arrives at once while the dry path is at least
    // half as loud as the echo, and the echo stays in the curve (a comb, 2 Hz apart).
    constexpr int echoDelay = 24000;
    const struct
    {
        const char* label;
        float dry;
        double arrival;
    } cases[] {
        { "dry as loud as the echo", 1.0f, 0.0 },
        { "dry at 0.6 of the echo", 0.6f, 0.0 },
        { "no dry path: a wet delay", 0.0f, echoDelay },
    };

    for (const auto& c : cases)
    {
        TrSlotManager manager;
        auto& slot = manager.slot (0);
        auto plugin = std::make_unique<TrTest::FakePlugin>();
        // The line holds 24000 samples per channel, half a second at 48 kHz. position is shared,
        // so every channel reads and writes the same index in a given sample.
        auto line = std::make_shared<juce::AudioBuffer<float>> (2, echoDelay);
        line->clear();
        auto position = std::make_shared<int> (0);
        plugin->onProcess = [line, position, dry = c.dry] (juce::AudioBuffer<float>& b) {
            for (int i = 0; i < b.getNumSamples(); ++i)
            {
                for (int ch = 0; ch < b.getNumChannels(); ++ch)
                {
                    const auto x = b.getSample (ch, i);
                    // The read gives the input from 24000 samples back, and the current input
                    // overwrites it before position advances.
                    b.setSample (ch, i, dry * x + line->getSample (ch, *position));
                    line->setSample (ch, *position, x);
                }
                *position = (*position + 1) % echoDelay;
            }
        };
        slot.instance = std::move (plugin);

        const auto r = TrFreqResponseAnalyzer::run (slot, {}, nullptr, {});
        ASSERT_EQ (r.error, "") << c.label;
        EXPECT_NEAR (r.measuredLatency, c.arrival, 0.01) << c.label;
        double largestDb = 0.0;
        forBand (r, 30.0, 10000.0, [&] (double, double db, double) { largestDb = std::max (largestDb, std::abs (db)); });
        // With any dry path the comb must stay in the curve and swing over 3 dB. A wet-only delay
        // is a plain delay, so once its arrival is found the curve is flat within 0.1 dB.
        if (c.dry > 0.0f)
            EXPECT_GT (largestDb, 3.0) << c.label << ": the echo was cut out of the curve";
        else
            EXPECT_LT (largestDb, 0.1) << c.label;
    }
}

TEST (FreqResponse, AnInvertingWireIsFlaggedAsInverted)
{
    const auto r = measure ({ "Mode=Invert" });
    ASSERT_EQ (r.error, "");
    EXPECT_TRUE (r.polarityInverted);
    EXPECT_NEAR (r.measuredLatency, 0.0, 0.01);
}

TEST (FreqResponse, APeakingBiquadMatchesItsAnalyticResponseAndIsMinimumPhase)
{
    const auto r = measure ({ "Mode=Peak EQ" });
    ASSERT_EQ (r.error, "");

    // Expected values come from the biquad's complex response at each frequency, in dB for
    // magnitude and in degrees for its argument.
    const auto biquad = TrFixtureFilters::peaking (TrFixtureModes::peakHz, TrFixtureModes::peakGainDb, TrFixtureModes::peakQ, 48000.0);
    forBand (r, 30.0, 16000.0, [&] (double f, double db, double deg) {
        ASSERT_NEAR (db, 20.0 * std::log10 (std::abs (biquad.response (f, 48000.0))), 0.05) << f << " Hz";
        ASSERT_NEAR (deg, std::arg (biquad.response (f, 48000.0)) * 180.0 / M_PI, 0.5) << f << " Hz";
    });

    EXPECT_NEAR (r.measuredLatency, 0.0, 0.01) << "a minimum-phase filter starts at once";
    EXPECT_NEAR (r.gainAt1kDb, 6.0, 0.05);
    // A peaking EQ must read as minimum phase, close to the minimum-phase prediction but at least
    // 10 degrees away from flat phase.
    EXPECT_EQ (r.phaseCharacter, "minimum");
    EXPECT_LT (r.phaseDevMinPhaseDeg, 15.0);
    EXPECT_GE (r.phaseDevFlatDeg, 10.0);
}

TEST (FreqResponse, ALinearPhaseTwinIsLinearAndItsDelayIsFound)
{
    const auto r = measure ({ "Mode=Linear EQ" });
    ASSERT_EQ (r.error, "");

    EXPECT_EQ (r.phaseCharacter, "linear");
    EXPECT_LT (r.phaseDevFlatDeg, 10.0);
    // The linear-phase filter's latency is half of one less than its tap count, and the plugin
    // reports the same value.
    EXPECT_NEAR (r.measuredLatency, (TrFixtureModes::linearTaps - 1) / 2, 0.01);
    EXPECT_EQ (r.reportedLatency, (TrFixtureModes::linearTaps - 1) / 2);
    EXPECT_NEAR (r.gainAt1kDb, 6.0, 0.1);
}

TEST (FreqResponse, RepeatSweepsTellAModulatedPluginFromAStaticOne)
{
    TrFreqResponseAnalyzer::Params params;
    params.repeat = true;

    const auto wobble = measure ({ "Mode=Wobble" }, params);
    const auto eq = measure ({ "Mode=Peak EQ" }, params);
    ASSERT_EQ (wobble.error + eq.error, "");

    EXPECT_TRUE (wobble.timeVariant);
    // Two sweeps of the wobble differ by more than 0.25 dB, while two sweeps of the static EQ
    // agree within 0.01 dB.
    EXPECT_GT (wobble.repeatabilityDb, 0.25);
    EXPECT_FALSE (eq.timeVariant);
    EXPECT_LT (eq.repeatabilityDb, 0.01);

    // An echo's tail is still 15 dB below the sweep when the 1.5 s of capture after it end; the
    // second sweep waits for it to die instead of hearing it on top.
    const auto echo = measure ({ "Mode=Echo", "Feedback=0.75" }, params);
    ASSERT_EQ (echo.error, "");
    EXPECT_FALSE (echo.timeVariant);
    EXPECT_LT (echo.repeatabilityDb, 0.05);
}

TEST (FreqResponse, TwoPointsSpanTheRangeAndFailuresAreReported)
{
    TrFreqResponseAnalyzer::Params params;
    // With two points the curve holds only its two ends, 20 Hz and 23760 Hz.
    params.points = 2;
    params.sweepSeconds = 1.0;
    params.tailSeconds = 0.25;
    const auto two = measure ({}, params);
    ASSERT_EQ (two.error, "");
    EXPECT_EQ (two.freqHz, (std::vector<float> { 20.0f, 0.99f * 24000.0f }));

    EXPECT_EQ (measure ({ "Mode=NaN" }, params).error, TrErrorText::nonFinite);

    // The same bench runs first with no plugin, and then loaded, with a cancel callback that
    // always returns true.
    Bench bench;
    EXPECT_EQ (TrFreqResponseAnalyzer::run (bench.slot, params, nullptr, {}).error, TrErrorText::noPlugin);
    ASSERT_EQ (TrTest::loadFixture (bench.slot), "");
    EXPECT_EQ (TrFreqResponseAnalyzer::run (bench.slot, params, nullptr, [] { return true; }).error, TrErrorText::aborted);

    // A single point is refused, with an error that mentions points.
    params.points = 1;
    EXPECT_TRUE (TrFreqResponseAnalyzer::run (bench.slot, params, nullptr, {}).error.contains ("points"));
}

TEST (FreqResponse, DistortionDoesNotReadAsEq)
{
    // A memoryless clipper has no frequency response: the sweep's harmonics, which the
    // exponential sweep places ahead of the linear response, are gated out of the curve.
    // What remains is the aliasing of the harmonics above Nyquist, which this clipper really
    // makes: a few tenths of a dB. Ungated, the curve swung over 7 dB.
    TrFreqResponseAnalyzer::Params loud;
    loud.levelDb = 0.0;
    const auto r = measure ({ "Mode=Soft clip", "Drive=2" }, loud);
    ASSERT_EQ (r.error, "");

    // low and high start outside any real dB value, so the first point sets both of them.
    double low = 1e9, high = -1e9;
    forBand (r, 50.0, 1000.0, [&] (double, double db, double deg) {
        low = std::min (low, db);
        high = std::max (high, db);
        EXPECT_NEAR (deg, 0.0, 5.0);
    });
    // Across 50 Hz to 1 kHz the clipped curve may swing by less than 1 dB, and its phase must not
    // read as mixed.
    EXPECT_LT (high - low, 1.0);
    EXPECT_NE (r.phaseCharacter, "mixed");
}
