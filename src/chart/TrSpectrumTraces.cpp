/*
 * Builds the harmonics tab's chart model from stored results, picking by harmonics mode among a
 * single-tone spectrum, THD sweeps against frequency or input level, and two-tone IMD spectra.
 * Spectra are thinned by logBucketMax to the loudest bin per log-spaced bucket between 20 Hz and
 * Nyquist. addHarmonicsTrace turns one single-tone result into a trace with harmonic and alias
 * markers. The spurs and mirror views then reshape the y axis through setSpursRange or
 * setMirrorAxis. Every builder fills the axes, traces and markers of the model it is given, and
 * each marker takes the colour of the trace it belongs to.
 */
#include "TrChartTabs.h"
#include "look/UxPanelTheme.h"
#include "view/TrDrawn.h"

#include <algorithm>
#include <cmath>

namespace
{
// Number of log-frequency buckets between 20 Hz and Nyquist, so a thinned spectrum has at most
// this many points however many bins it has.
constexpr int bucketCount = 2048;
// Harmonic and alias markers whose level lies below this are not placed.
constexpr double markerFloorDb = -140.0;

// Precondition: 0 <= bin < spectrum.size(); the callers check the upper bound before calling.
double levelAt (const std::vector<float>& spectrum, int bin)
{
    return spectrum[static_cast<size_t> (bin)];
}

/** Sorting and drawing order of single-tone results, and which one is drawn upwards. */
struct Drawn
{
    // Points into state.stores.harmonics, so it is valid only while that store is unchanged.
    const TrHarmonicsResult* result;
    // Channel tag from TrDrawn::channelTag, used for the trace's colour and name.
    juce::String tag;
};
}

// Keeps, for each log-spaced bucket, the frequency and level of its loudest bin, leaving out bins
// for which skip returns true. Example at 48 kHz: span = log10(24000) - log10(20) ≈ 3.079, so a
// bin at 1 kHz lands in bucket (3 - 1.301) / 3.079 * 2048 ≈ 1130.
std::vector<TrChart::Point> logBucketMax (const std::vector<float>& spectrumDb, double binHz, double sampleRate,
                                          const std::function<bool (int bin)>& skip)
{
    std::vector<TrChart::Point> points;
    // With a sample rate at or below 40 Hz, Nyquist is not above 20 Hz and the span would be zero
    // or negative.
    if (spectrumDb.size() < 2 || binHz <= 0.0 || sampleRate <= 40.0)
        return points;

    const auto lo = std::log10 (20.0);
    const auto span = std::log10 (sampleRate * 0.5) - lo;
    // Starting at -1 makes the first kept bin always open a point.
    int bucket = -1;
    // Bin 0 (DC) is never drawn.
    for (int l = 1; l < static_cast<int> (spectrumDb.size()); ++l)
    {
        const auto f = l * binHz;
        if (f < 20.0 || (skip && skip (l)))
            continue;

        // The Nyquist bin itself lands on 2048, one past the last bucket.
        const auto b = std::min (bucketCount - 1, static_cast<int> ((std::log10 (f) - lo) / span * bucketCount));
        const auto level = static_cast<double> (spectrumDb[static_cast<size_t> (l)]);
        // Bucket indices never fall as l rises, so a change of bucket starts a new point; within a
        // bucket any louder bin replaces the point, frequency included.
        if (b != bucket)
        {
            points.push_back ({ f, level });
            bucket = b;
        }
        else if (level > points.back().y)
        {
            points.back() = { f, level };
        }
    }
    return points;
}

