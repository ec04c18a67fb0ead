/*
 * Exercises the window's live mode on a Bench with two loaded plugin slots. Each test drives the
 * window through clicks, tab selections and parameter changes, then reads the view's stores, the
 * live engine and the chart. Live results arrive asynchronously, so checks pump the message loop
 * with a deadline before reading. Two helpers pull the figures under test out of the view: a
 * slot's gain at 1 kHz from the curve store, and the joined verdict texts.
 */
#include "TrFixtureSlot.h"
#include "TrScreens.h"
#include "TrWindowHarness.h"
#include "view/TrReadoutRows.h"

#include <gtest/gtest.h>

namespace
{
using TrTest::Bench;
using TrTest::pumpMessages;
using TrTest::pumpUntil;

// Returns the gain at 1 kHz, in dB, of the first curve whose slotIndex matches. When no curve has
// that slot it returns -999, which lies far from any expected gain, so a NEAR check fails visibly
// instead of passing near 0.
double liveGainAt1k (TrTest::Window& w, int slot)
{
    for (const auto& r : w.main().view.stores.curves)
        if (r.slotIndex == slot)
            return r.gainAt1kDb;
    return -999.0;
}

// Joins every verdict row's text with " | ". A startsWith check then tests the first row, and a
// failure message shows all of them.
juce::String verdictTexts (TrTest::Window& w)
{
    juce::StringArray texts;
    for (const auto& v : buildVerdictRows (w.main().view))
        texts.add (v.verdict.text);
    return texts.joinIntoString (" | ");
}
}

TEST (LiveWindow, LoadingOnAnEmptyTabGoesLiveAndTheChartFollowsTheKnobs)
{
    Bench w;
    ASSERT_TRUE (w.main().isLive()) << "CURVE was empty when the plugins came";
    // Live curves come in asynchronously; a size of 2 means both slots have produced one.
    ASSERT_TRUE (pumpUntil (2000, [&] { return w.main().view.stores.curves.size() == 2; }));
    EXPECT_TRUE (w.main().view.stores.curvesLive);
    EXPECT_TRUE (w.main().chartView.isVisible());
    EXPECT_NEAR (liveGainAt1k (w, 1), 0.0, 0.1) << "the wire in B";

    // A knob turned in B: the chart has it within half a second.
    TrTest::setParameters (w.slot (1), { "Mode=Gain", "Gain=6" });
    // The 500 ms deadline is the latency this test allows live mode. The streamed value shows the
    // last reading when the check fails.
    EXPECT_TRUE (pumpUntil (500, [&] { return std::abs (liveGainAt1k (w, 1) - 6.0) < 0.1; })) << liveGainAt1k (w, 1);
    TrTest::keepForReview (w.snapshot(), "live-curve");

    // MEASURE leaves live mode, and the precise result stays on screen.
    w.measure();
    EXPECT_FALSE (w.main().isLive());
    ASSERT_TRUE (w.finished());
    // Pumping 300 ms first gives any unwanted live restart time to happen before the checks below.
    pumpMessages (300);
    EXPECT_FALSE (w.main().view.stores.curvesLive);
    EXPECT_FALSE (w.main().isLive()) << "a tab with results does not go live by itself";
    EXPECT_FALSE (w.main().liveEngine.isStreaming());

    // LIVE by hand, and off again. The plugins are already prepared for it: not prepared again.
    const auto generation = w.slot (0).generation;
    // The same button toggles: this click turns live on, the one below turns it off.
    w.click (w.main().getLayout().live.getCentre());
    EXPECT_TRUE (w.main().isLive());
    EXPECT_EQ (w.slot (0).generation, generation);
    EXPECT_TRUE (pumpUntil (1000, [&] { return w.main().view.stores.curvesLive && w.main().view.stores.curves.size() == 2; }));
    w.click (w.main().getLayout().live.getCentre());
    EXPECT_FALSE (w.main().isLive());
    // Turning live off empties the live engine's curve results within 100 ms.
    EXPECT_TRUE (pumpUntil (100, [&] { return w.main().liveEngine.curveResults().empty(); }));
}

TEST (LiveWindow, ScopeIsAlwaysLiveAndTheOfflineTabsNeverAre)
{
    Bench w;
    w.measure(); // CURVE gets a precise result, which leaves live mode
    ASSERT_TRUE (w.finished());
    ASSERT_FALSE (w.main().isLive());

    // PERF stays offline both on its own and when LIVE is clicked.
    w.select (TrTab::perf);
    EXPECT_FALSE (w.main().isLive()) << "PERF is offline only";
    w.click (w.main().getLayout().live.getCentre());
    EXPECT_FALSE (w.main().isLive());

    w.select (TrTab::scope);
    EXPECT_TRUE (w.main().isLive());
    // Scope entries are per slot. Index 1 is slot B, the wire, so its output must match its input
    // sample by sample within 1e-5.
    ASSERT_TRUE (pumpUntil (2000, [&] { return w.main().view.stores.scope.size() == 2; }));
    const auto& wire = w.main().view.stores.scope[1];
    ASSERT_FALSE (wire.outputWave.empty());
    for (size_t i = 0; i < wire.outputWave.size(); ++i)
        ASSERT_NEAR (wire.outputWave[i], wire.inputWave[i], 1e-5);
    w.click (w.main().getLayout().live.getCentre());
    EXPECT_TRUE (w.main().isLive()) << "LIVE does nothing on SCOPE";
    TrTest::keepForReview (w.snapshot(), "live-scope");

    // The live null of two identical plugins.
    TrTest::setParameters (w.slot (0), { "Mode=Wire" });
    w.select (TrTab::nullAb);
    EXPECT_TRUE (w.main().isLive()) << "live follows the tab";
    EXPECT_TRUE (pumpUntil (3000, [&] { return verdictTexts (w).startsWith ("Identical"); })) << verdictTexts (w);
    EXPECT_TRUE (w.main().view.stores.nullsLive);
}

