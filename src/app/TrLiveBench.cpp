/*
 * Compares the live multisine response estimate with a swept measurement of the same plugin in
 * slot A. runLiveBenchMode checks the options and settles the CSV path before loading the plugin.
 * liveSnapshot then streams the plugin through TrLiveEngine in real-time mode and keeps the curve
 * it last published. Next the sweep is measured on the same slot and resampled onto the live
 * curve's frequency grid. Both curves are scored by jaggedness and written out by csvText. The
 * slot's non-realtime flag is switched off only for the live run and is back on before the sweep.
 */
#include "TrLiveBench.h"

#include "TrBenchRun.h"
#include "analyzers/TrFreqResponseAnalyzer.h"
#include "analyzers/TrParamChecks.h"
#include "base/TrSafeFiles.h"
#include "engines/TrLiveEngine.h"
#include "export/TrFileWrite.h"
#include "hosting/TrPrivateTemp.h"
#include "results/TrNumberFormat.h"
#include "ui/TrLiveView.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
using TrNumberFormat::fixed;
using TrNumberFormat::plain;

// Frequencies of the printed table rows. Each row shows the curve point nearest to its frequency,
// not an interpolated value.
constexpr double tableHz[] { 30.0, 100.0, 300.0, 1000.0, 3000.0, 10000.0, 20000.0 };

// Linear search for the point closest in Hz. On a tie the earlier index wins because the
// comparison is strict, and an empty or one-point vector gives 0.
size_t nearestIndex (const std::vector<float>& freqHz, double hz)
{
    size_t best = 0;
    for (size_t i = 1; i < freqHz.size(); ++i)
        if (std::abs (freqHz[i] - hz) < std::abs (freqHz[best] - hz))
            best = i;
    return best;
}

// Text report of one live curve: the header lines, then one row per tableHz entry, read at the
// nearest grid point.
juce::String liveReport (const TrCurveResult& r)
{
    juce::String out;
    out << "plugin:      " << r.pluginName << " (live multisine)\n"
        << "level:       " << plain (r.levelDb) << " dBFS peak @ " << plain (r.sampleRate) << " Hz\n"
        << "gain @ 1k:   " << fixed (r.gainAt1kDb, 2) << " dB\n"
        << "latency:     reported " << r.reportedLatency << " smp, live-measured " << fixed (r.measuredLatency, 1)
        << " smp (whole excitation periods of " << TrLiveStimulus::Multisine::period << " smp as reported)\n"
        << "curve (Hz, dB, deg):\n";
    for (auto hz : tableHz)
    {
        const auto k = nearestIndex (r.freqHz, hz);
        out << "  " << juce::String (static_cast<int> (hz)) << "  " << fixed (r.magDb[k], 2) << "  " << fixed (r.phaseDeg[k], 1) << "\n";
    }
    return out;
}

/** Streams the plugin in slot A for the given time and keeps the last live curve it published. */
/** The last frames of the run; the first refused frame instead, when there was one: a plugin that
    failed once has failed. */
std::vector<TrCurveResult> liveSnapshot (TrSlotManager& manager, double sampleRate, double levelDb, double seconds)
{
    // Slot 0 is slot A. Its lock is held only around each switch of the realtime flag, not across
    // the streaming loop.
    auto& slot = manager.slot (0);
    {
        // As in the window: the plugin plays in real time.
        const juce::ScopedLock sl (slot.lock);
        slot.instance->setNonRealtime (false);
    }

    // The engine plays in curve mode at the requested level and rate. The loop below polls it for
    // results.
    TrLiveEngine engine (manager);
    TrLiveSettings settings;
    settings.mode = TrLiveSettings::Mode::curve;
    settings.levelDb = levelDb;
    settings.sampleRate = sampleRate;
    engine.setSettings (settings);

    // Counted as elapsed time, which survives the millisecond counter's wrap.
    const auto start = juce::Time::getMillisecondCounter();
    const auto duration = static_cast<juce::uint32> (seconds * 1000.0);
    std::vector<TrCurveResult> snapshot;
    int startsPrinted = 0;
    // Every 100 ms the loop prints any new curve starts, then replaces the snapshot with the
    // newest non-empty results. An error in the first result ends the loop at once, so a refused
    // frame is returned instead of being overwritten by later, clean frames.
    while (juce::Time::getMillisecondCounter() - start < duration)
    {
        juce::Thread::sleep (100);
        TrLiveView::printCurveStarts (engine, startsPrinted);
        if (auto latest = engine.curveResults(); ! latest.empty())
        {
            snapshot = std::move (latest);
            if (snapshot.front().error.isNotEmpty())
                break;
        }
    }
    // One more print catches starts published during the last sleep. The engine is then reset to
    // default settings before the plugin goes back to non-realtime for the sweep that follows.
    TrLiveView::printCurveStarts (engine, startsPrinted);
    engine.setSettings ({});

    const juce::ScopedLock sl (slot.lock);
    slot.instance->setNonRealtime (true);
    return snapshot;
}

