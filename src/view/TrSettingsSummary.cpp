/*
 * Builds the one-line description of how the active tab was measured: sample rate, channels and a
 * tab-specific tail. Where possible each figure comes from the first error-free result of the
 * relevant store, so the line reports what was measured even after the chips have changed. When no
 * usable result exists, it falls back to the chip settings. On the harmonics tab, sweeps and IMD
 * results are filtered by the harmonics mode in the same way as the read-out rows.
 */
#include "TrSettingsSummary.h"

#include "results/TrNumberFormat.h"

#include <cmath>

namespace
{
using TrNumberFormat::whole;

/** The channels of the tab's results: their shared name, "stereo (L+R)" when they differ. */
template <typename Result>
juce::String channelOf (const std::vector<Result>& store, const juce::String& fallback)
{
    // With no results the working channel setting stands in; any two results that disagree on
    // channel make the line say stereo.
    if (store.empty())
        return fallback;
    for (const auto& r : store)
        if (r.channelName != store.front().channelName)
            return "stereo (L+R)";
    return store.front().channelName;
}

template <typename Result>
const Result* firstShown (const std::vector<Result>& store)
{
    // Slot visibility is not checked: the first result without an error counts, and null means the
    // store is empty or every result failed.
    for (const auto& r : store)
        if (r.error.isEmpty())
            return &r;
    return nullptr;
}

/** The THD sweeps of the axis the harmonics mode shows. */
std::vector<TrThdSweepResult> sweepsShown (const TrViewState& state)
{
    std::vector<TrThdSweepResult> shown;
    for (const auto& r : state.stores.thdSweeps)
        if (r.vsLevel == (state.chips.harmonicsMode == 2))
            shown.push_back (r);
    return shown;
}

/** The IMD results of the standard the harmonics mode shows. */
std::vector<TrImdResult> imdShown (const TrViewState& state)
{
    std::vector<TrImdResult> shown;
    for (const auto& r : state.stores.imd)
        if ((r.standard == "CCIF") == (state.chips.harmonicsMode == 4))
            shown.push_back (r);
    return shown;
}

template <typename Result>
double rateOf (const std::vector<Result>& store, double fallback)
{
    const auto* r = firstShown (store);
    return r != nullptr ? r->sampleRate : fallback;
}
}

double measuredRate (const TrViewState& state)
{
    const auto& s = state.stores;
    const auto chips = state.chips.sampleRate;
    const auto mode = state.chips.harmonicsMode;
    switch (state.tab)
    {
        case TrTab::curve:     return rateOf (s.curves, chips);
        // Mode 0 reads the single-tone store, other modes up to 2 read the sweeps of the shown
        // axis, and modes above 2 read the IMD results of the shown standard.
        case TrTab::harmonics: return mode == 0 ? rateOf (s.harmonics, chips) : mode <= 2 ? rateOf (sweepsShown (state), chips) : rateOf (imdShown (state), chips);
        case TrTab::dynamics:  return rateOf (s.dynamics, chips);
        case TrTab::scope:     return rateOf (s.scope, chips);
        case TrTab::nullAb:    return rateOf (s.nulls, chips);
        case TrTab::perf:      return rateOf (s.perf, chips);
        case TrTab::checks:    return rateOf (s.checks, chips);
    }
    return chips;
}

juce::String rateLabel (double sampleRate)
{
    const auto khz = sampleRate / 1000.0;
    // Within 10 Hz of a whole kHz the decimal is dropped: 48000 gives 48 kHz, while 44100 gives
    // 44.1 kHz.
    const auto isWhole = std::abs (khz - std::round (khz)) < 0.01;
    return (isWhole ? whole (khz) : TrNumberFormat::fixed (khz, 1)) + " kHz";
}

juce::String freqLabel (double hz)
{
    // From 1 kHz up, the value is divided by 1000 and printed by juce::String; below that it is
    // printed as whole hertz, such as 500 Hz.
    if (hz >= 1000.0)
        return juce::String (hz / 1000.0) + " kHz";
    return whole (hz) + " Hz";
}