// In mirror view, levels are clamped to -158..0 dB and every slot but upperSlot is flipped into
// the lower half as -320 - level, so -60 dB is drawn at -260. In spurs view, bins near each
// harmonic are skipped, no harmonic markers are added, and minDb/maxDb widen to cover every level
// passed through transform.
void addHarmonicsTrace (TrChart::Model& model, const TrHarmonicsResult& r, int slot, const juce::String& label,
                        const AbHarmView& view, bool labelHarmonics, double& minDb, double& maxDb)
{
    TrChart::Trace trace;
    trace.name = label + "  " + r.pluginName + (view.spursOnly ? " spurs" : "");
    // singleTone overwrites this colour and the fill below once the trace is added.
    trace.colour = slot == 0 ? UxPanelTheme::Colours::gold : UxPanelTheme::Colours::steel;
    trace.thickness = 1.6f;
    trace.glow = true;
    trace.fill = slot == view.upperSlot && ! view.spursOnly && ! view.mirror;
    const auto down = view.mirror && slot != view.upperSlot;

    // The range is recorded before mirroring, so setSpursRange sees true dB levels.
    const auto transform = [&] (double level) {
        if (view.spursOnly)
        {
            minDb = std::min (minDb, level);
            maxDb = std::max (maxDb, level);
        }
        if (! view.mirror)
            return level;
        // The clamp keeps each slot in its own half: A spans 0..-158 and B spans -162..-320.
        const auto clamped = juce::jlimit (-158.0, 0.0, level);
        return down ? -320.0 - clamped : clamped;
    };

    // ±2% of the fundamental's bin, but at least 3 bins: a fundamental in bin 1000 excludes ±20
    // bins.
    const auto exclusion = std::max (3, static_cast<int> (std::lround (0.02 * r.bin)));
    const auto nearHarmonic = [&] (int l) {
        if (r.bin < 1)
            return false;
        // Nearest harmonic number, at least 1. With r.bin 100 and l 205: h = 2, |205 - 200| = 5,
        // which exceeds the exclusion of 3, so the bin is kept.
        const auto h = std::max (1L, std::lround (static_cast<double> (l) / r.bin));
        return std::abs (l - h * r.bin) <= exclusion;
    };

    // An empty function outside spurs view, which logBucketMax treats as skipping nothing.
    trace.points = logBucketMax (r.spectrumDb, r.binHz, r.sampleRate,
                                 view.spursOnly ? std::function<bool (int)> (nearHarmonic) : std::function<bool (int)>());
    for (auto& p : trace.points)
        p.y = transform (p.y);

    const auto size = static_cast<int> (r.spectrumDb.size());
    // Harmonics 2..10 are marked while their bin is inside the spectrum; only the first drawn
    // result (labelHarmonics) labels them, so labels are not repeated.
    if (! view.spursOnly && r.bin > 0)
        for (int n = 2; n <= 10 && n * r.bin < size; ++n)
        {
            const auto level = levelAt (r.spectrumDb, n * r.bin);
            if (level >= markerFloorDb)
                model.markers.push_back ({ n * r.bin * r.binHz, transform (level), labelHarmonics ? "H" + juce::String (n) : juce::String(),
                                           trace.colour, false });
        }

    if (isRealAlias (r) && r.aliasPeakDb > markerFloorDb && r.aliasPeakBin < size)
        model.markers.push_back ({ r.aliasPeakBin * r.binHz, transform (levelAt (r.spectrumDb, r.aliasPeakBin)),
                                   "SPUR " + juce::String (slot == 0 ? "A" : "B"), trace.colour, true });

    // Pushed after its markers; singleTone relies on this trace being model.traces.back().
    model.traces.push_back (std::move (trace));
}

// Rounds out to 20 dB steps with 6 dB of room below and 12 dB above, within -240..0 dB and at
// least 60 dB tall. Example: min -130, max -95 gives lo = 20 * floor(-136 / 20) = -140 and hi = 20
// * ceil(-83 / 20) = -80.
void setSpursRange (TrChart::Model& model, double minDb, double maxDb)
{
    // Nothing was gathered (the sentinels are still 1e9 and -1e9), so a fixed range is used.
    if (minDb > maxDb)
    {
        minDb = -180.0;
        maxDb = -80.0;
    }
    auto lo = std::max (-240.0, 20.0 * std::floor ((minDb - 6.0) / 20.0));
    const auto hi = std::min (0.0, 20.0 * std::ceil ((maxDb + 12.0) / 20.0));
    if (hi - lo < 60.0)
        lo = hi - 60.0;
    model.yAxis.min = lo;
    model.yAxis.max = hi;
}

// Ticks fall every 40 dB from 0 to -320. Lower-half labels are reflected as -320 - v so they read
// as B's own level: -200 shows as -120 and -320 as 0.
void setMirrorAxis (TrChart::Model& model)
{
    model.yAxis.min = -320.0;
    model.yAxis.max = 0.0;
    model.yAxis.label = "dB re fundamental (A up / B down)";
    model.yAxis.ticks.clear();
    for (int v = 0; v >= -320; v -= 40)
    {
        const auto text = v == -160 ? juce::String ("=-160") : juce::String (v > -160 ? v : -320 - v);
        model.yAxis.ticks.emplace_back (static_cast<double> (v), text);
    }
}

