/*
 * Tests rebuildChart, which turns a TrViewState into a TrChart::Model of traces, markers and axes.
 * The state holds the tab, loaded and visible slots, chip settings, result stores and held
 * references. It also tests logBucketMax, which reduces a spectrum to one loudest point per
 * log-frequency bucket. Helpers build a state with both slots loaded, synthetic tone spectra and
 * three-point responses. Each test sets the tab and chips, fills the matching store and checks
 * trace order, names, colours, band partners, markers and axis ranges. Ranges given in the
 * comments are worked through the builder's rules with the test's numbers.
 */
#include "chart/TrChartBuilder.h"
#include "look/UxPanelTheme.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Every other field keeps its default, so a test changes only the chips and stores it is about.
TrViewState stateWithBothSlots (TrTab tab)
{
    TrViewState s;
    s.tab = tab;
    s.slots[0].loaded = s.slots[1].loaded = true;
    return s;
}

// A synthetic tone spectrum, flat at the noise floor with a 0 dB fundamental at bin 43 (43 × 48000
// / 2048 ≈ 1008 Hz). Harmonics 2 to 5 sit at -40 - 10 n dB, so H2 is -60 and H5 is -90. Slot 0 is
// named Alpha and slot 1 Beta.
TrHarmonicsResult tone (int slot, double noiseFloorDb, const juce::String& channel = "left")
{
    TrHarmonicsResult r;
    r.slotIndex = slot;
    r.pluginName = slot == 0 ? "Alpha" : "Beta";
    r.fftSize = 2048;
    r.sampleRate = 48000.0;
    r.binHz = r.sampleRate / r.fftSize;
    r.bin = 43; // about 1 kHz
    r.noiseFloorDb = noiseFloorDb;
    r.channelName = channel;
    // fftSize / 2 + 1 = 1025 bins, from DC to Nyquist.
    r.spectrumDb.assign (static_cast<size_t> (r.fftSize / 2 + 1), static_cast<float> (noiseFloorDb));
    r.spectrumDb[static_cast<size_t> (r.bin)] = 0.0f;
    for (int n = 2; n <= 5; ++n)
        r.spectrumDb[static_cast<size_t> (n * r.bin)] = static_cast<float> (-40 - 10 * n);
    return r;
}

// Three points at 100 Hz, 1 kHz and 10 kHz with zero phase; the magnitude defaults to flat 0 dB.
TrCurveResult response (int slot, const juce::String& channel, double levelDb, std::vector<float> mag = { 0, 0, 0 })
{
    TrCurveResult r;
    r.slotIndex = slot;
    r.channelName = channel;
    r.levelDb = levelDb;
    r.freqHz = { 100, 1000, 10000 };
    r.magSmoothedDb = std::move (mag);
    r.phaseDeg = { 0, 0, 0 };
    return r;
}

// Returns nullptr when no trace has the name, so a test can assert that a trace is absent.
const TrChart::Trace* named (const TrChart::Model& m, const juce::String& name)
{
    for (const auto& t : m.traces)
        if (t.name == name)
            return &t;
    return nullptr;
}
}

TEST (ChartBuilder, TheLogBucketReductionKeepsTheLoudestBinAndTheNyquistBinInTheLastBucket)
{
    // 1025 bins at 48 kHz: the last bin is 24 kHz itself, which maps to bucket 2048.
    std::vector<float> spectrum (1025, -120.0f);
    // The loudest value in the whole spectrum sits in the Nyquist bin, so the last point must
    // carry it at exactly 24 kHz.
    spectrum[1024] = -10.0f;
    spectrum[500] = -20.0f;
    spectrum[501] = -30.0f;
    // Bin width 48000 / 2048 = 23.4375 Hz, so bin 1024 is 24000 Hz.
    const auto points = logBucketMax (spectrum, 48000.0 / 2048.0, 48000.0);

    ASSERT_FALSE (points.empty());
    EXPECT_LE (points.size(), 2048u);
    EXPECT_DOUBLE_EQ (points.back().x, 24000.0);
    EXPECT_DOUBLE_EQ (points.back().y, -10.0);
    // Bins below 20 Hz, such as DC, produce no point on the log axis.
    EXPECT_GE (points.front().x, 20.0);
    for (size_t i = 1; i < points.size(); ++i)
        ASSERT_GT (points[i].x, points[i - 1].x) << "one point per bucket, rising";

    // A single bin gives an empty result rather than a one-point curve.
    EXPECT_TRUE (logBucketMax ({ -10.0f }, 23.4, 48000.0).empty()) << "fewer than two values";
}

