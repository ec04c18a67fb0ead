/*
 * These tests cover the readout and verdict rows. buildReadoutRows gives one row per visible,
 * loaded slot (or per channel pair) on the current tab, each with labelled chips whose values have
 * fixed formats, and it can carry flags and a status. buildVerdictRows judges the same results.
 * readoutTooltip matches labels exactly, and settingsSummary describes the stored results, using
 * the chips only when there are none.
 */
#include "view/TrReadoutRows.h"
#include "view/TrSettingsSummary.h"

#include <gtest/gtest.h>

namespace
{
// Both slots are marked loaded, because a slot that is not loaded shows no row.
TrViewState state (TrTab tab)
{
    TrViewState s;
    s.tab = tab;
    s.slots[0].loaded = s.slots[1].loaded = true;
    return s;
}

juce::String valueOf (const ReadoutRow& row, const juce::String& label, int nth = 0)
{
    for (const auto& chip : row.chips)
        if (chip.label == label && nth-- == 0)
            return chip.value;
    return "<none>";
}

// This returns null when the row has no chip with that label.
const ReadoutChip* chipOf (const ReadoutRow& row, const juce::String& label)
{
    for (const auto& chip : row.chips)
        if (chip.label == label)
            return &chip;
    return nullptr;
}

// The magnitude is flat and the phase is zero at three frequencies, so the L/R differences are
// zero until a test changes latency or phase.
TrCurveResult curve (int slot, const juce::String& channel, double level)
{
    TrCurveResult r;
    r.slotIndex = slot;
    r.channelName = channel;
    r.levelDb = level;
    r.sampleRate = 48000.0;
    r.freqHz = { 100, 1000, 10000 };
    r.magSmoothedDb = { 0, 0, 0 };
    r.phaseDeg = { 0, 0, 0 };
    return r;
}
}

TEST (ReadoutRows, CurveLatencyLevelsAndRepeat)
{
    auto s = state (TrTab::curve);
    const struct
    {
        double measured;
        juce::String shown;
        bool flagged;
    } cases[] { { 0.03, "0.0 smp", false }, { 4.2, "4.2 smp", true }, { -3.0, "-3.0 smp", false } };
    for (const auto& c : cases)
    {
        auto r = curve (0, "left", -12);
        r.measuredLatency = c.measured;
        s.stores.curves = { r };
        const auto rows = buildReadoutRows (s);
        ASSERT_EQ (rows.size(), 1u);
        const auto* chip = chipOf (rows[0], "MEASURED");
        ASSERT_NE (chip, nullptr);
        EXPECT_EQ (chip->value, c.shown);
        EXPECT_EQ (chip->flag == "mismatch", c.flagged) << c.measured;
    }

    // Four levels of A: one row, LEVELS 4, REPEAT from the first result measured twice.
    s.stores.curves.clear();
    // All four results share slot 0 and the left channel, so they fold into one row.
    for (const auto level : { -24.0, -12.0, -6.0, 0.0 })
        s.stores.curves.push_back (curve (0, "left", level));
    s.stores.curves[2].repeatabilityDb = 0.0123;
    s.stores.curves[3].repeatabilityDb = 0.5;
    const auto rows = buildReadoutRows (s);
    ASSERT_EQ (rows.size(), 1u);
    EXPECT_EQ (valueOf (rows[0], "LEVELS"), "4");
    EXPECT_EQ (valueOf (rows[0], "REPEAT"), "0.012 dB");
}

TEST (ReadoutRows, LeftRightPhaseCountsTheDelayBetweenTheChannels)
{
    auto s = state (TrTab::curve);
    auto left = curve (0, "left", -12);
    auto right = curve (0, "right", -12);
    // A left and a right result of the same slot share one row, which gets the L/R chips.
    s.stores.curves = { left, right };
    auto rows = buildReadoutRows (s);
    ASSERT_EQ (rows.size(), 1u);
    EXPECT_EQ (valueOf (rows[0], "L/R DPHASE"), "0.00 deg");
    EXPECT_EQ (valueOf (rows[0], "L/R DMAX"), "0.000 dB");

    // The right channel 2 samples later: removed separately, the curves agree, yet at 10 kHz the
    // channels are 360 * 10000 * 2 / 48000 = 150 degrees apart.
    s.stores.curves[0].measuredLatency = 10.0;
    s.stores.curves[1].measuredLatency = 12.0;
    rows = buildReadoutRows (s);
    const auto* phase = chipOf (rows[0], "L/R DPHASE");
    ASSERT_NE (phase, nullptr);
    EXPECT_EQ (phase->value, "150.0 deg");
    // A 150 degree gap is flagged "mono risk" with a warn status.
    EXPECT_EQ (phase->flag, "mono risk");
    EXPECT_EQ (phase->status, static_cast<int> (TrVerdict::Grade::warn));

    // Phases a whole turn apart are the same phase.
    s.stores.curves[1].measuredLatency = 10.0;
    s.stores.curves[1].phaseDeg = { 360, 720, -360 };
    EXPECT_EQ (valueOf (buildReadoutRows (s)[0], "L/R DPHASE"), "0.00 deg");
}