TEST (LiveWindow, LiveWaitsForAMeasurementAndLeavesTheAttackReleaseView)
{
    Bench w;
    w.measure();
    ASSERT_TRUE (w.finished());
    w.select (TrTab::dynamics);
    ASSERT_TRUE (w.main().isLive()) << "DYNAMICS was empty";

    // The attack/release view has no live preview.
    w.click (w.chip (2)); // VIEW
    EXPECT_EQ (w.main().view.chips.dynamicsView, 1) << w.chips();
    EXPECT_FALSE (w.main().isLive());

    // LIVE while a measurement runs is refused with a word, not taken.
    TrTest::setParameters (w.slot (1), { "Mode=Per call" });
    w.select (TrTab::perf);
    w.measure();
    ASSERT_TRUE (w.main().engine.isBusy());
    w.main().setLiveMode (true);
    EXPECT_EQ (w.panelTitle(), "LIVE");
    EXPECT_FALSE (w.main().isLive());
    EXPECT_FALSE (w.main().liveEngine.isStreaming());
    w.closePanels();
    w.measure(); // cancels
    ASSERT_TRUE (w.finished());
}

TEST (LiveWindow, ThirdPartyAnX42EqualizerIsFollowedLiveOnCurveScopeAndNull)
{
    // The LV2 bundle is expected at this system path; the test stops at once without it.
    const juce::File fil4 ("/usr/lib/lv2/fil4.lv2");
    ASSERT_TRUE (fil4.isDirectory()) << "x42-plugins is installed by the test scripts";

    TrTest::Window w (TrTest::Window::fresh, TrTest::welcomed);
    // Loaded on PERF, which never goes live: the LV2 host's safety probe forks, which is best done
    // while no other thread allocates (under the sanitizers the child can stall otherwise).
    w.click (w.main().getLayout().railEntry (static_cast<int> (TrTab::perf)).getCentre());
    // The same bundle is dropped on both cards, so A and B start as two identical instances.
    for (int slot = 0; slot < 2; ++slot)
    {
        w.card (slot).filesDropped ({ fil4.getFullPathName() }, 5, 5);
        ASSERT_TRUE (w.slot (slot).isLoaded()) << w.panelTitle();
    }
    ASSERT_FALSE (w.main().isLive());

    w.click (w.main().getLayout().railEntry (static_cast<int> (TrTab::curve)).getCentre());
    ASSERT_TRUE (w.main().isLive());
    ASSERT_TRUE (pumpUntil (2000, [&] { return w.main().view.stores.curves.size() == 2; }));
    // A fresh instance reads about 0 dB at 1 kHz.
    EXPECT_NEAR (liveGainAt1k (w, 0), 0.0, 0.1);

    // Looks the parameter up by its exact name; if several match, the last one is kept.
    juce::AudioProcessorParameter* gain = nullptr;
    for (auto* p : w.slot (0).instance->getParameters())
        if (p->getName (64) == "Gain")
            gain = p;
    ASSERT_NE (gain, nullptr);
    gain->setValueNotifyingHost (0.75f);
    // The expected gain is the plugin's own text for the normalised value 0.75, parsed as a
    // number. This keeps the test independent of the parameter's range.
    const auto expected = gain->getText (0.75f, 32).getDoubleValue();
    // Requiring more than 3 dB keeps the change well clear of the 0.3 dB tolerance used below.
    ASSERT_GT (std::abs (expected), 3.0) << gain->getText (0.75f, 32);
    EXPECT_TRUE (pumpUntil (500, [&] { return std::abs (liveGainAt1k (w, 0) - expected) < 0.3; }))
        << "the master gain of " << expected << " dB reads " << liveGainAt1k (w, 0);
    // B is a separate instance, so changing A's parameter leaves B at 0 dB.
    EXPECT_NEAR (liveGainAt1k (w, 1), 0.0, 0.1) << "B untouched";
    TrTest::keepForReview (w.snapshot(), "live-x42-curve");

    w.click (w.main().getLayout().railEntry (static_cast<int> (TrTab::scope)).getCentre());
    ASSERT_TRUE (pumpUntil (2000, [&] { return w.main().view.stores.scope.size() == 2; }));
    const auto& a = w.main().view.stores.scope[0];
    // On SCOPE, slot A's output peak minus its input peak must give the same gain the curve
    // showed.
    EXPECT_NEAR (a.outputPeakDb - a.inputPeakDb, expected, 0.3) << "the waveform, gain and all";

    // Setting the gain back to 0.5 must bring A level with B, since the null verdict has to read
    // Identical.
    gain->setValueNotifyingHost (0.5f);
    w.click (w.main().getLayout().railEntry (static_cast<int> (TrTab::nullAb)).getCentre());
    EXPECT_TRUE (pumpUntil (4000, [&] { return verdictTexts (w).startsWith ("Identical"); })) << verdictTexts (w);
}
