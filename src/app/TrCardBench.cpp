/*
 * Runs the headless report-card modes, which measure the harmonics of one plugin (--bench-card) or
 * of two (--bench-card-ab) and render a chart card as a PNG, or as a reveal video when the output
 * ends in .mp4. Each mode reads its arguments, checks the measurement options and whether the
 * output can be written before anything is loaded, then loads, measures and builds a
 * TrChart::Model with readout rows and verdicts for writeCard. The A/B mode also writes a
 * scoreboard PNG beside a PNG card.
 */
#include "TrCardBench.h"

#include "TrBenchArgs.h"
#include "TrBenchRun.h"
#include "analyzers/TrHarmonicsAnalyzer.h"
#include "analyzers/TrParamChecks.h"
#include "base/TrConsole.h"
#include "base/TrSafeFiles.h"
#include "chart/TrChartBuilder.h"
#include "export/TrFileWrite.h"
#include "export/TrReportCard.h"
#include "export/TrVideoExporter.h"
#include "hosting/TrApplyParams.h"
#include "hosting/TrLv2Bundles.h"
#include "look/UxFonts.h"
#include "look/UxPanelTheme.h"
#include "results/TrNumberFormat.h"
#include "settings/TrSettings.h"
#include "view/TrReadoutRows.h"

#include <atomic>
#include <cmath>
#include <unistd.h>

