/*
 * Tests TrVerdict::forCheckup, which takes optional harmonics, curve and checks results and
 * returns one verdict per part plus an overall one. Small builders make results that pass every
 * judgement, and each case copies one and changes a field or two. A table of cases asserts the
 * overall grade and sentence. Further tests pin the text of each part: a null pointer reads as not
 * measured, and polarity or unreported delay is named only when the sweep and the probe agree or
 * the probe is absent. DC found by either the tone or the checks is named by both lines.
 */
#include "verdicts/TrVerdict.h"

#include <gtest/gtest.h>

#include <cmath>
#include <tuple>

using TrVerdict::Grade;

namespace
{
// Builds a harmonics result far below every threshold: THD at -150 dB (1e-6 %), aliasing and noise
// lower still, DC at -200 dB, and a true peak of -6 dB so no clipping is flagged. The cases expect
// it to read as clean.
TrHarmonicsResult transparent()
{
    TrHarmonicsResult r;
    r.thdDb = -150.0;
    r.thdPercent = 1e-6;
    r.aliasPeakDb = -170.0;
    r.noiseFloorDb = -180.0;
    r.truePeakDb = -6.0;
    r.dcDb = -200.0;
    return r;
}

// Builds a three-point curve that is flat at 100 Hz and 10 kHz and sits at spanDb at 1 kHz, so the
// curve's span equals spanDb. The tests expect shaped (3.0f) to read as "3.0 dB of EQ-style
// coloring" and shaped (0.0f) as flat.
TrCurveResult shaped (float spanDb)
{
    TrCurveResult r;
    r.freqHz = { 100.0f, 1000.0f, 10000.0f };
    r.magSmoothedDb = { 0.0f, spanDb, 0.0f };
    return r;
}

// Builds a checks result with a bypass found, a -150 dB bypass null, and DC and self-noise at -200
// dBFS, which the cases expect to raise no problem.
TrChecksResult honest()
{
    TrChecksResult r;
    r.bypassFound = true;
    r.bypassNullDb = -150.0;
    r.dcSignalDbfs = r.dcIdleDbfs = r.selfNoiseDbfs = -200.0;
    return r;
}
}