TEST (ReadoutRows, HarmonicsValuesAndTheirNotMeasuredForms)
{
    auto s = state (TrTab::harmonics);
    const struct
    {
        double percent;
        const char* shown;
    } percents[] { { 0.0004, "< 0.001 %" }, { 0.25, "0.250 %" }, { 2.5, "2.50 %" } };
    // The precision follows the size of the value: below 0.001 it reads "< 0.001 %", 0.25 gets
    // three decimals and 2.5 gets two.
    for (const auto& c : percents)
    {
        TrHarmonicsResult r;
        r.thdDb = -50.0;
        r.thdPercent = c.percent;
        s.stores.harmonics = { r };
        EXPECT_EQ (valueOf (buildReadoutRows (s)[0], "THD"), c.shown);
    }

    TrHarmonicsResult r; // nothing measured
    // When nothing was measured, THD reads "n/a", only one THD chip appears, and ALIAS and TP read
    // "-".
    r.thdDb = std::nan ("");
    s.stores.harmonics = { r };
    const auto row = buildReadoutRows (s)[0];
    EXPECT_EQ (valueOf (row, "THD"), "n/a");
    EXPECT_EQ (valueOf (row, "THD", 1), "<none>");
    EXPECT_EQ (valueOf (row, "ALIAS"), "-");
    EXPECT_EQ (valueOf (row, "TP"), "-");
}

TEST (ReadoutRows, SweepsShowTheirWorstFiniteValuesAndOnlyTheModesSweepsCount)
{
    auto s = state (TrTab::harmonics);
    // Mode 2 is THD vs level, so only sweeps with vsLevel set count here.
    s.chips.harmonicsMode = 2;
    TrThdSweepResult level;
    level.vsLevel = true;
    level.x = { -60, -30, 0 };
    level.thdDb = { -90, -70, -40 };
    // NaN points are skipped. Of -60 and -80 the worst is -60, taken at x -30.
    level.thdnDb = { std::nanf (""), -60, -80 };
    // A sweep with no finite alias values gets no WORST ALIAS chip at all.
    level.aliasDb = { std::nanf (""), std::nanf (""), std::nanf ("") };
    TrThdSweepResult frequency = level;
    frequency.vsLevel = false;
    frequency.thdDb = { 10, 10, 10 }; // would judge the slot badly
    s.stores.thdSweeps = { frequency, level };

    const auto rows = buildReadoutRows (s);
    ASSERT_EQ (rows.size(), 1u) << "the frequency sweep is not on this chart";
    // Worst means the highest value. Here that is -40 dB at the last level, 0 dBFS.
    EXPECT_EQ (valueOf (rows[0], "WORST THD"), "-40.0 dB @ 0 dBFS");
    EXPECT_EQ (valueOf (rows[0], "WORST THD+N"), "-60.0 dB @ -30 dBFS") << "nan ignored";
    EXPECT_EQ (valueOf (rows[0], "WORST ALIAS"), "<none>");
    EXPECT_EQ (valueOf (rows[0], "POINTS"), "3");

    const auto verdicts = buildVerdictRows (s);
    ASSERT_EQ (verdicts.size(), 1u);
    EXPECT_EQ (verdicts[0].verdict.text, TrVerdict::forThdSweep (level).text) << "judged by the sweep on the chart";
}

TEST (ReadoutRows, DynamicsAndPerfFormats)
{
    auto s = state (TrTab::dynamics);
    const struct
    {
        double ratio;
        const char *thresh, *shown, *knee;
    } ratios[] { { 1.03, "-", "1 : 1", "-" }, { 150, "-20.0 dB", "inf : 1", "0.0 dB" }, { 25, "-20.0 dB", "25 : 1", "0.0 dB" }, { 4, "-20.0 dB", "4.0 : 1", "0.0 dB" } };
    for (const auto& c : ratios)
    {
        TrDynamicsResult r;
        r.ratio = c.ratio;
        r.thresholdDb = -20.0;
        s.stores.dynamics = { r };
        const auto row = buildReadoutRows (s)[0];
        EXPECT_EQ (valueOf (row, "THRESH"), c.thresh) << c.ratio;
        EXPECT_EQ (valueOf (row, "RATIO"), c.shown) << c.ratio;
        EXPECT_EQ (valueOf (row, "KNEE"), c.knee) << c.ratio;
        // No attack was set on the result, so ATTACK reads "-".
        EXPECT_EQ (valueOf (row, "ATTACK"), "-");
    }

    s.tab = TrTab::perf;
    const struct
    {
        double budget;
        const char* shown;
    } budgets[] { { 9.96, "10.0 % @512" }, { 12.3, "12 % @512" } };
    for (const auto& c : budgets)
    {
        TrPerfResult r;
        r.percentRealtimeAt512 = c.budget;
        r.denormalRatio = 5.0;
        s.stores.perf = { r };
        const auto row = buildReadoutRows (s)[0];
        EXPECT_EQ (valueOf (row, "BUDGET"), c.shown);
        // A denormal ratio of 5 is flagged "bug". The chip must exist, because the pointer is
        // dereferenced without a check.
        EXPECT_EQ (chipOf (row, "DENORM")->flag, "bug");
    }
}

