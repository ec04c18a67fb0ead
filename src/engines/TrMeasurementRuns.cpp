/*
 * Builds the background job for each measurement tab and the checkup, then moves their results
 * from the pending stores into the visible ones. The job lambdas copy the chip settings but hold
 * the slot manager and pending stores by reference, so both must outlive the run. Each job walks
 * the loaded slots and, where the tab is per channel, each channel from `channelsFor`, checking
 * cancel before every analyzer call and appending one result per call. After a job, `publish` or
 * `publishCheckup` moves pending into visible, and `failCrashed` stamps a crashed slot's records
 * with its crash text.
 */
#include "TrMeasurementRuns.h"

#include "analyzers/TrChecksAnalyzer.h"
#include "analyzers/TrDynamicsAnalyzer.h"
#include "analyzers/TrFreqResponseAnalyzer.h"
#include "analyzers/TrHarmonicsAnalyzer.h"
#include "analyzers/TrNullAnalyzer.h"
#include "analyzers/TrPerfAnalyzer.h"
#include "results/TrCheckupRecipe.h"

namespace
{
using TrMeasurementRuns::channelsFor;

/** Each loaded slot, A then B, until cancelled. */
template <typename Fn>
void forEachLoadedSlot (TrSlotManager& slots, const TrCancel& cancel, Fn&& fn)
{
    // Cancel is checked only between slots here; a cancel during an analyzer call is left to the
    // analyzer, which receives the same cancel.
    for (int i = 0; i < TrSlotManager::numSlots; ++i)
    {
        if (cancel())
            return;
        if (slots.slot (i).isLoaded())
            fn (slots.slot (i));
    }
}

TrCurveParams curveParams (const TrChipSettings& c, double levelDb, bool repeat, TrChannelMode channel)
{
    TrCurveParams p;
    p.levelDb = levelDb;
    p.sampleRate = c.sampleRate;
    p.sweepSeconds = c.sweepSeconds;
    p.repeat = repeat;
    p.channel = channel;
    return p;
}

// Mode 0 is a single tone, 1 and 2 are THD sweeps (2 against level), and 3 upward is IMD (4
// selects CCIF). `publish` must be given the same mode to pick the matching store.
std::function<void()> harmonicsJob (const TrChipSettings& c, int mode, TrSlotManager& slots, TrResultStores& pending,
                                    std::atomic<float>* progress, const TrCancel& cancel)
{
    return [c, mode, &slots, &pending, progress, cancel] {
        forEachLoadedSlot (slots, cancel, [&] (TrPluginSlot& slot) {
            for (const auto channel : channelsFor (c.channel))
            {
                // This return leaves only the current slot's lambda; `forEachLoadedSlot` then sees
                // the cancel and stops.
                if (cancel())
                    return;
                if (mode == 0)
                {
                    TrHarmonicsParams p;
                    p.frequencyHz = c.harmonicsFrequencyHz;
                    p.levelDb = c.harmonicsLevelDb;
                    p.sampleRate = c.sampleRate;
                    p.channel = channel;
                    pending.harmonics.push_back (TrHarmonicsAnalyzer::run (slot, p, progress, cancel));
                }
                else if (mode <= 2)
                {
                    TrThdSweepParams p;
                    p.vsLevel = mode == 2;
                    p.levelDb = c.harmonicsLevelDb;
                    p.frequencyHz = c.harmonicsFrequencyHz;
                    p.sampleRate = c.sampleRate;
                    p.points = c.thdPoints;
                    p.channel = channel;
                    pending.thdSweeps.push_back (TrHarmonicsAnalyzer::runThdSweep (slot, p, progress, cancel));
                }
                else
                {
                    TrImdParams p;
                    p.ccif = mode == 4;
                    p.levelDb = c.harmonicsLevelDb;
                    p.sampleRate = c.sampleRate;
                    p.channel = channel;
                    pending.imd.push_back (TrHarmonicsAnalyzer::runImd (slot, p, progress, cancel));
                }
            }
        });
    };
}

std::function<void()> curveJob (const TrChipSettings& c, TrSlotManager& slots, TrResultStores& pending,
                                std::atomic<float>* progress, const TrCancel& cancel)
{
    return [c, &slots, &pending, progress, cancel] {
        // Without multi-level, the single chip level is used. With it, the fixed level list
        // replaces it.
        std::vector<double> levels { c.curveLevelDb };
        if (c.multiLevel)
            levels.assign (std::begin (TrMeasurementRuns::multiLevels), std::end (TrMeasurementRuns::multiLevels));

        forEachLoadedSlot (slots, cancel, [&] (TrPluginSlot& slot) {
            for (size_t l = 0; l < levels.size(); ++l)
            {
                const auto channels = channelsFor (c.channel);
                for (size_t ch = 0; ch < channels.size(); ++ch)
                {
                    if (cancel())
                        return;
                    // Only the first level on the first channel gets `repeat` true. For example,
                    // stereo with three levels gives six curves per slot, one of them with repeat.
                    const auto params = curveParams (c, levels[l], l == 0 && ch == 0, channels[ch]);
                    pending.curves.push_back (TrFreqResponseAnalyzer::run (slot, params, progress, cancel));
                }
            }
        });
    };
}

/** A job that runs one analyzer per loaded slot and channel. */
template <typename Result, typename Run>
std::function<void()> perSlotAndChannel (TrChannelMode working, TrSlotManager& slots, std::vector<Result>& into,
                                         const TrCancel& cancel, Run run)
{
    // `into` is captured by reference, so the result vector must outlive the job.
    return [working, &slots, &into, cancel, run] {
        forEachLoadedSlot (slots, cancel, [&] (TrPluginSlot& slot) {
            for (const auto channel : channelsFor (working))
            {
                if (cancel())
                    return;
                into.push_back (run (slot, channel));
            }
        });
    };
}

template <typename Result>
void replace (std::vector<Result>& visible, std::vector<Result>& pending)
{
    // A run that produced nothing leaves the visible list empty. `pending` is cleared because a
    // moved-from vector is not guaranteed empty.
    visible = std::move (pending);
    pending.clear();
}

/** Visible results of the same kind (same axis, same standard) as the run go; the run's come in. */
template <typename Result, typename Key>
void replaceSameKind (std::vector<Result>& visible, std::vector<Result>& pending, Key key)
{
    if (! pending.empty())
    {
        // The kind comes from the first pending result. For example, a THD-versus-level run
        // removes earlier versus-level sweeps but keeps versus-frequency ones. Empty pending
        // removes nothing.
        const auto kind = key (pending.front());
        visible.erase (std::remove_if (visible.begin(), visible.end(), [&] (const Result& r) { return key (r) == kind; }), visible.end());
    }
    for (auto& r : pending)
        visible.push_back (std::move (r));
    pending.clear();
}
}

