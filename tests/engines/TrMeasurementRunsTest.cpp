/*
 * Runs TrMeasurementRuns against two loaded fixture slots and checks the order, count and
 * cancellation of the results it gathers, then how publish moves pending results into the visible
 * stores. Each test sets the tab and chips of a TrViewState, calls the job that jobFor returns at
 * once on the test thread, and reads the pending TrResultStores it filled. The publish test uses
 * hand-made stores and needs no fixture.
 */
#include "TrFixtureSlot.h"
#include "engines/TrMeasurementRuns.h"

#include <gtest/gtest.h>

namespace
{
/** Both slots hold the fixture (a wire unless told otherwise). */
struct TwoFixtures
{
    TwoFixtures()
    {
        EXPECT_EQ (TrTest::loadFixture (slots.slot (0)), "");
        EXPECT_EQ (TrTest::loadFixture (slots.slot (1), { "Mode=Soft clip" }), "");
    }

    TrSlotManager slots;
};

// A cancel check that never asks to stop, so every run completes.
const TrCancel never = [] { return false; };

// Renders results as "A left, B side": slot 0 is A and any other slot is B, with a run's error in
// parentheses. A whole run order can then be compared as one string.
template <typename Result>
juce::String describe (const std::vector<Result>& results)
{
    juce::StringArray parts;
    for (const auto& r : results)
        parts.add (juce::String (r.slotIndex == 0 ? "A " : "B ") + r.channelName + (r.error.isEmpty() ? "" : " (" + r.error + ")"));
    return parts.joinIntoString (", ");
}
}

TEST (MeasurementRuns, EachSlotIsMeasuredPerChannelAThenB)
{
    TwoFixtures fixtures;
    TrViewState state;
    state.tab = TrTab::harmonics;
    state.chips.channel = TrChannelMode::stereo;
    TrResultStores pending;
    // jobFor only builds the job, and the trailing call runs it synchronously. Stereo gives two
    // runs per slot, and all of slot A's channels come before slot B's.
    TrMeasurementRuns::jobFor (state, fixtures.slots, pending, nullptr, never)();
    EXPECT_EQ (describe (pending.harmonics), "A left, A right, B left, B right");

    state.tab = TrTab::checks;
    state.chips.channel = TrChannelMode::side;
    TrMeasurementRuns::jobFor (state, fixtures.slots, pending, nullptr, never)();
    EXPECT_EQ (describe (pending.checks), "A side, B side");
}

TEST (MeasurementRuns, AMultiLevelCurveSweepsEachLevelAndOnlyTheFirstRepeats)
{
    TwoFixtures fixtures;
    TrViewState state;
    state.tab = TrTab::curve;
    state.chips.multiLevel = true;
    TrResultStores pending;
    TrMeasurementRuns::jobFor (state, fixtures.slots, pending, nullptr, never)();

    // Four levels per slot across two slots: index i belongs to slot i / 4 at level multiLevels[i
    // % 4]. So i = 4 is slot B's first level, and it carries a repeatability value again.
    ASSERT_EQ (pending.curves.size(), 8u);
    for (size_t i = 0; i < 8; ++i)
    {
        const auto& r = pending.curves[i];
        EXPECT_EQ (r.slotIndex, i < 4 ? 0 : 1) << i;
        EXPECT_EQ (r.levelDb, TrMeasurementRuns::multiLevels[i % 4]) << i;
        EXPECT_EQ (r.repeatabilityDb >= 0.0, i % 4 == 0) << i << ": only the first level of a slot is repeated";
    }
}

TEST (MeasurementRuns, ACancelledJobStopsBeforeTheNextRun)
{
    TwoFixtures fixtures;
    TrViewState state;
    state.tab = TrTab::harmonics;
    state.chips.channel = TrChannelMode::stereo;
    TrResultStores pending;
    int asked = 0;
    // The test answers "go on" until the first analyzer has started its work, then "stop".
    TrMeasurementRuns::jobFor (state, fixtures.slots, pending, nullptr, [&asked] { return ++asked > 2; })();
    // Stereo would give four runs. The third question stops the job inside the first run, so that
    // run is kept with the error "aborted" and no second run starts.
    ASSERT_EQ (pending.harmonics.size(), 1u);
    EXPECT_EQ (pending.harmonics[0].error, "aborted");
}

TEST (MeasurementRuns, SweepsAndImdReplaceOnlyTheirOwnKind)
{
    const auto sweep = [] (bool vsLevel, int slot) {
        TrThdSweepResult r;
        r.vsLevel = vsLevel;
        r.slotIndex = slot;
        return r;
    };
    const auto imd = [] (const char* standard, int slot) {
        TrImdResult r;
        r.standard = standard;
        r.slotIndex = slot;
        return r;
    };

    TrResultStores visible, pending;
    visible.thdSweeps = { sweep (false, 0), sweep (true, 0) };
    pending.thdSweeps = { sweep (false, 1) };
    // Only the entry with vsLevel false is replaced. The vs-level entry stays and moves to the
    // front, the new entry follows it, and pending is left empty.
    TrMeasurementRuns::publish (TrTab::harmonics, 1, pending, visible);
    ASSERT_EQ (visible.thdSweeps.size(), 2u);
    EXPECT_TRUE (visible.thdSweeps[0].vsLevel) << "THD vs level stays";
    EXPECT_EQ (visible.thdSweeps[1].slotIndex, 1) << "THD vs frequency replaced";
    EXPECT_TRUE (pending.thdSweeps.empty());

    visible.imd = { imd ("SMPTE", 0), imd ("CCIF", 0) };
    pending.imd = { imd ("CCIF", 1) };
    TrMeasurementRuns::publish (TrTab::harmonics, 4, pending, visible);
    ASSERT_EQ (visible.imd.size(), 2u);
    EXPECT_EQ (visible.imd[0].standard, "SMPTE");
    EXPECT_EQ (visible.imd[1].slotIndex, 1);

    visible.curves.resize (3);
    visible.curvesLive = true;
    pending.curves.resize (1);
    TrMeasurementRuns::publish (TrTab::curve, 0, pending, visible);
    EXPECT_EQ (visible.curves.size(), 1u);
    EXPECT_FALSE (visible.curvesLive) << "a precise result replaces live data";
}