// Writes CSV rows on the live grid, with lines ending in CRLF. A NaN sweep value, which marks a
// point outside the sweep's range, leaves its field empty. sweepAtLive needs one value per
// live.freqHz entry, and resample gives exactly at.size() values.
juce::String csvText (const TrCurveResult& live, const std::vector<double>& sweepAtLive)
{
    juce::String text ("freqHz,liveDb,sweepDb\r\n");
    for (size_t i = 0; i < live.freqHz.size(); ++i)
        text << fixed (live.freqHz[i], 2) << "," << fixed (live.magDb[i], 4) << ","
             << (std::isfinite (sweepAtLive[i]) ? fixed (sweepAtLive[i], 4) : juce::String()) << "\r\n";
    return text;
}
}

std::vector<double> TrLiveBench::resample (const std::vector<float>& freqHz, const std::vector<float>& db, const std::vector<float>& at)
{
    // Every output starts as NaN. Any frequency outside the curve stays NaN, and so does every
    // frequency when the input has fewer than two points or mismatched sizes.
    std::vector<double> out (at.size(), std::nan (""));
    if (freqHz.size() < 2 || db.size() != freqHz.size())
        return out;

    size_t j = 0;
    for (size_t i = 0; i < at.size(); ++i)
    {
        const auto f = static_cast<double> (at[i]);
        // The range test is written negated so that a NaN frequency, which fails both comparisons,
        // is skipped too.
        if (! (f >= freqHz.front() && f <= freqHz.back()))
            continue;
        // j moves forward while the next point is still below f, and back while the current point
        // is above f. Sorted `at` values therefore cost one pass, and unsorted ones still find
        // their bracket. The bound j + 2 < size keeps j + 1 a valid index.
        while (j + 2 < freqHz.size() && freqHz[j + 1] < f)
            ++j;
        while (j > 0 && freqHz[j] > f)
            --j;
        // Interpolation is linear in log frequency. For points at 100 Hz / 0 dB and 1000 Hz / -20
        // dB, f = 316.2 Hz gives t = 0.5 and so -10 dB. Two equal frequencies give t = 0, which
        // returns the lower point's value.
        const auto lo = std::log (static_cast<double> (freqHz[j])), hi = std::log (static_cast<double> (freqHz[j + 1]));
        const auto t = hi > lo ? (std::log (f) - lo) / (hi - lo) : 0.0;
        out[i] = db[j] + t * (static_cast<double> (db[j + 1]) - db[j]);
    }
    return out;
}

double TrLiveBench::jaggedness (const std::vector<float>& freqHz, const std::vector<double>& db)
{
    double sum = 0.0;
    int count = 0;
    // Each i scores the curvature at point i + 1 from its two neighbours. The loop stops where
    // either vector runs out.
    for (size_t i = 0; i + 2 < db.size() && i + 1 < freqHz.size(); ++i)
    {
        const auto middle = freqHz[i + 1];
        if (middle < 100.0f || middle > 15000.0f)
            continue;
        // The second difference is zero along a straight run. Values 0, 1, 0 dB give c = -2, and
        // that triple alone would give a jaggedness of 2 dB. A NaN from resample drops the triple
        // from both the sum and the count.
        const auto c = db[i] - 2.0 * db[i + 1] + db[i + 2];
        if (! std::isfinite (c))
            continue;
        sum += c * c;
        ++count;
    }
    return count > 0 ? std::sqrt (sum / count) : 0.0;
}

juce::File TrLiveBench::defaultCsv (juce::String& error)
{
    // Only a folder of this user's own that no one else may enter: anything else could hold a
    // link planted by another user.
    if (const auto* runtime = std::getenv ("XDG_RUNTIME_DIR"); runtime != nullptr && runtime[0] == '/')
    {
        struct stat info {};
        // lstat does not follow links, so a link at that path is not taken for the folder. The
        // mode test requires that no group or other permission bits are set.
        if (lstat (runtime, &info) == 0 && S_ISDIR (info.st_mode) && info.st_uid == getuid() && (info.st_mode & 0077) == 0)
            return juce::File (juce::String::fromUTF8 (runtime)).getChildFile (csvName);
    }

    // Beside the private folder, not in it: that one goes when the run ends.
    const auto privateFolder = TrPrivateTemp::folder();
    // With no private folder known, the parent is /tmp. Trailing slashes are trimmed so the
    // pattern has a single separator.
    const auto parent = privateFolder != juce::File() ? privateFolder.getParentDirectory().getFullPathName() : juce::String ("/tmp");
    auto pattern = (parent.trimCharactersAtEnd ("/") + "/TESTRIG-live-XXXXXX").toStdString();
    // mkdtemp replaces the trailing XXXXXX with a unique name and creates the folder with
    // owner-only access. On failure errno says why, and an invalid File is returned with error
    // set.
    if (mkdtemp (pattern.data()) == nullptr)
    {
        error = "cannot make a folder for the CSV in " + parent + ": " + juce::String (std::strerror (errno)) + " - name a file with --csv";
        return {};
    }
    return juce::File (juce::String::fromUTF8 (pattern.c_str())).getChildFile (csvName);
}