TEST (ReadoutRows, FailedHiddenAndComparisonRows)
{
    auto s = state (TrTab::nullAb);
    TrNullResult failed;
    failed.error = "NULL / AB needs plugins in both slot A and slot B";
    s.stores.nulls = { failed };
    const auto rows = buildReadoutRows (s);
    ASSERT_EQ (rows.size(), 1u);
    // A failed result gets one row with slot -1 and its error text, and no verdict.
    EXPECT_EQ (rows[0].slot, -1);
    EXPECT_EQ (rows[0].error, failed.error);
    EXPECT_TRUE (buildVerdictRows (s).empty());

    s.tab = TrTab::checks;
    TrChecksResult a, b;
    b.slotIndex = 1;
    b.error = "aborted";
    s.stores.checks = { a, b };
    EXPECT_EQ (buildReadoutRows (s).size(), 2u);
    auto verdicts = buildVerdictRows (s);
    ASSERT_EQ (verdicts.size(), 2u);
    // A check that failed still gets a verdict, which reads "Measurement failed".
    EXPECT_EQ (verdicts[1].verdict.text, "Measurement failed");

    // The visible and loaded flags each filter both the readout rows and the verdict rows.
    s.slots[1].visible = false;
    EXPECT_EQ (buildReadoutRows (s).size(), 1u) << "a hidden slot shows no row";
    EXPECT_EQ (buildVerdictRows (s).size(), 1u);
    s.slots[0].loaded = false;
    EXPECT_TRUE (buildReadoutRows (s).empty()) << "nor does an empty one";
}

TEST (ReadoutRows, LabelsHaveTooltipsAndOthersNone)
{
    // Every label here needs both a title and a body.
    for (const auto* label : { "VERDICT", "LUFS A", "LUFS B", "GAIN@1K", "L/R DPHASE", "WORST THD+N", "GAIN" })
    {
        const auto tip = readoutTooltip (label);
        EXPECT_TRUE (tip.title.isNotEmpty() && tip.body.isNotEmpty()) << label;
    }
    EXPECT_EQ (readoutTooltip ("LUFS B").title, "Loudness");
    EXPECT_TRUE (readoutTooltip ("").title.isEmpty());
    // A label that is only close, like "lat", doesn't match.
    EXPECT_TRUE (readoutTooltip ("lat").title.isEmpty()) << "exact labels only";
}

TEST (SettingsSummary, DescribesWhatWasMeasuredNotWhatTheChipsNowSay)
{
    // The rate shows one decimal only when it isn't whole kHz. The frequency switches to kHz from
    // 1000 Hz up.
    EXPECT_EQ (rateLabel (88200), "88.2 kHz");
    EXPECT_EQ (rateLabel (96000), "96 kHz");
    EXPECT_EQ (freqLabel (1000), "1 kHz");
    EXPECT_EQ (freqLabel (2500), "2.5 kHz");
    EXPECT_EQ (freqLabel (500), "500 Hz");

    auto s = state (TrTab::harmonics);
    s.chips.harmonicsFrequencyHz = 5000.0;
    s.chips.sampleRate = 44100.0;
    // With no stored results the summary comes from the chips: 5 kHz at 44.1 kHz, with defaults of
    // -6 dBFS and N 65536.
    EXPECT_EQ (settingsSummary (s), "44.1 kHz - left ch - sine 5 kHz @ -6 dBFS - N 65536") << "nothing stored: the chips";

    TrHarmonicsResult r;
    r.sampleRate = 96000.0;
    r.frequencyHz = 1000.0;
    r.levelDb = -12.0;
    r.fftSize = 32768;
    s.stores.harmonics = { r };
    s.chips.spectrumView = 2;
    s.held[static_cast<size_t> (TrTab::harmonics)].held = true;
    // Once a result is stored, its own rate, frequency, level and FFT size replace the chips.
    // spectrumView 2 and an active hold each add a part to the summary.
    EXPECT_EQ (settingsSummary (s), "96 kHz - left ch - sine 1 kHz @ -12 dBFS - N 32768 - mirror view (A up / B down) - vs held ref");

    auto right = r;
    right.channelName = "right";
    s.stores.harmonics.push_back (right);
    // Results on both left and right make the channel part read "stereo (L+R) ch".
    EXPECT_TRUE (settingsSummary (s).startsWith ("96 kHz - stereo (L+R) ch"));

    s.tab = TrTab::checks;
    // CHECKS has no stored results, so it falls back to the 44.1 kHz rate chip and its fixed test
    // description.
    EXPECT_EQ (settingsSummary (s), "44.1 kHz - left ch - bypass null / latency / DC / self-noise - deterministic noise + sine");
}
