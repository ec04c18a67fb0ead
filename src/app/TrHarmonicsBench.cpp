/*
 * Runs three bench modes built on the harmonics analyzer: a single-tone measurement, a THD sweep
 * over frequency or level, and a two-tone IMD test. Each mode reads its options into the
 * analyzer's parameter struct and checks them, stopping at the first problem. It then records the
 * settings in the JSON document and passes the analyzer's run function, a text report builder and
 * a JSON figures writer to TrBenchRun::measureAndReport. The report builders format a result for
 * the console, and the figures writers set the "results" and "verdict" entries.
 */
#include "TrHarmonicsBench.h"

#include "TrBenchArgs.h"
#include "TrBenchRun.h"
#include "analyzers/TrHarmonicsAnalyzer.h"
#include "analyzers/TrParamChecks.h"
#include "base/TrConsole.h"
#include "results/TrNumberFormat.h"
#include "verdicts/TrVerdict.h"

#include <cmath>

namespace
{
using TrNumberFormat::fixed;
using TrNumberFormat::padded;
using TrNumberFormat::plain;

// Sweep values that are not finite, such as THD at a point with no harmonic below Nyquist, print
// as "-" instead of "nan" or "inf".
juce::String fixedOrDash (float value)
{
    return std::isfinite (value) ? fixed (value, 2) : juce::String ("-");
}

juce::String harmonicsReport (const TrPluginSlot& slot, const TrHarmonicsResult& r)
{
    // Alias bin 0 means nothing folded back. Otherwise isRealAlias tells a spur standing above the
    // noise apart from a peak that is only noise.
    const auto alias = r.aliasPeakBin == 0 ? juce::String ("none (no harmonic up to the 64th folds back)")
                                           : fixed (r.aliasPeakDb, 2) + " dB" + (isRealAlias (r) ? "" : "  (at the noise, not a real spur)");
    // A spur is shown only when its level is above TrSentinel::notMeasuredDb; at or below that
    // value it reads "none".
    const auto spur = r.spurDb > TrSentinel::notMeasuredDb ? fixed (r.spurDb, 2) + " dB at " + fixed (r.spurHz, 1) + " Hz (not from the tone)"
                                                           : juce::String ("none");
    const auto verdict = TrVerdict::forHarmonics (r);

    juce::String out;
    // THD is not finite when no harmonic lies below Nyquist: a 15 kHz tone at 48 kHz has H2 at 30
    // kHz, above 24 kHz, so THD prints "n/a". A time-variant plugin gets a warning on the repeat
    // line.
    out << "plugin:      " << TrBenchRun::pluginLine (slot) << "\n"
        << "freq:        " << plain (r.frequencyHz) << " Hz (bin " << r.bin << ")\n"
        << "level:       " << plain (r.levelDb) << " dBFS @ " << plain (r.sampleRate) << " Hz\n"
        << "THD:         "
        << (std::isfinite (r.thdDb) ? fixed (r.thdDb, 2) + " dB (" + fixed (r.thdPercent, 4) + " %)"
                                    : juce::String ("n/a (no harmonic below Nyquist)"))
        << "\n"
        << "THD+N:       " << fixed (r.thdnDb, 2) << " dB\n"
        << "alias peak:  " << alias << "\n"
        << "spur:        " << spur << "\n"
        << "noise floor: " << fixed (r.noiseFloorDb, 2) << " dB\n"
        << "DC:          " << fixed (r.dcDb, 2) << " dB\n"
        << "true peak:   " << fixed (r.truePeakDb, 2) << " dBTP\n"
        << "repeat:      " << fixed (r.repeatDeltaDb, 4) << " dB"
        << (r.timeVariant ? "  (!) TIME-VARIANT - re-fundamental metrics unreliable" : "") << "\n"
        << "latency:     " << r.latencySamples << " smp\n"
        << "CPU:         " << fixed (r.cpuNsPerSample, 1) << " ns/smp\n"
        << "verdict:     " << TrBenchRun::verdictText (verdict) << "\n";
    return out;
}

juce::String sweepReport (const TrPluginSlot& slot, const TrThdSweepResult& r)
{
    const auto title = r.vsLevel ? "THD vs level, tone " + fixed (r.frequencyHz, 1) + " Hz"
                                 : "THD vs frequency @ " + fixed (r.levelDb, 0) + " dBFS";
    // The alias column is filled only when there is one alias value per point; otherwise every row
    // shows "-" there.
    const auto aliasComplete = r.aliasDb.size() == r.x.size();

    juce::String out;
    out << "plugin:  " << TrBenchRun::pluginLine (slot) << "\n"
        << "sweep:   " << title << " @ " << plain (r.sampleRate) << " Hz, N " << r.fftSize << "\n"
        << (r.vsLevel ? "  dBFS" : "    Hz")
        << "     THD dB    THD+N dB    ALIAS dB      H2 dB      H3 dB      H4 dB      H5 dB\n";

    // Each point gives one row. The first column is the level with one decimal, or the frequency
    // with none.
    for (size_t i = 0; i < r.x.size(); ++i)
    {
        out << "  " << padded (fixed (r.x[i], r.vsLevel ? 1 : 0), 7) << "  " << padded (fixedOrDash (r.thdDb[i]), 9) << "  "
            << padded (fixedOrDash (r.thdnDb[i]), 9) << "    "
            << padded (aliasComplete ? fixedOrDash (r.aliasDb[i]) : juce::String ("-"), 9);

        // One column is printed per harmonic series; the header names H2 to H5, so the columns
        // line up only with four series.
        for (const auto& harmonic : r.harmonicDb)
            out << "  " << padded (fixedOrDash (harmonic[i]), 9);

        out << "\n";
    }

    return out;
}

void harmonicsFigures (const TrHarmonicsResult& r)
{
    using namespace TrBenchJson;
    // thd_percent is null when THD is not finite, alias_peak_db when bin 0 means no alias, spur_hz
    // when no spur was measured, and repeat_delta_db when the delta is negative.
    set ("results", object ({ { "frequency_hz", figure (r.frequencyHz, 3) },
                              { "bin", r.bin },
                              { "level_dbfs", figure (r.levelDb, 2) },
                              { "thd_db", figure (r.thdDb, 2) },
                              { "thd_percent", std::isfinite (r.thdDb) ? figure (r.thdPercent, 4) : juce::var() },
                              { "thdn_db", decibels (r.thdnDb, 2) },
                              { "alias_peak_db", r.aliasPeakBin == 0 ? juce::var() : decibels (r.aliasPeakDb, 2) },
                              { "alias_is_real", isRealAlias (r) },
                              { "spur_db", decibels (r.spurDb, 2) },
                              { "spur_hz", r.spurDb > TrSentinel::notMeasuredDb ? figure (r.spurHz, 1) : juce::var() },
                              { "noise_floor_db", decibels (r.noiseFloorDb, 2) },
                              { "dc_db", decibels (r.dcDb, 2) },
                              { "fundamental_dbfs", decibels (r.fundamentalDbfs, 2) },
                              { "true_peak_dbtp", decibels (r.truePeakDb, 2) },
                              { "repeat_delta_db", r.repeatDeltaDb < 0.0 ? juce::var() : figure (r.repeatDeltaDb, 4) },
                              { "time_variant", r.timeVariant },
                              { "latency_samples", r.latencySamples },
                              { "cpu_ns_per_sample", figure (r.cpuNsPerSample, 1) } }));
    set ("verdict", verdict (TrVerdict::forHarmonics (r)));
}

void sweepFigures (const TrThdSweepResult& r)
{
    using namespace TrBenchJson;
    // Indices past a series' end give null, so a series shorter than the points list, such as the
    // alias series, cannot be read out of range.
    const auto at = [] (const std::vector<float>& v, size_t i) { return i < v.size() ? figure (v[i], 2) : juce::var(); };
    juce::Array<juce::var> points;
    for (size_t i = 0; i < r.x.size(); ++i)
        points.add (object ({ { r.vsLevel ? "level_dbfs" : "frequency_hz", figure (r.x[i], r.vsLevel ? 1 : 4) },
                              { "thd_db", at (r.thdDb, i) },
                              { "thdn_db", at (r.thdnDb, i) },
                              { "alias_db", at (r.aliasDb, i) },
                              { "h2_db", at (r.harmonicDb[0], i) },
                              { "h3_db", at (r.harmonicDb[1], i) },
                              { "h4_db", at (r.harmonicDb[2], i) },
                              { "h5_db", at (r.harmonicDb[3], i) } }));

    set ("results", object ({ { "vs", r.vsLevel ? "level" : "freq" },
                              { "frequency_hz", figure (r.frequencyHz, 1) },
                              { "level_dbfs", figure (r.levelDb, 1) },
                              { "fft_size", r.fftSize },
                              { "points", points } }));
    set ("verdict", verdict (TrVerdict::forThdSweep (r)));
}

void imdFigures (const TrImdResult& r)
{
    using namespace TrBenchJson;
    // d2_db and d3_db are always written here, although the text report shows them only for CCIF.
    set ("results", object ({ { "standard", r.standard },
                              { "f1_hz", figure (r.f1Hz, 1) },
                              { "f2_hz", figure (r.f2Hz, 1) },
                              { "level_dbfs", figure (r.levelDb, 2) },
                              { "fft_size", r.fftSize },
                              { "imd_db", decibels (r.imdDb, 2) },
                              { "imd_percent", figure (r.imdPercent, 4) },
                              { "d2_db", decibels (r.d2Db, 2) },
                              { "d3_db", decibels (r.d3Db, 2) },
                              { "noise_floor_db", decibels (r.noiseFloorDb, 2) },
                              { "latency_samples", r.latencySamples } }));
    set ("verdict", verdict (TrVerdict::forImd (r)));
}

juce::String imdReport (const TrPluginSlot& slot, const TrImdResult& r)
{
    juce::String out;
    out << "plugin:      " << TrBenchRun::pluginLine (slot) << "\n"
        << "test:        IMD " << r.standard << "  f1 " << fixed (r.f1Hz, 1) << " Hz + f2 " << fixed (r.f2Hz, 1) << " Hz @ "
        << plain (r.levelDb) << " dBFS peak, " << plain (r.sampleRate) << " Hz, N " << r.fftSize << "\n"
        << "IMD:         " << fixed (r.imdDb, 2) << " dB (" << fixed (r.imdPercent, 4) << " %)\n";

    // Only the CCIF test prints the separate d2 and d3 products.
    if (r.standard == "CCIF")
        out << "d2:          " << fixed (r.d2Db, 2) << " dB\n"
            << "d3:          " << fixed (r.d3Db, 2) << " dB\n";

    out << "noise floor: " << fixed (r.noiseFloorDb, 2) << " dB\n"
        << "latency:     " << r.latencySamples << " smp\n";
    return out;
}

}