TEST (ChartBuilder, TwoSpectraAreBandedCleanestOnTopThreeAreNot)
{
    auto s = stateWithBothSlots (TrTab::harmonics);
    // A has the lower floor (-130 against -100), so A is the cleaner spectrum.
    s.stores.harmonics = { tone (0, -130), tone (1, -100) };
    auto m = rebuildChart (s);

    ASSERT_EQ (m.traces.size(), 2u);
    // Draw order puts the noisier spectrum first, so the cleaner one is painted over it.
    EXPECT_EQ (m.traces[0].name, "B  Beta") << "the noisier spectrum lies underneath";
    EXPECT_EQ (m.traces[1].name, "A  Alpha");
    // The first trace points at the second, so the band is filled between the two spectra.
    EXPECT_EQ (m.traces[0].bandPartner, 1);
    EXPECT_FALSE (m.traces[0].fill || m.traces[1].fill) << "filled only when one spectrum is drawn";
    EXPECT_EQ (m.traces[1].colour, UxPanelTheme::Colours::gold);
    EXPECT_EQ (m.yAxis.min, -160.0);
    EXPECT_EQ (m.yAxis.max, 6.0);

    // Harmonic captions H2..H10 (all above -140 dB here) only on the first drawn spectrum.
    int labelled = 0;
    // The fundamental at bin 43 puts H2 to H10 at bins 86 to 430, all inside the 1025 bins. Nine
    // labels therefore means only one spectrum was captioned; two would give 18.
    for (const auto& marker : m.markers)
        if (marker.label.isNotEmpty())
        {
            ++labelled;
            EXPECT_EQ (marker.colour, UxPanelTheme::Colours::steel) << marker.label;
        }
    EXPECT_EQ (labelled, 9);

    // Adding a third spectrum (A's right channel) means no trace has a band partner.
    s.stores.harmonics.push_back (tone (0, -110, "right"));
    m = rebuildChart (s);
    ASSERT_EQ (m.traces.size(), 3u);
    for (const auto& t : m.traces)
        EXPECT_EQ (t.bandPartner, -1);

    // With a single spectrum, that spectrum is filled.
    s.stores.harmonics = { tone (0, -130) };
    EXPECT_TRUE (rebuildChart (s).traces[0].fill);
}

TEST (ChartBuilder, TheMirrorViewPutsAUpAndBDownOnlyWhenTwoSlotsAreDrawn)
{
    auto s = stateWithBothSlots (TrTab::harmonics);
    // Chip value 2 selects the mirror view.
    s.chips.spectrumView = 2;
    // B is stored first to show that the slot, not the store order, decides the side.
    s.stores.harmonics = { tone (1, -100), tone (0, -130) };
    const auto m = rebuildChart (s);

    // Two 160 dB spans stacked: A from 0 down to -160, B mirrored from -160 down to -320.
    EXPECT_EQ (m.yAxis.min, -320.0);
    EXPECT_EQ (m.yAxis.max, 0.0);
    const auto midline = std::find_if (m.yAxis.ticks.begin(), m.yAxis.ticks.end(), [] (const auto& t) { return t.first == -160.0; });
    ASSERT_NE (midline, m.yAxis.ticks.end());
    // The leading = marks the midline tick, the same convention the renderer test uses for
    // emphasised lines.
    EXPECT_EQ (midline->second, "=-160");
    EXPECT_EQ (m.yAxis.ticks.front().second, "0");
    // The bottom tick at -320 is labelled as the mirrored value 0.
    EXPECT_EQ (m.yAxis.ticks.back().second, "0") << "below the midline the mirrored value";
    EXPECT_EQ (m.yAxis.ticks.size(), 9u);

    for (const auto& marker : m.markers)
    {
        // Gold marks A's markers, and every other marker here belongs to B.
        if (marker.colour == UxPanelTheme::Colours::gold)
            EXPECT_GT (marker.y, -160.0) << "A up";
        else
            EXPECT_LT (marker.y, -160.0) << "B down";
    }

    // Both channels of A alone are no comparison: the spectrum view instead.
    s.stores.harmonics = { tone (0, -120, "left"), tone (0, -125, "right") };
    // Both spectra come from slot 0, so the normal -160 range is used and the names carry the
    // channel letter.
    const auto one = rebuildChart (s);
    EXPECT_EQ (one.yAxis.min, -160.0);
    EXPECT_EQ (one.traces[0].name, "A L  Alpha");
}