namespace
{
using TrNumberFormat::fixed;
using TrNumberFormat::plain;

// The bounds that --scale is held to by optionProblem.
constexpr double minScale = 0.25, maxScale = 8.0;

// The frequency and level come from the command line, defaulting to 1000 Hz and -6 dB. The rate,
// FFT size and channel are fixed, so every card is measured the same way.
TrHarmonicsAnalyzer::Params cardParams (const TrBenchArgs& options)
{
    TrHarmonicsAnalyzer::Params p;
    p.frequencyHz = options.number ("--freq", 1000.0);
    p.levelDb = options.number ("--level", -6.0);
    p.sampleRate = 48000.0;
    p.blockSize = TrBenchRun::blockSize;
    p.fftSize = 65536;
    p.channel = TrChannelMode::left;
    return p;
}

juce::String optionProblem (const TrBenchArgs& options, const TrHarmonicsAnalyzer::Params& p)
{
    // The scale is checked only after the frequency and level, so the first problem reported is a
    // measurement one. For example, --scale 10 is refused because 10 is above maxScale.
    const auto scale = options.number ("--scale", 2.0);
    auto problem = TrParamChecks::firstProblem ({ TrParamChecks::frequency (p.frequencyHz, p.sampleRate, "--freq"),
                                                  TrParamChecks::level (p.levelDb, "--level") });
    if (problem.isEmpty() && (scale < minScale || scale > maxScale))
        problem = "--scale must be between " + plain (minScale) + " and " + plain (maxScale) + ", got " + options.text ("--scale");
    return problem;
}

TrChart::Model cardModel (double sampleRate)
{
    TrChart::Model m;
    // The x axis runs to half the rate, which is 24000 Hz at the fixed 48 kHz.
    m.xAxis.max = sampleRate * 0.5;
    m.yAxis.min = -160.0;
    m.yAxis.max = 6.0;
    m.yAxis.label = "dB re fundamental";
    return m;
}

bool isVideo (const juce::String& output)
{
    // The output is resolved against the working folder, as writeCard resolves it, so both agree
    // on whether it is a video.
    return juce::File::getCurrentWorkingDirectory().getChildFile (output).hasFileExtension ("mp4");
}

int videoSize (int atScaleOne, double scale)
{
    // Truncates the scaled size: 960 at scale 2 gives 1920, and at scale 0.3 gives 288.
    return static_cast<int> (static_cast<float> (atScaleOne) * static_cast<float> (scale));
}

juce::File scoreboardBeside (const juce::File& card)
{
    // For "card.png" this gives "card_scoreboard.png" in the same folder.
    return card.getSiblingFile (card.getFileNameWithoutExtension() + "_scoreboard.png");
}

/** Renders the card, or its reveal video for an .mp4 output; prints its line or the error. */
bool writeCard (const TrChart::Model& model, const std::vector<ReadoutRow>& rows, const std::vector<TrVerdict::SlotVerdict>& verdicts,
                const TrReportCard::Meta& meta, float scale, const juce::String& output)
{
    // Relative outputs land in the working folder.
    const auto target = juce::File::getCurrentWorkingDirectory().getChildFile (output);
    if (isVideo (output))
    {
        TrVideoExporter::Settings settings;
        settings.width = videoSize (960, scale);
        settings.height = videoSize (540, scale);
        // On a terminal the frames are counted as they are written: a large video takes a while.
        const auto onTerminal = isatty (STDOUT_FILENO) != 0;
        std::atomic<float> progress { 0.0f };
        auto shownPercent = -1;
        // Reprints only when the whole percent changes, rewriting the same line with "\r". It
        // always returns false.
        const auto showProgress = [&] {
            const auto percent = static_cast<int> (progress.load() * 100.0f);
            if (onTerminal && percent != shownPercent)
                TrConsole::print ("\rvideo: " + juce::String (shownPercent = percent) + " %");
            return false;
        };
        const auto problem = TrVideoExporter::exportReveal (model, rows, verdicts, meta, settings, target, &progress, showProgress);
        // Returns to the start of the progress line before the result line or the error.
        if (onTerminal)
            TrConsole::print ("\r");
        if (problem.isNotEmpty())
        {
            TrBenchRun::fail (problem);
            return false;
        }
        TrConsole::print ("video: " + target.getFullPathName() + "\n");
        return true;
    }

    // A PNG card is written at the float scale; a write failure becomes the run's error.
    if (const auto written = TrReportCard::exportPng (model, rows, verdicts, meta, scale, target); written.failed())
    {
        TrBenchRun::fail (written.getErrorMessage());
        return false;
    }
    TrConsole::print ("card: " + target.getFullPathName() + "\n");
    return true;
}

/** Why the output (and the scoreboard beside it) cannot be written, before anything is measured. */
juce::String outputProblem (const TrBenchArgs& options, const juce::String& output, bool withScoreboard)
{
    const auto scale = options.number ("--scale", 2.0);
    // Checked before measuring, so an oversized video is refused before any plugin is loaded. At
    // the default scale of 2 the size would be 1920 x 1080.
    if (isVideo (output) && (videoSize (960, scale) > TrVideoExporter::maxWidth || videoSize (540, scale) > TrVideoExporter::maxHeight))
        return "a video at --scale " + options.text ("--scale") + " would be " + juce::String (videoSize (960, scale)) + " x "
             + juce::String (videoSize (540, scale)) + "; videos go up to " + juce::String (TrVideoExporter::maxWidth) + " x "
             + juce::String (TrVideoExporter::maxHeight) + " (--scale 4)";

    const auto target = juce::File::getCurrentWorkingDirectory().getChildFile (output);
    auto refusal = TrSafeFiles::whyNotReplaceable (target);
    // A video gets no scoreboard, so only a PNG card also checks the scoreboard file beside it.
    if (refusal.isEmpty() && withScoreboard && ! isVideo (output))
        refusal = TrSafeFiles::whyNotReplaceable (scoreboardBeside (target));
    return refusal.isEmpty() ? juce::String() : TrFileWrite::couldNotWrite (target) + ": " + refusal;
}

bool isPicture (const juce::String& path)
{
    // hasFileExtension takes a semicolon list, so both PNG and MP4 count as pictures.
    return juce::File::getCurrentWorkingDirectory().getChildFile (path).hasFileExtension ("png;mp4");
}

juce::String expandHome (const juce::String& path)
{
    // Only a leading "~" is replaced: "~/x.vst3" becomes the home folder followed by "/x.vst3".
    if (path.startsWith ("~"))
        return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getFullPathName() + path.substring (1);
    return path;
}
}