std::vector<TrChannelMode> TrMeasurementRuns::channelsFor (TrChannelMode working)
{
    // Stereo is split into left then right, so each stereo run yields two results per slot.
    if (working == TrChannelMode::stereo)
        return { TrChannelMode::left, TrChannelMode::right };
    return { working };
}

std::function<void()> TrMeasurementRuns::jobFor (const TrViewState& state, TrSlotManager& slots, TrResultStores& pending,
                                                 std::atomic<float>* progress, TrCancel cancel)
{
    // `c` is a copy, so later chip changes do not reach a job already built.
    const auto c = state.chips;
    switch (state.tab)
    {
        case TrTab::harmonics:
            return harmonicsJob (c, c.harmonicsMode, slots, pending, progress, cancel);
        case TrTab::curve:
            return curveJob (c, slots, pending, progress, cancel);
        case TrTab::dynamics:
            return perSlotAndChannel (c.channel, slots, pending.dynamics, cancel, [c, progress, cancel] (TrPluginSlot& slot, TrChannelMode channel) {
                auto p = c.dynamics;
                p.sampleRate = c.sampleRate;
                p.channel = channel;
                return TrDynamicsAnalyzer::run (slot, p, progress, cancel);
            });
        case TrTab::checks:
            return perSlotAndChannel (c.channel, slots, pending.checks, cancel, [c, progress, cancel] (TrPluginSlot& slot, TrChannelMode channel) {
                TrChecksParams p;
                p.sampleRate = c.sampleRate;
                p.channel = channel;
                return TrChecksAnalyzer::run (slot, p, progress, cancel);
            });
        case TrTab::perf:
            // Perf runs once per slot, not per channel, and passes the working channel as is,
            // stereo included.
            return [c, &slots, &pending, progress, cancel] {
                forEachLoadedSlot (slots, cancel, [&] (TrPluginSlot& slot) {
                    TrPerfParams p;
                    p.sampleRate = c.sampleRate;
                    p.levelDb = c.perfLevelDb;
                    p.channel = c.channel;
                    pending.perf.push_back (TrPerfAnalyzer::run (slot, p, progress, cancel));
                });
            };
        case TrTab::nullAb:
            // The null test always compares slots 0 and 1 without checking that they are loaded,
            // and yields one result per channel.
            return [c, &slots, &pending, progress, cancel] {
                for (const auto channel : channelsFor (c.channel))
                {
                    if (cancel())
                        return;
                    TrNullParams p;
                    p.sampleRate = c.sampleRate;
                    p.file = c.nullSignalFile;
                    p.channel = channel;
                    pending.nulls.push_back (TrNullAnalyzer::run (slots.slot (0), slots.slot (1), p, progress, cancel));
                }
            };
        case TrTab::scope:
            // Scope has no job: an empty function is returned, so the caller must test it before
            // running.
            break;
    }
    return {};
}