TEST (ChartBuilder, SpursOnlyRangeFollowsThePlottedLevels)
{
    auto s = stateWithBothSlots (TrTab::harmonics);
    // Chip value 1 selects the spurs-only view.
    s.chips.spectrumView = 1;
    auto m = rebuildChart (s);
    EXPECT_EQ (m.yAxis.min, -200.0) << "nothing plotted";
    EXPECT_EQ (m.yAxis.max, -60.0);
    EXPECT_EQ (m.yAxis.label, "spurs only (dB re fundamental)");

    // Levels between -130 and -90 (harmonics masked): [20 floor(-136/20), 20 ceil(-78/20)] = [-140, -60].
    auto r = tone (0, -130);
    // Bin 700 lies between harmonic bins 688 and 731, so it stays as a spur while the harmonics
    // are masked.
    r.spectrumDb[700] = -90.0f;
    s.stores.harmonics = { r };
    m = rebuildChart (s);
    EXPECT_EQ (m.yAxis.min, -140.0);
    EXPECT_EQ (m.yAxis.max, -60.0);
    // No markers are drawn here, not even harmonic ones.
    EXPECT_TRUE (m.markers.empty()) << "no harmonic markers on spurs only";

    TrChart::Model narrow;
    // A 1 dB spread is widened to the 60 dB minimum.
    setSpursRange (narrow, -100.0, -99.0);
    EXPECT_EQ (narrow.yAxis.max - narrow.yAxis.min, 60.0) << "at least 60 dB tall";
}

TEST (ChartBuilder, CurveTracesAreNamedBySlotChannelAndLevel)
{
    auto s = stateWithBothSlots (TrTab::curve);
    // A has two channels and B one, so only A's names carry a channel letter.
    s.stores.curves = { response (0, "left", -12), response (0, "right", -12), response (1, "left", -12) };
    auto m = rebuildChart (s);
    ASSERT_EQ (m.traces.size(), 3u);
    EXPECT_EQ (m.traces[0].name, "A L");
    EXPECT_EQ (m.traces[1].name, "A R");
    EXPECT_EQ (m.traces[2].name, "B");
    // A's second channel is dimmed to 0.7 of the slot colour.
    EXPECT_EQ (m.traces[1].colour, UxPanelTheme::Colours::gold.withMultipliedBrightness (0.7f));

    // Four levels of A: named by level, brightening from 0.55 to 1.
    s.stores.curves.clear();
    for (const auto level : { -24.0, -12.0, -6.0, 0.0 })
        s.stores.curves.push_back (response (0, "left", level));
    m = rebuildChart (s);
    ASSERT_EQ (m.traces.size(), 4u);
    // With several levels of one slot, traces are named by level instead of channel.
    EXPECT_EQ (m.traces[0].name, "A -24 dB");
    EXPECT_EQ (m.traces[3].name, "A 0 dB");
    EXPECT_EQ (m.traces[0].colour, UxPanelTheme::Colours::gold.withMultipliedBrightness (0.55f));
    EXPECT_EQ (m.traces[3].colour, UxPanelTheme::Colours::gold.withMultipliedBrightness (1.0f));

    // A hidden or empty slot draws nothing.
    s.slots[0].visible = false;
    EXPECT_TRUE (rebuildChart (s).traces.empty());
}