TEST (Checkup, CombinesThePartsIntoOneGradeAndSentence)
{
    auto clipping = transparent();
    // A true peak 0.5 dB above full scale is expected to give warn while the overall sentence
    // stays the colouring one, not a problem sentence.
    clipping.truePeakDb = 0.5;

    auto aliasing = transparent();
    // A nonzero alias bin with a -40 dB spur 30 dB above its surroundings; the "artefacts" row
    // expects this alone to make the overall verdict bad.
    aliasing.aliasPeakBin = 31411;
    aliasing.aliasPeakDb = -40.0;
    aliasing.aliasProminenceDb = 30.0;

    auto dc = honest();
    // Only the idle DC is raised, so the rows expect "adds DC offset" named as the one problem.
    dc.dcIdleDbfs = -30.0;

    auto failedTone = transparent();
    failedTone.error = "plugin produced non-finite output (NaN/inf)";

    auto failedChecks = honest();
    failedChecks.error = "aborted";

    // Both the sweep and the probe report an inverted polarity here; the rows pair each with the
    // other's plain result to show that one alone is no finding.
    auto inverted = shaped (0.0f);
    inverted.polarityInverted = true;
    auto flipping = honest();
    flipping.polarityInverted = true;

    auto heavy = transparent();
    heavy.cpuNsPerSample = 1e9 / 48000.0 * 1.89; // 189 % of real time at 48 kHz

    auto justRealTime = transparent();
    // 1e9 / 48000 is about 20,833 ns per sample, so 0.99 of it is about 20,625 ns; the row expects
    // this still to count as running in real time.
    justRealTime.cpuNsPerSample = 1e9 / 48000.0 * 0.99;

    const auto flat = shaped (0.0f);
    const auto coloured = shaped (3.0f);
    const auto clean = transparent();
    const auto fine = honest();
    auto untouched = transparent();
    untouched.unchanged = true;
    auto unverified = honest();
    // With these two flags set, an otherwise clean checkup is expected to drop to ok with "its
    // delay could not be verified".
    unverified.latencyUnclear = true;
    unverified.timeVariant = true;
    auto denormals = honest();
    // Silence costing 126 times the normal CPU is expected to be bad and quoted as "126.0x"; the
    // 4.0 below is expected to pass.
    denormals.silenceCostRatio = 126.0;
    auto justBelowDenormals = honest();
    justBelowDenormals.silenceCostRatio = 4.0;

    // Each row gives the three optional parts, where nullptr means that part was not measured, and
    // the overall grade and sentence that forCheckup must return.
    const struct
    {
        const char* label;
        const TrHarmonicsResult* harmonics;
        const TrCurveResult* curve;
        const TrChecksResult* checks;
        Grade grade;
        juce::String text;
    } cases[] {
        { "nothing measured", nullptr, nullptr, nullptr, Grade::good, "Clean, honest and light - safe on anything" },
        { "all good", &clean, &flat, &fine, Grade::good, "Clean, honest and light - safe on anything" },
        { "bit for bit", &untouched, &flat, &fine, Grade::good, "Passes the audio through untouched - at these settings it does nothing" },
        { "bit for bit, but a problem", &untouched, &flat, &dc, Grade::warn, "One problem: adds DC offset" },
        { "shaping curve", &clean, &coloured, &fine, Grade::ok, "Colors the sound on purpose; honest plugin" },
        { "clipping only", &clipping, &flat, &fine, Grade::warn, "Colors the sound on purpose; honest plugin" },
        // A reservation of the checks alone is no coloring of the sound.
        { "untouched sound, delay not verified", &untouched, &flat, &unverified, Grade::ok, "No problems found, but its delay could not be verified" },
        { "clean sound, delay not verified", &clean, &flat, &unverified, Grade::ok, "No problems found, but its delay could not be verified" },
        { "shaping, delay not verified", &clean, &coloured, &unverified, Grade::ok,
          "Colors the sound on purpose; no problems found, but its delay could not be verified" },
        { "checks text wins over artefacts", &aliasing, &flat, &dc, Grade::bad, "One problem: adds DC offset" },
        { "artefacts", &aliasing, &flat, &fine, Grade::bad, "Adds audible artefacts - use with care" },
        { "a flip the sweep and the probe both saw", &clean, &inverted, &flipping, Grade::bad, "One problem: flips polarity" },
        { "a flip only the sweep saw is no finding", &clean, &inverted, &fine, Grade::good, "Clean, honest and light - safe on anything" },
        { "nor one only the probe saw", &clean, &flat, &flipping, Grade::good, "Clean, honest and light - safe on anything" },
        { "more than a core", &heavy, &flat, &fine, Grade::bad, "Cannot run in real time - it needs 189 % of one core" },
        { "99 % of a core still runs", &justRealTime, &flat, &fine, Grade::good, "Clean, honest and light - safe on anything" },
        { "cost explodes on silence", &clean, &flat, &denormals, Grade::bad, "CPU explodes when the audio stops (denormal bug) - 126.0x cost on silence" },
        { "4x on silence is no explosion", &clean, &flat, &justBelowDenormals, Grade::good, "Clean, honest and light - safe on anything" },
        { "failed checks", &clean, &flat, &failedChecks, Grade::warn, "Measurement failed" },
        { "failed tone with honest checks", &failedTone, &coloured, &fine, Grade::warn, "Measurement failed" },
        { "failed tone with a checks problem", &failedTone, &flat, &dc, Grade::warn, "Measurement failed" },
    };

    for (const auto& c : cases)
    {
        const auto checkup = TrVerdict::forCheckup (c.harmonics, c.curve, c.checks);
        EXPECT_EQ (checkup.overall.grade, c.grade) << c.label;
        EXPECT_EQ (checkup.overall.text, c.text) << c.label;
        // None of the rows fills the overall detail; only the parts carry details.
        EXPECT_TRUE (checkup.overall.detail.isEmpty()) << c.label;
    }

    // With nothing measured, each of the three part verdicts is expected to have grade none, the
    // text "not measured" and an empty detail.
    const auto none = TrVerdict::forCheckup (nullptr, nullptr, nullptr);
    for (const auto* part : { &none.harmonics, &none.curve, &none.checks })
    {
        EXPECT_EQ (part->grade, Grade::none);
        EXPECT_EQ (part->text, "not measured");
        EXPECT_TRUE (part->detail.isEmpty());
    }

    // When both the sweep and the probe saw the flip, the curve keeps its own polarity sentence
    // and the checks name the flip as their one problem.
    const auto flipped = TrVerdict::forCheckup (&clean, &inverted, &flipping);
    EXPECT_EQ (flipped.curve.text, "Flips the waveform upside-down - cancels the dry signal in parallel chains");
    EXPECT_EQ (flipped.checks.text, "One problem: flips polarity");
    EXPECT_EQ (TrVerdict::forCheckup (&clean, &inverted, nullptr).curve.grade, Grade::bad) << "with nothing to disagree, the sweep's answer stands";

    // Each part keeps its own sentence even when the overall text comes from the checks' DC
    // finding.
    const auto parts = TrVerdict::forCheckup (&clean, &coloured, &dc);
    EXPECT_EQ (parts.harmonics.text, "Transparent: adds practically no distortion");
    EXPECT_EQ (parts.curve.text, "Shapes the tone: 3.0 dB of EQ-style coloring");
    EXPECT_EQ (parts.checks.text, "One problem: adds DC offset");
}