juce::String settingsSummary (const TrViewState& state)
{
    const auto& s = state.stores;
    const auto& c = state.chips;
    const auto mode = c.harmonicsMode;
    // The channel setting is only the default; each case replaces it with the channels its results
    // actually used.
    const auto working = channelModeName (c.channel);

    juce::String channel = working;
    juce::String tail;

    switch (state.tab)
    {
        case TrTab::curve:
        {
            channel = channelOf (s.curves, working);
            const auto* r = firstShown (s.curves);
            if (s.curvesLive)
                tail << " - multisine, peaks @ " << whole (r != nullptr ? r->levelDb : c.curveLevelDb) << " dBFS - LIVE";
            else
            {
                // The range form -24..0 dBFS is chosen when the first good result's slot has
                // another error-free result more than 0.01 dB away in level. With no good result,
                // the multi-level chip decides.
                const auto multi = r != nullptr ? std::any_of (s.curves.begin(), s.curves.end(), [r] (const auto& o) {
                    return o.error.isEmpty() && o.slotIndex == r->slotIndex && std::abs (o.levelDb - r->levelDb) > 0.01;
                })
                                                : c.multiLevel;
                // The sweep length always comes from the chip, even when the level comes from a
                // result.
                tail << " - log sweep " << (multi ? juce::String ("-24..0 dBFS") : whole (r != nullptr ? r->levelDb : c.curveLevelDb) + " dBFS")
                     << " - " << TrNumberFormat::fixed (c.sweepSeconds, 1) << " s";
            }
            break;
        }
        case TrTab::harmonics:
            if (mode == 0)
            {
                channel = channelOf (s.harmonics, working);
                const auto* r = firstShown (s.harmonics);
                // With no result, the FFT size shown falls back to 65536.
                tail << " - sine " << freqLabel (r != nullptr ? r->frequencyHz : c.harmonicsFrequencyHz) << " @ "
                     << whole (r != nullptr ? r->levelDb : c.harmonicsLevelDb) << " dBFS - N " << (r != nullptr ? r->fftSize : 65536);
                // spectrumView values 2 and 1 each add their view's name; any other value adds
                // nothing.
                if (c.spectrumView == 2)
                    tail << " - mirror view (A up / B down)";
                else if (c.spectrumView == 1)
                    tail << " - spurs-only view (tone + harmonics masked)";
                if (s.harmonicsLive)
                    tail << " - LIVE";
            }
            else if (mode <= 2)
            {
                const auto shown = sweepsShown (state);
                channel = channelOf (shown, working);
                const auto* r = firstShown (shown);
                if (mode == 2)
                    tail << " - THD sweep -60..0 dBFS @ " << freqLabel (r != nullptr ? r->frequencyHz : c.harmonicsFrequencyHz);
                else
                    tail << " - THD sweep 20 Hz..20 kHz @ " << whole (r != nullptr ? r->levelDb : c.harmonicsLevelDb) << " dBFS";
                // The point count and FFT size come from the result, or else from the thdPoints
                // chip and 16384.
                tail << " - " << (r != nullptr ? static_cast<int> (r->x.size()) : c.thdPoints) << " pts - N " << (r != nullptr ? r->fftSize : 16384);
            }
            else
            {
                const auto ccif = mode == 4;
                const auto shown = imdShown (state);
                channel = channelOf (shown, working);
                const auto* r = firstShown (shown);
                // Mode 4 is described as CCIF, and any other IMD mode as SMPTE.
                tail << (ccif ? " - IMD CCIF 19 + 20 kHz (1:1)" : " - IMD SMPTE 60 Hz + 7 kHz (4:1)") << " @ "
                     << whole (r != nullptr ? r->levelDb : c.harmonicsLevelDb) << " dBFS peak - N " << (r != nullptr ? r->fftSize : 65536);
            }
            break;
        case TrTab::dynamics:
        {
            channel = channelOf (s.dynamics, working);
            const auto* r = firstShown (s.dynamics);
            // A live dynamics run describes the ramp from the chips alone.
            if (s.dynamicsLive)
                tail << " - 1 kHz ramp " << whole (c.dynamics.startDb) << " -> " << whole (c.dynamics.endDb) << " dBFS - LIVE";
            else
            {
                tail << " - 1 kHz steps " << TrNumberFormat::fixed (c.dynamics.stepSeconds, 1) << " s/step - burst "
                     << whole (r != nullptr ? r->burstLowDb : c.dynamics.burstLowDb) << " -> "
                     << whole (r != nullptr ? r->burstHighDb : c.dynamics.burstHighDb) << " dBFS";
                // autoBurst is read from the chips even when a result supplied the burst levels.
                if (c.dynamics.autoBurst)
                    tail << " (auto)";
                // The sidechain note follows the result when there is one, and the chip otherwise.
                if (r != nullptr ? r->externalSidechain : c.dynamics.externalSidechain)
                    tail << " - ext sidechain";
            }
            break;
        }
        case TrTab::scope:
        {
            channel = channelOf (s.scope, working);
            const auto* r = firstShown (s.scope);
            // The frequency follows the first good scope result, but the level is always the
            // chip's harmonics level.
            tail << " - sine " << freqLabel (r != nullptr ? r->frequencyHz : c.harmonicsFrequencyHz) << " @ " << whole (c.harmonicsLevelDb)
                 << " dBFS - oscilloscope - LIVE";
            break;
        }
        case TrTab::nullAb:
        {
            channel = channelOf (s.nulls, working);
            if (! s.nulls.empty())
                tail << " - " << s.nulls.front().signalName;
            if (s.nullsLive)
                tail << " - LIVE";
            break;
        }
        case TrTab::perf:
        {
            channel = channelOf (s.perf, working);
            // The performance tail is fixed text around the chip level, whatever the results hold.
            tail << " - sine 1 kHz @ " << whole (c.perfLevelDb) << " dBFS - blocks 32..1024 - mean block CPU time, incl host dispatch";
            break;
        }
        case TrTab::checks:
            channel = channelOf (s.checks, working);
            tail << " - bypass null / latency / DC / self-noise - deterministic noise + sine";
            break;
    }

    // The rate comes from measuredRate, so whenever a usable result exists it is the results'
    // rate, not the RATE chip's.
    auto line = rateLabel (measuredRate (state)) + " - " + channel + " ch" + tail;
    // A held reference on this tab is noted at the end of the line.
    if (state.held[static_cast<size_t> (state.tab)].held)
        line << " - vs held ref";
    return line;
}
