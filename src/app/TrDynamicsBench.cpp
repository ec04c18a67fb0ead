/*
 * Runs the dynamics bench: it reads and checks the options, loads one plugin, runs the dynamics
 * analyzer on that same slot a chosen number of times, and prints one line and stores one JSON
 * entry per run. Run 1 is the reference. Each later run is compared with it by consistent(). Any
 * tail, modulation or irregular shape seen in any run is pooled to name a cause when runs
 * disagree. The verdict comes from run 1 only. The exit status is 0 when all runs agree, 2 when
 * they disagree, and 1 on bad options, a failed load or an analyzer error.
 */
#include "TrDynamicsBench.h"

#include "TrBenchArgs.h"
#include "TrBenchRun.h"
#include "analyzers/TrDynamicsAnalyzer.h"
#include "analyzers/TrParamChecks.h"
#include "results/TrNumberFormat.h"

#include <cmath>

namespace
{
using TrNumberFormat::fixed;

// Upper bound for --runs; the error message in runDynamicsBenchMode spells the same limit out as
// 20, so both must change together.
constexpr int maxRuns = 20;

juce::String timeOrDash (double ms, double resolutionMs)
{
    if (ms < 0.0)
        return "-";
    return ms < resolutionMs ? "< " + fixed (resolutionMs, 1) + " ms" : fixed (ms, 1) + " ms";
}

// An expander's ratio is printed inverted as 1:x, so ratio 0.5 reads "1:2.00". Every other shape
// prints x:1, so ratio 4 reads "4.00:1".
juce::String ratioText (const TrDynamicsResult& r)
{
    if (r.shape == "expander")
        return "1:" + fixed (1.0 / r.ratio, 2);
    return fixed (r.ratio, 2) + ":1";
}

juce::String runLine (int k, const TrDynamicsResult& r)
{
    const auto head = "run " + juce::String (k) + ":  ";
    const auto makeup = "makeup " + fixed (r.makeupDb, 3) + " dB";

    // Only a curve with a compressor's or an expander's shape has a threshold, ratio and knee.
    if (r.shape == "linear")
        return head + "no compression - the same gain at every level  " + makeup + "\n";
    if (r.shape == "irregular")
        return head + "no compressor curve - the gain wanders " + fixed (r.fitErrorDb, 2) + " dB RMS with level  " + makeup + "\n";
    if (r.shape == "gate")
        return head + "gates below " + fixed (r.thresholdDb, 2) + " dB  " + makeup + "\n";

    // Times need the burst to push the compressor into at least a decibel of gain reduction.
    const auto untimed = r.shape == "compressor" && r.attackMs < 0.0 && r.releaseMs < 0.0;
    // The hint is added only when a compressor got neither time. It separates a burst that never
    // reached the threshold (threshold -20 dB, burst -24 dB asks to raise --burst) from one that
    // crossed it but drew too little reduction.
    const auto why = ! untimed ? juce::String()
                   : r.burstHighDb < r.thresholdDb ? "  (the burst stays below the threshold: raise --burst)"
                                                   : "  (the burst drew less than 1 dB of gain reduction)";

    return head + "thresh " + fixed (r.thresholdDb, 2) + " dB  ratio " + ratioText (r) + "  knee " + fixed (r.kneeDb, 2) + " dB  " + makeup
         + "  attack " + timeOrDash (r.attackMs, r.timeResolutionMs) + "  release " + timeOrDash (r.releaseMs, r.timeResolutionMs) + why + "\n";
}

/** One run as the document lists it: only a compressor's or an expander's curve has a ratio and
    a knee, only a compressor's times. */
juce::var runFigures (const TrDynamicsResult& r)
{
    using namespace TrBenchJson;
    // Fields that do not apply to the shape are written as JSON null rather than as a number.
    // Attack and release are also null when negative, meaning unmeasured.
    const auto curve = r.shape == "compressor" || r.shape == "expander";
    const auto time = [&] (double ms) { return r.shape == "compressor" && ms >= 0.0 ? figure (ms, 1) : juce::var(); };
    return object ({ { "shape", r.shape },
                     { "threshold_db", curve || r.shape == "gate" ? figure (r.thresholdDb, 2) : juce::var() },
                     { "ratio", curve ? figure (r.ratio, 2) : juce::var() },
                     { "knee_db", curve ? figure (r.kneeDb, 2) : juce::var() },
                     { "makeup_db", figure (r.makeupDb, 3) },
                     { "fit_error_db", figure (r.fitErrorDb, 2) },
                     { "attack_ms", time (r.attackMs) },
                     { "release_ms", time (r.releaseMs) },
                     { "time_resolution_ms", figure (r.timeResolutionMs, 1) },
                     { "time_variant", r.timeVariant },
                     { "has_tail", r.hasTail },
                     { "delay_samples", r.delaySamples } });
}

/** The same shape, and figures within what a cleanly reset plugin repeats: make-up 0.1 dB,
    threshold 1 dB, the reduction slope (1 - 1/ratio) 0.02. */
bool consistent (const TrDynamicsResult& first, const TrDynamicsResult& later)
{
    // Shape and make-up are compared for every shape: make-up values of 1.00 and 1.15 dB differ by
    // more than 0.1 and fail.
    if (later.shape != first.shape || std::abs (later.makeupDb - first.makeupDb) > 0.1)
        return false;
    // These shapes carry no threshold or ratio, so shape and make-up are all there is to compare.
    if (first.shape == "linear" || first.shape == "irregular")
        return true;
    if (std::abs (later.thresholdDb - first.thresholdDb) > 1.0)
        return false;

    // The ratio is compared as 1/ratio, so very high ratios count as close. Ratios 10 and 20 give
    // 0.10 and 0.05, a gap of 0.05, which fails. Ratios 1.50 and 1.52 give a gap of about 0.009,
    // which passes. A gate has no ratio and passes once its threshold matches.
    return first.shape == "gate" || std::abs (1.0 / later.ratio - 1.0 / first.ratio) <= 0.02;
}

/** Why runs of one plugin disagree, as far as the runs themselves tell. */
juce::String inconsistencyCause (const TrDynamicsResult& r, bool irregular)
{
    // The causes are tried in order, so a plugin with both a tail and modulation names both. The
    // irregular shape is only blamed when neither flag is set.
    if (r.hasTail && r.timeVariant)
        return "its tail and its modulation outlast the gap between runs";
    if (r.hasTail)
        return "its tail outlasts the gap between runs (a reverb or delay)";
    if (r.timeVariant)
        return "it modulates itself (an LFO), so no two runs meet it in the same state";
    if (irregular)
        return "its gain wanders from step to step, as a modulated or ringing plugin's does";
    return "plugin state does not reset cleanly";
}
}