int runHarmonicsBenchMode (const juce::StringArray& args)
{
    const auto options = TrBenchRun::readArgs (args, "--bench");
    if (! options)
        return 1;

    TrHarmonicsAnalyzer::Params params;
    params.frequencyHz = options->number ("--freq", params.frequencyHz);
    params.levelDb = options->number ("--level", params.levelDb);
    params.sampleRate = options->number ("--sr", params.sampleRate);
    // The FFT size comes straight from --fft and is checked by fftSize below before the analyzer
    // sees it.
    params.fftSize = options->integer ("--fft", params.fftSize);
    params.blockSize = TrBenchRun::blockSize;

    const auto problem = TrParamChecks::firstProblem ({ TrParamChecks::sampleRate (params.sampleRate, "--sr"),
                                                        TrParamChecks::frequency (params.frequencyHz, params.sampleRate, "--freq"),
                                                        TrParamChecks::level (params.levelDb, "--level"),
                                                        TrParamChecks::fftSize (params.fftSize, "--fft") });
    if (problem.isNotEmpty())
        return TrBenchRun::fail (problem);

    TrBenchJson::settings (params.sampleRate, options->all ("--param"),
                           { { "frequency_hz", params.frequencyHz }, { "level_dbfs", params.levelDb }, { "fft_size", params.fftSize } });
    // measureAndReport receives the analyzer's run function together with the text and JSON
    // formatters for its result.
    return TrBenchRun::measureAndReport (*options, params.sampleRate, params, TrHarmonicsAnalyzer::run, harmonicsReport, harmonicsFigures);
}

