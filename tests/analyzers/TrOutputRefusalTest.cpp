/*
 * Checks that each analyzer refuses a muted and an overdriven fixture with a fixed error text, and
 * refuses a plugin prepared at 44.1 kHz when asked to measure at 48 kHz. A table pairs each
 * analyzer with a function that runs it on one slot and returns only its error text, plus the text
 * it gives for silence. The null test runs the slot under test as A, against a default fixture in
 * a second manager.
 */
#include "TrFixtureSlot.h"
#include "analyzers/TrChecksAnalyzer.h"
#include "analyzers/TrDynamicsAnalyzer.h"
#include "analyzers/TrFreqResponseAnalyzer.h"
#include "analyzers/TrHarmonicsAnalyzer.h"
#include "analyzers/TrNullAnalyzer.h"
#include "analyzers/TrPerfAnalyzer.h"
#include "results/TrErrorTexts.h"

#include <gtest/gtest.h>

// Output no measurement can be read from is refused by every analyzer with its error, never
// turned into figures: silence (a flat -180 dB curve, "brick-wall limiting", a null of +156 dB)
// or levels no converter could carry.

namespace
{
using Measure = std::function<juce::String (TrPluginSlot&)>;

// The wire is a default fixture in slot 1 of its own manager. If it fails to load, that load error
// is returned instead of a run result.
juce::String nullAgainstAWire (TrPluginSlot& slot)
{
    TrSlotManager other;
    auto& wire = other.slot (1);
    if (const auto error = TrTest::loadFixture (wire); error.isNotEmpty())
        return error;
    return TrNullAnalyzer::run (slot, wire, {}, nullptr, {}).error;
}

// The silence text differs by analyzer: harmonics and IMD name their -100 dB threshold, and the
// null test names slot A.
const struct
{
    const char* analyzer;
    Measure measure;
    juce::String silent;
} analyzers[] {
    { "harmonics", [] (auto& s) { return TrHarmonicsAnalyzer::run (s, {}, nullptr, {}).error; },
      "output fundamental below -100 dB re stimulus (silent or gated output?)" },
    { "IMD", [] (auto& s) { return TrHarmonicsAnalyzer::runImd (s, {}, nullptr, {}).error; },
      "output tones below -100 dB re stimulus (silent or gated output?)" },
    { "response", [] (auto& s) { return TrFreqResponseAnalyzer::run (s, {}, nullptr, {}).error; }, TrErrorText::silentOutput },
    { "dynamics", [] (auto& s) { return TrDynamicsAnalyzer::run (s, {}, nullptr, {}).error; }, TrErrorText::silentOutput },
    { "checks", [] (auto& s) { return TrChecksAnalyzer::run (s, {}, nullptr, {}).error; }, TrErrorText::silentOutput },
    { "null test", nullAgainstAWire, "A puts out silence (below -100 dB re the signal) - there is nothing to compare" },
};
}

TEST (OutputRefusal, EveryAnalyzerRefusesSilenceAndImplausibleLevels)
{
    for (const auto& a : analyzers)
    {
        // Each analyzer is run on a fresh slot for each mode, so one run cannot affect the next.
        for (const auto* mode : { "Mode=Mute", "Mode=Hot" })
        {
            TrSlotManager manager;
            auto& slot = manager.slot (0);
            ASSERT_EQ (TrTest::loadFixture (slot, { mode }), "");
            // Mute expects the analyzer's own silence text, while Hot expects the shared
            // implausible-level text.
            const auto expected = juce::String (mode) == "Mode=Mute" ? a.silent : TrErrorText::implausible;
            EXPECT_EQ (a.measure (slot), expected) << a.analyzer << ", " << mode;
        }
    }
}

TEST (OutputRefusal, ProcessingCostRefusesImplausibleLevels)
{
    TrSlotManager manager;
    auto& slot = manager.slot (0);
    ASSERT_EQ (TrTest::loadFixture (slot, { "Mode=Hot" }), "");

    TrPerfAnalyzer::Params params;
    params.seconds = 0.25;
    params.blockSizes = { 512 };
    EXPECT_EQ (TrPerfAnalyzer::run (slot, params, nullptr, {}).error, TrErrorText::implausible);
}

TEST (OutputRefusal, EveryAnalyzerRefusesARateItsPluginIsNotPreparedAt)
{
    // Prepared at 44.1 kHz, asked to measure at 48 kHz: settling and analysis would disagree.
    const auto expected = TrErrorText::preparedElsewhere (44100.0, 48000.0);
    // Pins the exact wording, which the table's error texts are compared against below.
    EXPECT_EQ (expected, "the plugin is prepared at 44100 Hz, not at the 48000 Hz to measure at");
    for (const auto& a : analyzers)
    {
        TrSlotManager manager;
        auto& slot = manager.slot (0);
        ASSERT_EQ (TrTest::loadFixture (slot), "");
        // The slot is prepared at 44.1 kHz after loading, while every analyzer here runs with its
        // default parameters.
        slot.prepare (44100.0, 512);
        // Only the null analyzer prefixes the text with the plugin's name and a colon.
        EXPECT_EQ (a.measure (slot), juce::String (a.analyzer) == "null test" ? "TESTRIG Fixture: " + expected : expected) << a.analyzer;
    }

    TrSlotManager manager;
    auto& slot = manager.slot (0);
    ASSERT_EQ (TrTest::loadFixture (slot), "");
    slot.prepare (44100.0, 512);
    // The THD sweep and the performance analyzer are not in the table, so they are checked here on
    // a slot prepared the same way.
    EXPECT_EQ (TrHarmonicsAnalyzer::runThdSweep (slot, {}, nullptr, {}).error, expected);
    EXPECT_EQ (TrPerfAnalyzer::run (slot, {}, nullptr, {}).error, expected);
}