TEST (ChartBuilder, TheMagnitudeRangeGroupDelayAndPhaseFollowTheirFormulas)
{
    auto s = stateWithBothSlots (TrTab::curve);
    // Magnitudes -9, 0 and 3 give the range worked out below.
    s.stores.curves = { response (0, "left", -12, { -9, 0, 3 }) };
    auto m = rebuildChart (s);
    // hi 3, lo -9: s = 0.65 * 12 = 7.8, c = -3: [3 floor(-10.8 / 3), 3 ceil(4.8 / 3)].
    EXPECT_EQ (m.yAxis.min, -12.0);
    EXPECT_EQ (m.yAxis.max, 6.0);

    // A pure 1 ms delay left in the phase: -360 f 0.001 degrees reads 1 ms everywhere.
    auto delayed = response (0, "left", -12);
    delayed.freqHz = { 100, 200, 400, 800, 1600, 3200 };
    delayed.magSmoothedDb.assign (6, 0.0f);
    delayed.phaseDeg.clear();
    for (auto f : delayed.freqHz)
        delayed.phaseDeg.push_back (-0.36f * f);
    s.stores.curves = { delayed };
    // Chip value 2 selects the group-delay view, in milliseconds.
    s.chips.curveView = 2;
    m = rebuildChart (s);
    for (const auto& p : m.traces[0].points)
        EXPECT_NEAR (p.y, 1.0, 1e-4);
    // The top of the axis sits 25 % above the constant 1 ms reading.
    EXPECT_NEAR (m.yAxis.max, 1.25, 1e-6);

    s.stores.curves[0].freqHz = { 1000 };
    s.stores.curves[0].phaseDeg = { 50 };
    s.stores.curves[0].magSmoothedDb = { 0 };
    m = rebuildChart (s);
    ASSERT_EQ (m.traces[0].points.size(), 1u);
    // With one point there is no neighbour to take a slope from, so the delay reads 0.
    EXPECT_EQ (m.traces[0].points[0].y, 0.0) << "one point has no slope";

    s.chips.curveView = 1;
    // In the phase view 190 degrees is wrapped to -170.
    s.stores.curves[0].phaseDeg = { 190 };
    m = rebuildChart (s);
    EXPECT_NEAR (m.traces[0].points[0].y, -170.0, 1e-6);
    EXPECT_EQ (m.yAxis.min, -195.0);
}

TEST (ChartBuilder, TheFrequencyAxisEndsAtTheMeasuredRatesNyquist)
{
    auto s = stateWithBothSlots (TrTab::harmonics);
    auto r = tone (0, -120);
    r.sampleRate = 96000.0;
    s.stores.harmonics = { r };
    s.chips.sampleRate = 44100.0;
    // 96 kHz gives a 48 kHz Nyquist; the 44.1 kHz chip is ignored once a result exists.
    EXPECT_EQ (rebuildChart (s).xAxis.max, 48000.0) << "the result's rate, not the chip's";

    s.stores.harmonics.clear();
    // With no result the axis still reaches at least 24 kHz.
    EXPECT_EQ (rebuildChart (s).xAxis.max, 24000.0) << "no result: at least 24 kHz";
}

TEST (ChartBuilder, AHeldReferenceLiesUnderTheNewTracesWhileItsAxesMatch)
{
    auto s = stateWithBothSlots (TrTab::harmonics);
    s.stores.harmonics = { tone (0, -130), tone (1, -100) };
    // Held references are stored per tab and indexed by the tab's value.
    auto& held = s.held[static_cast<size_t> (TrTab::harmonics)];
    held.held = true;
    // These labels match the harmonics view's axes, which is the condition for the reference to be
    // drawn.
    held.xLabel = "Hz";
    held.yLabel = "dB re fundamental";
    TrChart::Trace reference;
    reference.name = "held";
    reference.points = { { 100, -50 }, { 1000, -60 } };
    // A band partner stored with the reference is dropped when it is drawn; the check below
    // expects -1.
    reference.bandPartner = 0;
    held.traces = { reference };

    auto m = rebuildChart (s);
    ASSERT_EQ (m.traces.size(), 3u);
    EXPECT_EQ (m.traces[0].name, "held") << "drawn first, under the new ones";
    EXPECT_EQ (m.traces[0].bandPartner, -1);
    // The new spectra move up one index behind the reference, so their band partner becomes 2, not
    // 1.
    EXPECT_EQ (m.traces[1].bandPartner, 2) << "the band still joins the two new spectra";

    s.chips.harmonicsMode = 3; // IMD has the same axis labels but is another picture
    EXPECT_EQ (named (rebuildChart (s), "held"), nullptr);
    s.chips.harmonicsMode = 0;
    s.chips.spectrumView = 1;
    // The spurs-only view has a different y label, so the reference is hidden there.
    EXPECT_EQ (named (rebuildChart (s), "held"), nullptr) << "y label differs";
}