int runThdBenchMode (const juce::StringArray& args)
{
    const auto options = TrBenchRun::readArgs (args, "--bench-thd");
    if (! options)
        return 1;

    TrHarmonicsAnalyzer::SweepParams params;
    // Only "--vs level" selects a level sweep; any other value, or none, sweeps frequency.
    params.vsLevel = options->text ("--vs") == "level";
    params.frequencyHz = options->number ("--freq", params.frequencyHz);
    params.levelDb = options->number ("--level", params.levelDb);
    params.sampleRate = options->number ("--sr", params.sampleRate);
    // The point count is raised to at least 2 before the checks run, so --points 0 or 1 becomes 2
    // silently.
    params.points = std::max (2, options->integer ("--points", params.points));
    params.blockSize = TrBenchRun::blockSize;

    const auto problem = TrParamChecks::firstProblem ({ TrParamChecks::sampleRate (params.sampleRate, "--sr"),
                                                        TrParamChecks::frequency (params.frequencyHz, params.sampleRate, "--freq"),
                                                        TrParamChecks::level (params.levelDb, "--level"),
                                                        TrParamChecks::points (params.points, "--points") });
    if (problem.isNotEmpty())
        return TrBenchRun::fail (problem);

    TrBenchJson::settings (params.sampleRate, options->all ("--param"),
                           { { "vs", params.vsLevel ? "level" : "freq" }, { "frequency_hz", params.frequencyHz },
                             { "level_dbfs", params.levelDb }, { "points", params.points } });
    return TrBenchRun::measureAndReport (*options, params.sampleRate, params, TrHarmonicsAnalyzer::runThdSweep, sweepReport, sweepFigures);
}