TrReportCard::Meta cardMeta (const TrHarmonicsResult& r, const juce::String& names)
{
    // The sample rate is cut to whole hertz through the long long cast. The third line reads
    // "<rate> Hz - sine <freq> Hz @ <level> dBFS - N <fft size>", and the date comes from the
    // clock at run time.
    return { "HARMONICS", names,
             juce::String (static_cast<long long> (r.sampleRate)) + " Hz - sine " + plain (r.frequencyHz) + " Hz @ " + plain (r.levelDb)
                 + " dBFS - N " + juce::String (r.fftSize),
             juce::Time::getCurrentTime().formatted ("%Y-%m-%d") };
}

TrChart::Model singleCardModel (const TrHarmonicsResult& r)
{
    auto model = cardModel (r.sampleRate);
    TrChart::Trace trace;
    trace.name = "A  " + r.pluginName;
    trace.colour = UxPanelTheme::Colours::gold;
    trace.thickness = 1.6f;
    trace.fill = true;
    trace.points = logBucketMax (r.spectrumDb, r.binHz, r.sampleRate);
    const auto size = static_cast<int> (r.spectrumDb.size());
    // Marks harmonics H2 to H10 at whole multiples of the fundamental's bin, only while that
    // multiple is inside the spectrum and the fundamental's bin is positive. For example, with bin
    // 1000 and 4500 spectrum values, only H2 to H4 fit, since 5000 does not. A harmonic below -140
    // dB gets no marker.
    for (int n = 2; n <= 10 && r.bin > 0 && n * r.bin < size; ++n)
    {
        const auto level = static_cast<double> (r.spectrumDb[static_cast<size_t> (n * r.bin)]);
        if (level >= -140.0)
            model.markers.push_back ({ n * r.bin * r.binHz, level, "H" + juce::String (n), UxPanelTheme::Colours::gold, false });
    }
    model.traces.push_back (trace);
    return model;
}

int runCardBenchMode (const juce::StringArray& args)
{
    const auto options = TrBenchRun::readArgs (args, "--bench-card");
    if (! options)
        return 1;

    // The plugin comes first; an output named first is taken as meant.
    auto plugin = options->path (0), output = options->path (1);
    // Swaps only when the first path has a picture extension and the second does not. So
    // "--bench-card out.png plug.vst3" measures plug.vst3 and writes out.png, while two picture
    // paths stay as given.
    if (isPicture (plugin) && ! isPicture (output))
        std::swap (plugin, output);

    const auto params = cardParams (*options);
    if (const auto problem = optionProblem (*options, params); problem.isNotEmpty())
        return TrBenchRun::fail (problem);
    // The output is checked before loading with no scoreboard, since this mode writes none.
    if (const auto problem = outputProblem (*options, output, false); problem.isNotEmpty())
        return TrBenchRun::fail (problem);

    UxFonts::initialize(); // its line unprinted: headless, it would be noise to a script
    TrSlotManager manager;
    auto& slot = manager.slot (0);
    // The plugin is loaded and prepared at the fixed measurement rate, with no parameter
    // assignments.
    if (! TrBenchRun::load (slot, plugin, params.sampleRate, {}))
        return 1;

    const auto r = TrHarmonicsAnalyzer::run (slot, params, nullptr, TrCancel());
    if (r.error.isNotEmpty())
        return TrBenchRun::fail (r.error);

    const auto model = singleCardModel (r);
    // Slot 0 is the only slot, so the single row and verdict are both indexed 0.
    const std::vector<ReadoutRow> rows { { 0, {}, toneChips (r) } };
    const std::vector<TrVerdict::SlotVerdict> verdicts { { 0, TrVerdict::forHarmonics (r) } };
    // The scale was already checked against its bounds by optionProblem.
    const auto scale = static_cast<float> (options->number ("--scale", 2.0));
    return writeCard (model, rows, verdicts, cardMeta (r, r.pluginName), scale, output) ? 0 : 1;
}