TEST (Checkup, TheSweepAndTheProbeAccuseOfAWrongDelayOnlyTogether)
{
    // The plugin reports 0; each measurement either finds it 64 samples late or on time.
    const auto curve = [] (double measured) {
        auto r = shaped (0.0f);
        // Setting the measured latency, earliest and latest arrival to one value gives each result
        // a single clear arrival at that sample.
        r.measuredLatency = r.arrivalEarliest = r.arrivalLatest = measured;
        return r;
    };
    const auto checks = [] (double measured) {
        auto r = honest();
        r.measuredLatency = r.arrivalEarliest = r.arrivalLatest = measured;
        return r;
    };
    const auto clean = transparent();
    const auto lateCurve = curve (64.0), onTimeCurve = curve (0.0);
    const auto lateChecks = checks (64.0), onTimeChecks = checks (0.0);
    const auto wrongDelay = juce::String ("Its delay goes unreported");

    const auto both = TrVerdict::forCheckup (&clean, &lateCurve, &lateChecks);
    EXPECT_EQ (both.curve.text, wrongDelay);
    EXPECT_EQ (both.checks.text, "No problems found, but its delay goes unreported");

    // Each tuple is one disagreeing pair: one measurement finds the plugin 64 samples late while
    // the other finds it on time.
    for (const auto& [label, c, k] : { std::tuple { "only the sweep", &lateCurve, &onTimeChecks }, std::tuple { "only the probe", &onTimeCurve, &lateChecks } })
    {
        const auto disputed = TrVerdict::forCheckup (&clean, c, k);
        EXPECT_NE (disputed.curve.text, wrongDelay) << label;
        EXPECT_EQ (disputed.checks.text, "No problems found, but its delay could not be verified") << label;
        EXPECT_EQ (disputed.checks.detail, "the sweep and the noise probe find different delays") << label;
    }

    EXPECT_EQ (TrVerdict::forCheckup (&clean, &lateCurve, nullptr).curve.text, wrongDelay) << "with nothing to disagree, the sweep's answer stands";
}

TEST (Checkup, DcFoundAtEitherLevelIsNamedByBothParts)
{
    // The tone plays at -6 dBFS, the checks at -12: an offset that comes with the level shows in
    // one of them, and both lines name it.
    const auto flat = shaped (0.0f);
    auto withDc = transparent();
    withDc.fundamentalDbfs = -6.0;
    withDc.dcDb = -40.0; // -46 dBFS
    auto checksDc = honest();
    // DC at -50 dBFS under signal in the checks only; the harmonics detail is expected to quote
    // this figure as "-50.0 dB".
    checksDc.dcSignalDbfs = -50.0;
    const auto clean = transparent();
    const auto fine = honest();

    const struct
    {
        const char* label;
        const TrHarmonicsResult* harmonics;
        const TrChecksResult* checks;
        const char* harmonicsFigure;
    } cases[] {
        { "found by the tone", &withDc, &fine, "adds DC offset (-40.0 dB)" },
        { "found by the checks", &clean, &checksDc, "adds DC offset (-50.0 dB)" },
    };

    for (const auto& c : cases)
    {
        // The harmonics detail must contain the figure from whichever part found the DC: -40.0 dB
        // relative to the tone when the tone found it, and -50.0 dB when the checks did.
        const auto checkup = TrVerdict::forCheckup (c.harmonics, &flat, c.checks);
        EXPECT_TRUE (checkup.harmonics.detail.contains (c.harmonicsFigure)) << c.label << ": " << checkup.harmonics.detail;
        EXPECT_EQ (checkup.checks.text, "One problem: adds DC offset") << c.label;
        EXPECT_EQ (checkup.overall.text, "One problem: adds DC offset") << c.label;
    }

    // With no DC in either part, the harmonics detail must not mention DC at all.
    const auto neither = TrVerdict::forCheckup (&clean, &flat, &fine);
    EXPECT_FALSE (neither.harmonics.detail.contains ("DC")) << neither.harmonics.detail;
}