int runImdBenchMode (const juce::StringArray& args)
{
    const auto options = TrBenchRun::readArgs (args, "--bench-imd");
    if (! options)
        return 1;

    TrHarmonicsAnalyzer::ImdParams params;
    // Only "--imd ccif" selects CCIF; anything else runs SMPTE.
    params.ccif = options->text ("--imd") == "ccif";
    params.levelDb = options->number ("--level", params.levelDb);
    params.sampleRate = options->number ("--sr", params.sampleRate);
    params.fftSize = options->integer ("--fft", params.fftSize);
    params.blockSize = TrBenchRun::blockSize;

    // The sample-rate limit depends on the chosen standard, so this check is picked by
    // params.ccif.
    const auto problem = TrParamChecks::firstProblem ({ TrParamChecks::sampleRate (params.sampleRate, "--sr"),
                                                        TrParamChecks::level (params.levelDb, "--level"),
                                                        TrParamChecks::fftSize (params.fftSize, "--fft"),
                                                        params.ccif ? TrParamChecks::ccifSampleRate (params.sampleRate, "--sr")
                                                                    : TrParamChecks::smpteSampleRate (params.sampleRate, "--sr") });
    if (problem.isNotEmpty())
        return TrBenchRun::fail (problem);

    TrBenchJson::settings (params.sampleRate, options->all ("--param"),
                           { { "imd", params.ccif ? "ccif" : "smpte" }, { "level_dbfs", params.levelDb }, { "fft_size", params.fftSize } });
    return TrBenchRun::measureAndReport (*options, params.sampleRate, params, TrHarmonicsAnalyzer::runImd, imdReport, imdFigures);
}