namespace
{
// Mirror view needs spectrumView 2 and two different slots; spurs view is spectrumView 1. Outside
// mirror view, results are ordered from highest noise floor to lowest, keeping store order on
// ties.
void singleTone (const TrViewState& state, TrChart::Model& model)
{
    model.yAxis.min = -160.0;
    model.yAxis.max = 6.0;
    model.yAxis.label = "dB re fundamental";

    const auto& store = state.stores.harmonics;
    std::vector<Drawn> drawn;
    for (const auto& r : store)
        if (TrDrawn::isDrawn (state, r.slotIndex, r.error, ! r.spectrumDb.empty()))
            drawn.push_back ({ &r, TrDrawn::channelTag (store, r) });

    // Mirroring needs two slots to set against each other.
    auto lowestSlot = std::numeric_limits<int>::max();
    auto highestSlot = std::numeric_limits<int>::min();
    for (const auto& d : drawn)
    {
        lowestSlot = std::min (lowestSlot, d.result->slotIndex);
        highestSlot = std::max (highestSlot, d.result->slotIndex);
    }
    AbHarmView view;
    view.mirror = state.chips.spectrumView == 2 && highestSlot > lowestSlot;
    view.spursOnly = state.chips.spectrumView == 1;
    // The lowest drawn slot is drawn upwards; with nothing drawn the value is unused.
    view.upperSlot = drawn.empty() ? 0 : lowestSlot;

    if (view.mirror)
        setMirrorAxis (model);
    else
        std::stable_sort (drawn.begin(), drawn.end(), [] (const Drawn& a, const Drawn& b) {
            return a.result->noiseFloorDb > b.result->noiseFloorDb;
        });
    if (view.spursOnly)
        model.yAxis.label = "spurs only (dB re fundamental)";

    // Sentinels that leave minDb > maxDb when no level is gathered.
    double minDb = 1e9, maxDb = -1e9;
    for (size_t i = 0; i < drawn.size(); ++i)
    {
        const auto& r = *drawn[i].result;
        // Remembered so that only this result's markers are recoloured below.
        const auto firstMarker = model.markers.size();
        addHarmonicsTrace (model, r, r.slotIndex, TrDrawn::baseName (r.slotIndex, drawn[i].tag), view, i == 0, minDb, maxDb);

        auto& trace = model.traces.back();
        trace.colour = TrDrawn::colourFor (r.slotIndex, drawn[i].tag);
        // Fill only when a single trace is drawn, replacing the slot-based fill set by
        // addHarmonicsTrace.
        trace.fill = drawn.size() == 1 && ! view.spursOnly && ! view.mirror;
        for (auto m = firstMarker; m < model.markers.size(); ++m)
            model.markers[m].colour = trace.colour;
        // Any one time-variant result sets the badge.
        if (r.timeVariant)
            model.badge = "TIME-VARIANT";
    }

    if (view.spursOnly)
        setSpursRange (model, minDb, maxDb);
    else if (! view.mirror && model.traces.size() == 2)
        model.traces[0].bandPartner = 1;
}

void sweeps (const TrViewState& state, TrChart::Model& model, bool vsLevel)
{
    auto rate = 0.0;
    for (const auto& r : state.stores.thdSweeps)
        if (r.vsLevel == vsLevel && TrDrawn::isDrawn (state, r.slotIndex, r.error, ! r.x.empty()))
            rate = std::max (rate, r.sampleRate);
    // No drawn sweep carries a rate, so the chip's sample rate is used.
    if (rate <= 0.0)
        rate = state.chips.sampleRate;
    if (vsLevel)
    {
        // The whole axis is reset before setting the level range; the frequency case keeps the
        // incoming axis and sets only its max.
        model.xAxis = {};
        model.xAxis.min = -60.0;
        model.xAxis.max = 0.0;
        model.xAxis.label = "in (dBFS)";
    }
    else
    {
        model.xAxis.max = std::min (0.45 * rate, 20000.0);
    }
    model.yAxis.min = -160.0;
    model.yAxis.max = 0.0;
    const auto split = state.chips.thdView == 1;
    model.yAxis.label = split ? "H2..H5 (dB re fundamental)" : "THD (dB re fundamental)";

    const auto& store = state.stores.thdSweeps;
    // Pairs x and y up to the shorter length and drops any pair holding NaN or infinity.
    const auto line = [] (const juce::String& name, juce::Colour colour, float thickness, bool glow,
                          const std::vector<float>& x, const std::vector<float>& y) {
        TrChart::Trace t;
        t.name = name;
        t.colour = colour;
        t.thickness = thickness;
        t.glow = glow;
        for (size_t i = 0; i < x.size() && i < y.size(); ++i)
            if (std::isfinite (x[i]) && std::isfinite (y[i]))
                t.points.push_back ({ x[i], y[i] });
        return t;
    };

    for (const auto& r : store)
    {
        if (r.vsLevel != vsLevel || ! TrDrawn::isDrawn (state, r.slotIndex, r.error, ! r.x.empty()))
            continue;
        const auto tag = TrDrawn::channelTag (store, r);
        const auto colour = TrDrawn::colourFor (r.slotIndex, tag);
        const auto name = TrDrawn::baseName (r.slotIndex, tag);
        if (split)
        {
            for (int n = 2; n <= 5; ++n)
            {
                const auto& h = r.harmonicDb[static_cast<size_t> (n - 2)];
                // A harmonic series shorter than x is skipped rather than drawn in part.
                if (h.size() < r.x.size())
                    continue;
                // Brightness steps down by 0.18 per harmonic: 1.0, 0.82, 0.64 and 0.46 for H2..H5,
                // with only H2 thick and glowing.
                model.traces.push_back (line (name + " H" + juce::String (n), colour.withMultipliedBrightness (1.0f - 0.18f * static_cast<float> (n - 2)),
                                              n == 2 ? 2.0f : 1.5f, n == 2, r.x, h));
            }
        }
        else
        {
            model.traces.push_back (line (name, colour, 2.2f, true, r.x, r.thdDb));
            model.traces.push_back (line (name + " THD+N", colour.withMultipliedBrightness (0.55f), 1.4f, false, r.x, r.thdnDb));
            model.traces.push_back (line (name + " ALIAS", colour.interpolatedWith (UxPanelTheme::Colours::mute, 0.55f), 1.4f, false, r.x, r.aliasDb));
        }
    }
}

// A result is drawn here only when its standard is "CCIF" exactly as ccif asks; each result gets
// F1/F2 tone markers and markers for its intermodulation products.
void imd (const TrViewState& state, TrChart::Model& model, bool ccif)
{
    model.yAxis.min = -160.0;
    model.yAxis.max = 6.0;
    model.yAxis.label = "dB re fundamental";

    const auto& store = state.stores.imd;
    std::vector<const TrImdResult*> drawn;
    for (const auto& r : store)
        if ((r.standard == "CCIF") == ccif && TrDrawn::isDrawn (state, r.slotIndex, r.error, ! r.spectrumDb.empty()))
            drawn.push_back (&r);

    for (size_t i = 0; i < drawn.size(); ++i)
    {
        const auto& r = *drawn[i];
        const auto tag = TrDrawn::channelTag (store, r);
        TrChart::Trace trace;
        trace.name = TrDrawn::baseName (r.slotIndex, tag);
        trace.colour = TrDrawn::colourFor (r.slotIndex, tag);
        trace.thickness = 1.6f;
        trace.fill = drawn.size() == 1;
        trace.points = logBucketMax (r.spectrumDb, r.binHz, r.sampleRate);

        const auto size = static_cast<int> (r.spectrumDb.size());
        // Without a bin width the result is -1, which the bounds checks reject.
        const auto binOf = [&] (double hz) { return r.binHz > 0.0 ? static_cast<int> (std::lround (hz / r.binHz)) : -1; };
        // Only the first drawn result labels its markers.
        const auto labelled = [&] (const char* text) { return i == 0 ? juce::String (text) : juce::String(); };

        // A tone whose bin lies outside the spectrum has no level to show.
        for (const auto& [hz, text] : { std::make_pair (r.f1Hz, "F1"), std::make_pair (r.f2Hz, "F2") })
        {
            const auto bin = binOf (hz);
            if (bin >= 0 && bin < size)
                model.markers.push_back ({ hz, levelAt (r.spectrumDb, bin), labelled (text), trace.colour, false });
        }

        std::vector<std::pair<double, const char*>> products;
        // Example for CCIF at 19 and 20 kHz: D2 at 1 kHz, D3 at 18 and 21 kHz. Otherwise, with 60
        // Hz and 7 kHz: IMD2 at 6940 and 7060 Hz, IMD3 at 6880 and 7120 Hz.
        if (ccif)
            products = { { r.f2Hz - r.f1Hz, "D2" }, { 2 * r.f1Hz - r.f2Hz, "D3" }, { 2 * r.f2Hz - r.f1Hz, "D3" } };
        else
            products = { { r.f2Hz - r.f1Hz, "IMD2" }, { r.f2Hz + r.f1Hz, "IMD2" }, { r.f2Hz - 2 * r.f1Hz, "IMD3" }, { r.f2Hz + 2 * r.f1Hz, "IMD3" } };
        for (const auto& [hz, text] : products)
        {
            const auto bin = binOf (hz);
            // Products must lie above 20 Hz and below Nyquist, and be at least -150 dB; a negative
            // difference frequency fails the first test.
            if (hz > 20.0 && hz < r.sampleRate * 0.5 && bin > 0 && bin < size && levelAt (r.spectrumDb, bin) >= -150.0)
                model.markers.push_back ({ hz, levelAt (r.spectrumDb, bin), labelled (text), trace.colour, true });
        }
        model.traces.push_back (std::move (trace));
    }
}
}

// Any mode other than 1..4 falls back to the single-tone view.
void TrChartTabs::harmonics (const TrViewState& state, TrChart::Model& model)
{
    switch (state.chips.harmonicsMode)
    {
        case 1:  sweeps (state, model, false); break;
        case 2:  sweeps (state, model, true); break;
        case 3:  imd (state, model, false); break;
        case 4:  imd (state, model, true); break;
        default: singleTone (state, model); break;
    }
}