int runCardAbBenchMode (const juce::StringArray& args)
{
    const auto options = TrBenchRun::readArgs (args, "--bench-card-ab");
    if (! options)
        return 1;

    const auto params = cardParams (*options);
    if (const auto problem = optionProblem (*options, params); problem.isNotEmpty())
        return TrBenchRun::fail (problem);
    // In this mode the only path is the output; the plugins come from --slotA/--slotB or from the
    // saved settings.
    if (const auto problem = outputProblem (*options, options->path (0), true); problem.isNotEmpty())
        return TrBenchRun::fail (problem);

    const auto view = options->text ("--view").toLowerCase();
    // An empty --view means the plain spectrum. "spursonly" and "spurs-only" are accepted along
    // with "spurs".
    const juce::StringArray views { "", "spectrum", "mirror", "spurs", "spursonly", "spurs-only" };
    if (! views.contains (view))
        return TrBenchRun::fail ("--view must be spectrum, mirror or spurs, got " + options->text ("--view"));

    UxFonts::initialize(); // its line unprinted: headless, it would be noise to a script
    TrSettings settings;
    TrSlotManager manager;
    std::array<TrHarmonicsResult, 2> results;

    for (int index = 0; index < 2; ++index)
    {
        const juce::String letter = index == 0 ? "A" : "B";
        // A --slotA or --slotB path wins. Without one, the slot saved in the settings is used, and
        // its saved state is restored below.
        auto path = options->text ("--slot" + letter);
        const auto fromSettings = path.isEmpty();
        if (fromSettings)
            path = settings.props->getValue (TrSettings::slotKey (index));
        // Messages here name the slot by index, 0 for A and 1 for B.
        if (path.isEmpty())
            return TrBenchRun::fail ("slot " + juce::String (index) + " is empty - load a plugin in TESTRIG and quit, or pass --slot" + letter + " <path>");

        auto& slot = manager.slot (index);
        const auto expanded = expandHome (path);
        juce::String error;
        // A path that exists relative to the working folder is loaded as a file or folder.
        // Otherwise it must look like an LV2 identifier, or it is refused without trying to load
        // it.
        const auto isFile = juce::File::getCurrentWorkingDirectory().getChildFile (expanded).exists();
        if (! isFile && ! TrLv2Bundles::looksLikeIdentifier (expanded))
            error = "Could not resolve plugin: " + path + " (no such file or folder, and not an LV2 plugin URI)";
        else
            slot.loadFromArgument (expanded, error);
        // Success is judged by whether the slot holds a plugin afterwards, covering both the
        // refused path and a failed load.
        if (! slot.isLoaded())
            return TrBenchRun::fail ("slot " + juce::String (index) + " load failed: " + error);

        // The saved state is restored only for a plugin taken from the settings, under the slot's
        // lock. It is restored before prepare and before any --paramA/--paramB values, so the
        // command-line values override it.
        if (fromSettings)
        {
            const auto state = settings.getSlotPluginState (index);
            if (! state.isEmpty())
            {
                const juce::ScopedLock hold (slot.lock);
                slot.instance->setStateInformation (state.getData(), static_cast<int> (state.getSize()));
            }
        }

        slot.prepare (params.sampleRate, params.blockSize);
        // Each slot reads only its own option, --paramA or --paramB, and names that option in any
        // problem.
        if (const auto assignments = options->all ("--param" + letter); ! assignments.isEmpty())
        {
            const juce::ScopedLock hold (slot.lock);
            if (const auto problem = applyParams (*slot.instance, assignments, "--param" + letter, TrBenchRun::printSetLine); problem.isNotEmpty())
                return TrBenchRun::fail (problem);
        }

        auto& r = results[static_cast<size_t> (index)];
        r = TrHarmonicsAnalyzer::run (slot, params, nullptr, TrCancel());
        if (r.error.isNotEmpty())
            return TrBenchRun::fail ("slot " + juce::String (index) + " measurement failed: " + r.error);

        // Prints THD to four decimals, and the alias peak to one decimal, or "-" when the alias
        // peak was not measured.
        TrConsole::print ("slot " + juce::String (index) + ": " + r.pluginName + "  THD " + fixed (r.thdPercent, 4) + " %  alias "
                          + (r.aliasPeakDb > TrSentinel::notMeasuredDb ? fixed (r.aliasPeakDb, 1) + " dB" : juce::String ("-")) + "\n");
    }

    auto& a = results[0];
    auto& b = results[1];
    // The names are replaced after measuring, so --nameA and --nameB change only what the card,
    // its title and the scoreboard show.
    if (const auto name = options->text ("--nameA"); name.isNotEmpty())
        a.pluginName = name;
    if (const auto name = options->text ("--nameB"); name.isNotEmpty())
        b.pluginName = name;

    AbHarmView harmView;
    // "spurs", "spursonly" and "spurs-only" all start with "spurs", so each of them selects the
    // spurs-only view.
    harmView.spursOnly = view.startsWith ("spurs");
    harmView.mirror = view == "mirror";
    harmView.upperSlot = 0;

    auto model = cardModel (a.sampleRate);
    // The bounds start inverted and are passed by reference to addHarmonicsTrace. setSpursRange
    // then reads them in the spurs-only view.
    double minDb = 1e9, maxDb = -1e9;
    // In the mirror view A is always the trace added with true and B with false, whatever their
    // noise floors.
    if (harmView.mirror)
    {
        setMirrorAxis (model);
        addHarmonicsTrace (model, a, 0, "A", harmView, true, minDb, maxDb);
        addHarmonicsTrace (model, b, 1, "B", harmView, false, minDb, maxDb);
    }
    else
    {
        if (harmView.spursOnly)
            model.yAxis.label = "spurs only (dB re fundamental)";
        // The noisier spectrum lies underneath.
        if (b.noiseFloorDb > a.noiseFloorDb)
        {
            addHarmonicsTrace (model, b, 1, "B", harmView, true, minDb, maxDb);
            addHarmonicsTrace (model, a, 0, "A", harmView, false, minDb, maxDb);
        }
        else
        {
            addHarmonicsTrace (model, a, 0, "A", harmView, true, minDb, maxDb);
            addHarmonicsTrace (model, b, 1, "B", harmView, false, minDb, maxDb);
        }
        // Only the plain spectrum links the first trace to the second as its band partner, and
        // only when both traces were added.
        if (harmView.spursOnly)
            setSpursRange (model, minDb, maxDb);
        else if (model.traces.size() == 2)
            model.traces[0].bandPartner = 1;
    }

    const std::vector<ReadoutRow> rows { { 0, {}, toneChips (a) }, { 1, {}, toneChips (b) } };
    const auto verdictA = TrVerdict::forHarmonics (a);
    const auto verdictB = TrVerdict::forHarmonics (b);
    const std::vector<TrVerdict::SlotVerdict> verdicts { { 0, verdictA }, { 1, verdictB } };
    // The title joins both names with TrReportCard::versus, while the rate and tone line comes
    // from A's result.
    const auto meta = cardMeta (a, a.pluginName + TrReportCard::versus + b.pluginName);
    const auto scale = static_cast<float> (options->number ("--scale", 2.0));
    const auto output = options->path (0);
    if (! writeCard (model, rows, verdicts, meta, scale, output))
        return 1;
    // A video output ends the run without a scoreboard, matching outputProblem, which checked the
    // scoreboard file only for a PNG.
    if (isVideo (output))
        return 0;

    // The scoreboard goes beside the resolved card file, as in outputProblem, and uses the same
    // meta and scale.
    const auto boardFile = scoreboardBeside (juce::File::getCurrentWorkingDirectory().getChildFile (output));
    const std::vector<TrReportCard::ScoreRow> score {
        { 0, a.pluginName, {}, toneChips (a), verdictA.grade, verdictA.text, verdictA.detail },
        { 1, b.pluginName, {}, toneChips (b), verdictB.grade, verdictB.text, verdictB.detail }
    };
    if (const auto board = TrReportCard::exportScoreboardPng (score, meta, scale, boardFile); board.failed())
        return TrBenchRun::fail (board.getErrorMessage());
    TrConsole::print ("scoreboard: " + boardFile.getFullPathName() + "\n");
    return 0;
}