TEST (ChartBuilder, ImdMarkersSkipTonesOutsideTheSpectrumAndMarkProducts)
{
    auto s = stateWithBothSlots (TrTab::harmonics);
    // Mode 4 draws a CCIF result, and mode 3 is the SMPTE view, as the last check shows.
    s.chips.harmonicsMode = 4;
    TrImdResult r;
    r.standard = "CCIF";
    r.sampleRate = 48000.0;
    r.fftSize = 4096;
    // About 11.72 Hz per bin, so 19 kHz rounds to bin 1621.
    r.binHz = 48000.0 / 4096.0;
    r.f1Hz = 19000.0;
    r.f2Hz = 20000.0;
    r.spectrumDb.assign (2049, -120.0f);
    const auto bin = [&] (double hz) { return static_cast<size_t> (std::lround (hz / r.binHz)); };
    r.spectrumDb[bin (19000)] = 0.0f;
    r.spectrumDb[bin (20000)] = 0.0f;
    // A -80 dB line at 1 kHz, which is f2 - f1.
    r.spectrumDb[bin (1000)] = -80.0f;
    s.stores.imd = { r };

    auto m = rebuildChart (s);
    ASSERT_EQ (m.traces.size(), 1u);
    EXPECT_TRUE (m.traces[0].fill);
    juce::StringArray labels;
    for (const auto& marker : m.markers)
        labels.add (marker.label + (marker.alert ? "!" : ""));
    // The two tones come first, then the products, with alerting ones suffixed with ! here.
    EXPECT_EQ (labels.joinIntoString (","), "F1,F2,D2!,D3!,D3!");

    // A tone beyond the spectrum has no level: no marker at -999.
    s.stores.imd[0].f2Hz = 30000.0;
    for (const auto& marker : rebuildChart (s).markers)
        EXPECT_GT (marker.y, -200.0) << marker.label;

    s.chips.harmonicsMode = 3;
    EXPECT_TRUE (rebuildChart (s).traces.empty()) << "a CCIF result is not drawn in the SMPTE view";
}

TEST (ChartBuilder, AttackReleaseRangeHoldsInputOutputAndGainReduction)
{
    auto s = stateWithBothSlots (TrTab::dynamics);
    // Chip value 1 selects the attack/release view, which plots envelopes over time.
    s.chips.dynamicsView = 1;
    TrDynamicsResult r;
    r.inDb = { -30 };
    r.outDb = { -30 };
    r.envTimeSec = { 0.0f, 1.0f, 2.0f };
    r.envInDb = { -30, -6, -30 };
    r.envOutDb = { -40, -10, -41 };
    r.envGainDb = { 0, -8, 0 };
    s.stores.dynamics = { r };
    const auto m = rebuildChart (s);

    for (const auto& t : m.traces)
        for (const auto& p : t.points)
        {
            EXPECT_GE (p.y, m.yAxis.min) << t.name;
            EXPECT_LE (p.y, m.yAxis.max) << t.name;
        }
    // The lowest value anywhere is the output's -41 dB, so the floor takes it with 3 dB to spare.
    EXPECT_EQ (m.yAxis.min, -48.0) << "6 floor((-41 - 3) / 6)";
    EXPECT_NE (named (m, "A out"), nullptr);
    EXPECT_NE (named (m, "A GR"), nullptr);
    // The input trace is shared by all slots, so it carries no slot letter.
    EXPECT_NE (named (m, "input"), nullptr);
}

TEST (ChartBuilder, PerfWithoutResultsSpansTheUsualBlockSizesLabelledAsTicks)
{
    auto s = stateWithBothSlots (TrTab::perf);
    auto m = rebuildChart (s);
    // With no results the axis spans block sizes 32 to 1024, padded by a factor of 1.15 at each
    // end.
    EXPECT_NEAR (m.xAxis.min, 32.0 / 1.15, 1e-9);
    EXPECT_NEAR (m.xAxis.max, 1024.0 * 1.15, 1e-9);
    // Six ticks, one per power of two: 32, 64, 128, 256, 512 and 1024.
    ASSERT_EQ (m.xAxis.ticks.size(), 6u);
    EXPECT_EQ (m.xAxis.ticks.front().second, "32");
    EXPECT_EQ (m.xAxis.label, "block size (samples)");

    TrPerfResult r;
    r.blockSizes = { 64, 512 };
    r.percentRealtime = { 2.0f, 0.5f };
    s.stores.perf = { r };
    m = rebuildChart (s);
    // Once a result exists, the axis starts from the smallest measured block size (64).
    EXPECT_NEAR (m.xAxis.min, 64.0 / 1.15, 1e-9);
    EXPECT_EQ (m.yAxis.max, 2.5);
    // One marker per measured block size.
    EXPECT_EQ (m.markers.size(), 2u);
}