int runLiveBenchMode (const juce::StringArray& args)
{
    const auto options = TrBenchRun::readArgs (args, "--bench-live");
    if (! options)
        return 1;

    const auto sampleRate = options->number ("--sr", 48000.0);
    const auto levelDb = options->number ("--level", -12.0);
    const auto seconds = options->number ("--seconds", 4.0);
    // All three values are checked together and only the first problem is reported. The seconds
    // are raised to minLiveSeconds later, at the liveSnapshot call, after this check has seen the
    // value as given.
    const auto problem = TrParamChecks::firstProblem ({ TrParamChecks::sampleRate (sampleRate, "--sr"), TrParamChecks::level (levelDb, "--level"),
                                                        TrParamChecks::liveSeconds (seconds, "--seconds") });
    if (problem.isNotEmpty())
        return TrBenchRun::fail (problem);

    // Known before the plugin runs: a place that cannot be had fails the run at once.
    juce::String csvProblem;
    // --csv is resolved against the working directory. Without it defaultCsv is tried, and any
    // error it sets stops the run before a plugin is loaded.
    const auto csv = options->has ("--csv") ? juce::File::getCurrentWorkingDirectory().getChildFile (options->text ("--csv"))
                                            : TrLiveBench::defaultCsv (csvProblem);
    if (csvProblem.isNotEmpty())
        return TrBenchRun::fail (csvProblem);
    // Replaceability is checked now, so a refused path fails before the live run and the sweep are
    // spent.
    if (const auto refusal = TrSafeFiles::whyNotReplaceable (csv); refusal.isNotEmpty())
        return TrBenchRun::fail (TrFileWrite::couldNotWrite (csv) + ": " + refusal);

    TrSlotManager manager;
    auto& slot = manager.slot (0);
    if (! TrBenchRun::load (slot, options->path(), sampleRate, options->all ("--param")))
        return 1;

    // A snapshot whose first curve carries an error ends the run with that error. Otherwise the
    // first curve is the one reported and compared.
    const auto snapshot = liveSnapshot (manager, sampleRate, levelDb, std::max (TrParamChecks::minLiveSeconds, seconds));
    if (snapshot.empty())
        return TrBenchRun::fail ("no live snapshot produced");
    if (snapshot.front().error.isNotEmpty())
        return TrBenchRun::fail (snapshot.front().error);
    const auto& live = snapshot.front();
    TrConsole::print (liveReport (live));

    // The sweep uses fixed settings: left channel, 2048 points, a 2 s sweep with a 1.5 s tail, and
    // no repeat. The progress value is handed to the analyzer but never read here, and the cancel
    // callback never cancels.
    TrFreqResponseAnalyzer::Params params;
    params.levelDb = -12.0;
    params.sampleRate = sampleRate;
    params.blockSize = TrBenchRun::blockSize;
    params.sweepSeconds = 2.0;
    params.tailSeconds = 1.5;
    params.points = 2048;
    params.repeat = false;
    params.channel = TrChannelMode::left;
    std::atomic<float> progress { 0.0f };
    const auto sweep = TrFreqResponseAnalyzer::run (slot, params, &progress, [] { return false; });
    if (sweep.error.isNotEmpty())
        return TrBenchRun::fail ("the sweep failed: " + sweep.error);

    // Both curves on the live grid, so that they are compared point for point.
    const auto sweepAtLive = TrLiveBench::resample (sweep.freqHz, sweep.magDb, live.freqHz);
    // The live magnitudes are widened to double so that both curves go through the same jaggedness
    // over the same live frequency grid.
    const auto jLive = TrLiveBench::jaggedness (live.freqHz, std::vector<double> (live.magDb.begin(), live.magDb.end()));
    const auto jSweep = TrLiveBench::jaggedness (live.freqHz, sweepAtLive);

    juce::String out;
    // The ratio is printed only when the sweep's jaggedness is above zero, which keeps the
    // division defined.
    out << "\njaggedness (RMS 2nd-diff dB, 100 Hz..15 kHz):\n"
        << "  live  = " << fixed (jLive, 4) << " dB\n"
        << "  sweep = " << fixed (jSweep, 4) << " dB" << (jSweep > 0.0 ? "   ratio live/sweep = " + fixed (jLive / jSweep, 1) + "x" : juce::String()) << "\n";
    TrConsole::print (out);

    // The CSV is written last, after both reports are printed. A failed write ends the run through
    // fail with the writer's message.
    if (const auto written = TrFileWrite::replaceWithText (csv, csvText (live, sweepAtLive)); written.failed())
        return TrBenchRun::fail (written.getErrorMessage());
    TrConsole::print ("wrote " + csv.getFullPathName() + "\n");
    return 0;
}