void TrMeasurementRuns::publish (TrTab tab, int harmonicsMode, TrResultStores& pending, TrResultStores& visible)
{
    switch (tab)
    {
        case TrTab::harmonics:
            if (harmonicsMode == 0)
            {
                replace (visible.harmonics, pending.harmonics);
                visible.harmonicsLive = false;
            }
            else if (harmonicsMode <= 2)
                replaceSameKind (visible.thdSweeps, pending.thdSweeps, [] (const TrThdSweepResult& r) { return r.vsLevel; });
            else
                replaceSameKind (visible.imd, pending.imd, [] (const TrImdResult& r) { return r.standard; });
            break;
        case TrTab::curve:
            replace (visible.curves, pending.curves);
            visible.curvesLive = false;
            break;
        case TrTab::dynamics:
            replace (visible.dynamics, pending.dynamics);
            visible.dynamicsLive = false;
            break;
        case TrTab::nullAb:
            replace (visible.nulls, pending.nulls);
            visible.nullsLive = false;
            break;
        // Perf and checks have no live flag to clear.
        case TrTab::perf:
            replace (visible.perf, pending.perf);
            break;
        case TrTab::checks:
            replace (visible.checks, pending.checks);
            break;
        case TrTab::scope:
            break;
    }
}

// The checkup ignores the tab and runs tone, curve and checks on every loaded slot with the recipe
// for the sample rate. The analyzers get no progress pointer; the job reports progress itself.
std::function<void()> TrMeasurementRuns::checkupJob (const TrViewState& state, TrSlotManager& slots, TrResultStores& pending,
                                                     std::atomic<float>* progress, TrCancel cancel)
{
    const auto c = state.chips;
    return [c, &slots, &pending, progress, cancel] {
        // Loaded slots are counted before the run, so progress is a share of all slots. With two
        // slots, the second slot's curve stage reports (1 + 1/3) / 2 ≈ 0.667. With none loaded,
        // progress is left untouched.
        int count = 0;
        for (int i = 0; i < TrSlotManager::numSlots; ++i)
            count += slots.slot (i).isLoaded() ? 1 : 0;

        int n = 0;
        const auto stage = [&] (double part) {
            if (progress != nullptr && count > 0)
                *progress = static_cast<float> ((n + part) / count);
        };

        const auto recipe = TrCheckupRecipe::at (c.sampleRate);
        forEachLoadedSlot (slots, cancel, [&] (TrPluginSlot& slot) {
            stage (0.0);
            pending.harmonics.push_back (TrHarmonicsAnalyzer::run (slot, recipe.tone, nullptr, cancel));
            stage (1.0 / 3.0);
            pending.curves.push_back (TrFreqResponseAnalyzer::run (slot, recipe.curve, nullptr, cancel));
            stage (2.0 / 3.0);
            pending.checks.push_back (TrChecksAnalyzer::run (slot, recipe.checks, nullptr, cancel));
            // `n` counts finished slots, so the next slot's stages start from n.
            ++n;
        });
    };
}

void TrMeasurementRuns::publishCheckup (TrResultStores& pending, TrResultStores& visible)
{
    // All three stores are replaced whole, dropping any earlier results of these kinds, including
    // THD sweeps left from other modes.
    replace (visible.harmonics, pending.harmonics);
    replace (visible.curves, pending.curves);
    replace (visible.checks, pending.checks);
    visible.harmonicsLive = false;
    visible.curvesLive = false;
}

void TrMeasurementRuns::failCrashed (TrResultStores& pending, const TrPluginSlot& slot)
{
    const auto error = slot.crashText();
    const auto fail = [&] (auto& records) {
        for (auto& r : records)
            if (r.slotIndex == slot.index)
                r.error = error;
    };
    fail (pending.harmonics);
    fail (pending.thdSweeps);
    fail (pending.imd);
    fail (pending.curves);
    fail (pending.dynamics);
    fail (pending.scope);
    fail (pending.perf);
    fail (pending.checks);
    // Each null record involves both slots, so every pending null takes the crash text.
    for (auto& r : pending.nulls)
        r.error = error;
}
