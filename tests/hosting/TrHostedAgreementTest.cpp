/*
 * Loads each installed third-party plugin twice: in a slot manager that hosts it in a separate
 * process, and in one that hosts it in this process. It runs the frequency-response, harmonics and
 * checks analyzers on both. The test requires equal errors, equal yes/no findings, and numbers
 * within a tolerance chosen per measure.
 */
#include "analyzers/TrChecksAnalyzer.h"
#include "analyzers/TrFreqResponseAnalyzer.h"
#include "analyzers/TrHarmonicsAnalyzer.h"
#include "hosting/TrRemotePlugin.h"
#include "hosting/TrSlotManager.h"

#include <gtest/gtest.h>

#include <cmath>

// Plugins nobody here wrote, measured hosted apart and in this process: hosting apart must change
// none of what the window reports, nor any accusation it makes.

namespace
{
// A cancel predicate that never stops an analysis.
const auto never = [] { return false; };

double largestDifference (const std::vector<float>& a, const std::vector<float>& b)
{
    // A length mismatch returns infinity, so the caller's EXPECT_LT fails instead of comparing
    // curves of unequal length.
    if (a.size() != b.size())
        return INFINITY;
    double largest = 0.0;
    for (size_t i = 0; i < a.size(); ++i)
        largest = std::max (largest, static_cast<double> (std::abs (a[i] - b[i])));
    return largest;
}

/** Equal when both are the same non-number, else within the tolerance. */
void expectSame (double apart, double here, double tolerance, const char* what)
{
    // EXPECT_NEAR fails whenever a side is NaN. A non-finite in-process value is therefore
    // compared only by whether both values are NaN.
    if (std::isnan (here) || std::isinf (here))
        EXPECT_EQ (std::isnan (apart), std::isnan (here)) << what;
    else
        EXPECT_NEAR (apart, here, tolerance) << what;
}
}

TEST (HostedAgreement, ThirdPartyPluginsMeasureAlikeApartAndInThisProcess)
{
    const char* plugins[] {
        "/usr/lib/vst3/ZamEQ2.vst3",    "/usr/lib/vst3/ZamTube.vst3", "/usr/lib/vst3/ZaMaximX2.vst3",
        "/usr/lib/lv2/fil4.lv2",        "/usr/lib/lv2/dpl.lv2",
    };
    for (const auto* path : plugins)
    {
        SCOPED_TRACE (path);
        ASSERT_TRUE (juce::File (path).exists()) << "zam-plugins and x42-plugins are installed by the test scripts";
        // The constructor flag picks hosting apart (true) or in this process (false). The
        // dynamic_cast check below confirms that the apart slot holds a remote plugin.
        TrSlotManager apartManager (true), hereManager (false);
        auto& apart = apartManager.slot (0);
        auto& here = hereManager.slot (0);
        juce::String error;
        ASSERT_TRUE (apart.loadFromFile (juce::File (path), error)) << error;
        ASSERT_TRUE (here.loadFromFile (juce::File (path), error)) << error;
        ASSERT_NE (dynamic_cast<TrRemotePlugin*> (apart.instance.get()), nullptr);

        const auto curveApart = TrFreqResponseAnalyzer::run (apart, {}, nullptr, never);
        const auto curveHere = TrFreqResponseAnalyzer::run (here, {}, nullptr, never);
        // Errors are asserted equal before any number, so a measurement that fails must fail the
        // same way in both hosts.
        ASSERT_EQ (curveApart.error, curveHere.error);
        expectSame (curveApart.gainAt1kDb, curveHere.gainAt1kDb, 0.01, "gain at 1 kHz");
        expectSame (curveApart.measuredLatency, curveHere.measuredLatency, 0.01, "the sweep's latency");
        EXPECT_LT (largestDifference (curveApart.magSmoothedDb, curveHere.magSmoothedDb), 0.05);

        const auto toneApart = TrHarmonicsAnalyzer::run (apart, {}, nullptr, never);
        const auto toneHere = TrHarmonicsAnalyzer::run (here, {}, nullptr, never);
        ASSERT_EQ (toneApart.error, toneHere.error);
        expectSame (toneApart.fundamentalDbfs, toneHere.fundamentalDbfs, 0.01, "fundamental");
        // THD, aliasing, bypass null and DC levels get 0.5 to 1 dB of slack. Gains and latencies
        // get 0.01.
        expectSame (toneApart.thdDb, toneHere.thdDb, 0.5, "THD");
        expectSame (toneApart.aliasPeakDb, toneHere.aliasPeakDb, 1.0, "aliasing");

        const auto checksApart = TrChecksAnalyzer::run (apart, {}, nullptr, never);
        const auto checksHere = TrChecksAnalyzer::run (here, {}, nullptr, never);
        ASSERT_EQ (checksApart.error, checksHere.error);
        EXPECT_EQ (checksApart.reportedLatency, checksHere.reportedLatency);
        EXPECT_EQ (checksApart.reportedLatencyAfter, checksHere.reportedLatencyAfter);
        expectSame (checksApart.measuredLatency, checksHere.measuredLatency, 0.01, "the probe's latency");
        EXPECT_EQ (checksApart.latencyUnclear, checksHere.latencyUnclear);
        EXPECT_EQ (checksApart.polarityInverted, checksHere.polarityInverted);
        EXPECT_EQ (checksApart.bypassFound, checksHere.bypassFound);
        expectSame (checksApart.bypassNullDb, checksHere.bypassNullDb, 0.5, "bypass null");
        expectSame (checksApart.dcSignalDbfs, checksHere.dcSignalDbfs, 1.0, "DC with signal");
        EXPECT_EQ (checksApart.ringsOn, checksHere.ringsOn);
    }
}