int runDynamicsBenchMode (const juce::StringArray& args)
{
    // readArgs yields nothing when the command line is unusable; the mode then ends with status 1.
    const auto options = TrBenchRun::readArgs (args, "--bench-dyn");
    if (! options)
        return 1;

    TrDynamicsAnalyzer::Params params;
    params.sampleRate = options->number ("--sr", params.sampleRate);
    params.blockSize = TrBenchRun::blockSize;
    params.externalSidechain = options->has ("--sc");

    juce::String burstProblem;
    // An absent --burst, or "auto", leaves the analyzer's own burst settings untouched.
    if (options->has ("--burst") && options->text ("--burst") != "auto")
    {
        params.autoBurst = false;
        const auto burst = TrNumberFormat::read (options->text ("--burst"));
        // An unreadable --burst sets burstProblem below, which stops the mode before any run.
        params.burstHighDb = burst.value_or (0.0);
        burstProblem = burst ? TrParamChecks::level (params.burstHighDb, "--burst")
                             : "--burst must be a level in dB or auto, got " + options->text ("--burst");
    }

    // Two runs by default, so that consistency is checked without asking for it.
    const auto runs = options->integer ("--runs", 2);
    // firstProblem reports the first non-empty message; an empty string marks a check that passed.
    const auto problem = TrParamChecks::firstProblem ({ TrParamChecks::sampleRate (params.sampleRate, "--sr"),
                                                        runs < 1 || runs > maxRuns ? "--runs must be from 1 to 20, got " + juce::String (runs) : juce::String(),
                                                        burstProblem });
    if (problem.isNotEmpty())
        return TrBenchRun::fail (problem);

    // The JSON settings record the burst as the text "auto" or as the level in dB, matching how it
    // was chosen.
    TrBenchJson::settings (params.sampleRate, options->all ("--param"),
                           { { "runs", runs }, { "external_sidechain", params.externalSidechain },
                             { "burst_high_dbfs", params.autoBurst ? juce::var ("auto") : juce::var (params.burstHighDb) } });
    TrSlotManager manager;
    auto& slot = manager.slot (0);
    // The --param values and the sample rate are applied at load time, before any run.
    if (! TrBenchRun::load (slot, options->path(), params.sampleRate, options->all ("--param")))
        return 1;

    juce::Array<juce::var> runFiguresList;

    // Holds a copy of run 1's result, the reference that every later run is compared with.
    TrDynamicsResult first;
    bool allConsistent = true;
    // These flags are ORed over all runs, so a tail that shows only in a later run still counts.
    bool tail = false, modulated = false, irregular = false;

    for (int k = 1; k <= runs; ++k)
    {
        // Every run uses the same loaded instance, so any state the plugin keeps carries over from
        // one run to the next; the consistency test depends on that.
        const auto result = TrDynamicsAnalyzer::run (slot, params, nullptr, {});
        // An analyzer error ends the mode with status 1. Lines already printed for earlier runs
        // stay, but no "results" entry is set.
        if (result.error.isNotEmpty())
        {
            TrConsole::print ("error (run " + juce::String (k) + "): " + result.error + "\n");
            TrBenchJson::fail ("run " + juce::String (k) + ": " + result.error);
            return 1;
        }

        TrConsole::print (runLine (k, result));
        runFiguresList.add (runFigures (result));
        tail = tail || result.hasTail;
        modulated = modulated || result.timeVariant;
        irregular = irregular || result.shape == "irregular";

        // The burst line is printed once, right after run 1's line, from run 1's levels.
        if (k == 1)
        {
            first = result;
            TrConsole::print ("burst:  " + fixed (result.burstLowDb, 1) + " -> " + fixed (result.burstHighDb, 1) + " dBFS"
                              + (params.autoBurst ? " (auto)" : "") + (result.externalSidechain ? "  via ext sidechain" : "") + "\n");
        }
        else if (! consistent (first, result))
        {
            allConsistent = false;
        }
    }

    // The copy of run 1 takes the pooled tail and modulation flags, so inconsistencyCause sees
    // what any run showed. The irregular flag is passed beside it because the copy's shape is run
    // 1's.
    auto causes = first;
    causes.hasTail = tail;
    causes.timeVariant = modulated;
    const auto cause = allConsistent ? juce::String() : inconsistencyCause (causes, irregular);
    TrBenchJson::set ("results", TrBenchJson::object ({ { "burst_low_dbfs", TrBenchJson::figure (first.burstLowDb, 1) },
                                                        { "burst_high_dbfs", TrBenchJson::figure (first.burstHighDb, 1) },
                                                        { "runs", runFiguresList },
                                                        { "consistent", allConsistent },
                                                        { "inconsistency_cause", cause.isEmpty() ? juce::var() : juce::var (cause) } }));
    // The verdict rests on run 1 alone, whether or not later runs agree with it.
    const auto verdict = TrVerdict::forDynamics (first);
    TrBenchJson::set ("verdict", TrBenchJson::verdict (verdict));
    TrConsole::print ((allConsistent ? juce::String ("CONSISTENT across runs") : "INCONSISTENT across runs - " + cause) + "\n"
                      + "verdict: " + TrBenchRun::verdictText (verdict) + "\n");
    // Status 2 separates an inconsistent plugin from a failure, which returns 1.
    return allConsistent ? 0 : 2;
}
