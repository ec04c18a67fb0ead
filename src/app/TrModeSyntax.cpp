/*
 * Holds the single table of headless modes and derives from it the usage lines, the --help text
 * and option lookups. report() builds a report mode from its own options plus the shared --sr, a
 * hidden --param unless the mode has --paramA, and a hidden --json. The card modes and
 * --list-params are built by hand without those extras. all() builds the table on first use, and
 * every lookup reads that same vector.
 */
#include "TrModeSyntax.h"

#include "TrCardBench.h"
#include "TrDynamicsBench.h"
#include "TrHarmonicsBench.h"
#include "TrHonestyBench.h"
#include "TrListParams.h"
#include "TrLiveBench.h"
#include "TrPerfBench.h"
#include "TrResponseBench.h"

// Returns the first option with exactly this name, or nullptr when there is none.
const TrModeOption* TrModeSyntax::option (const juce::String& name) const
{
    for (const auto& o : options)
        if (o.name == name)
            return &o;
    return nullptr;
}

// A choice option --vs with words freq and level adds " [--vs freq|level]". A repeatable --param
// adds " [--param name=value]...", and a flag adds only its name in brackets. Hidden options add
// nothing.
juce::String TrModeSyntax::synopsis() const
{
    juce::String text ("TESTRIG " + flag + " " + operands);
    for (const auto& o : options)
    {
        if (! o.shown)
            continue;
        text << " [" << o.name;
        if (o.kind != TrModeOption::Kind::flag)
            text << " " << (o.kind == TrModeOption::Kind::choice ? o.choices.joinIntoString ("|") : o.value);
        text << (o.kind == TrModeOption::Kind::repeatable ? "]..." : "]");
    }
    return text;
}

juce::String TrModeSyntax::usage() const
{
    return "usage: " + synopsis();
}

namespace TrModeSyntaxes
{
namespace
{
using Kind = TrModeOption::Kind;

TrModeOption number (const juce::String& name, const juce::String& value) { return { name, Kind::number, value, {} }; }
TrModeOption integer (const juce::String& name, const juce::String& value) { return { name, Kind::integer, value, {} }; }
TrModeOption text (const juce::String& name, const juce::String& value) { return { name, Kind::text, value, {} }; }
TrModeOption choice (const juce::String& name, const juce::StringArray& words) { return { name, Kind::choice, {}, words }; }
TrModeOption repeatable (const juce::String& name) { return { name, Kind::repeatable, "name=value", {} }; }
TrModeOption flag (const juce::String& name) { return { name, Kind::flag, {}, {} }; }

/** A report mode: its own options, then the rate and the parameters that every one takes, and
    --json where it can print its report as JSON. */
TrModeSyntax report (const juce::String& modeFlag, int precedence, TrModeSyntax::Run run, std::vector<TrModeOption> own,
                     const juce::String& purpose, bool json = true)
{
    TrModeSyntax s;
    s.flag = modeFlag;
    s.precedence = precedence;
    s.run = run;
    s.options = std::move (own);
    // --sr is appended after the mode's own options, so it follows them in the usage line.
    s.options.push_back (number ("--sr", "rate"));
    // A mode with its own --paramA, the null test, takes parameters per slot, so the single
    // --param is left out of it.
    if (s.option ("--paramA") == nullptr)
    {
        s.options.push_back (repeatable ("--param"));
        s.options.back().shown = false;
    }
    // --bench-live passes false here and so gets no --json option.
    if (json)
    {
        s.options.push_back (flag ("--json"));
        s.options.back().shown = false;
    }
    s.purpose = purpose;
    return s;
}

std::vector<TrModeSyntax> table()
{
    // The entries are listed in --help order. Precedence, not position, decides between modes on
    // one command line: --bench-curve (1) wins over --bench-thd (4).
    std::vector<TrModeSyntax> modes {
        report ("--bench", 0, runHarmonicsBenchMode, { number ("--freq", "hz"), number ("--level", "db"), integer ("--fft", "n") },
                "one tone: THD, THD+N, aliasing, spurs, noise, DC, true peak"),
        report ("--bench-thd", 4, runThdBenchMode,
                { choice ("--vs", { "freq", "level" }), number ("--freq", "hz"), number ("--level", "db"), integer ("--points", "n") },
                "THD, THD+N, aliasing and H2-H5 over frequency or level"),
        report ("--bench-imd", 5, runImdBenchMode, { choice ("--imd", { "smpte", "ccif" }), number ("--level", "db"), integer ("--fft", "n") },
                "two-tone intermodulation"),
        report ("--bench-curve", 1, runCurveBenchMode, { number ("--level", "db"), choice ("--channel", { "left", "right", "mid", "side" }) },
                "frequency response, latency, polarity, phase"),
        report ("--bench-null", 2, runNullBenchMode, { text ("--file", "sound"), repeatable ("--paramA"), repeatable ("--paramB") },
                "loudness-matched, aligned null test of A against B"),
        report ("--bench-dyn", 3, runDynamicsBenchMode, { integer ("--runs", "n"), flag ("--sc"), text ("--burst", "db|auto") },
                "compressor curve, attack, release (status 2: the runs disagree)"),
        report ("--bench-perf", 6, runPerfBenchMode, { number ("--seconds", "n") },
                "cost per sample and per call at several block sizes, denormals"),
        report ("--bench-live", 7, runLiveBenchMode, { number ("--seconds", "n"), number ("--level", "db"), text ("--csv", "file") },
                "the live response estimate against the sweep, both written to a CSV file (--csv, or one in $XDG_RUNTIME_DIR)", false),
        report ("--bench-checks", 9, runChecksBenchMode, {}, "latency, bypass, polarity, DC and noise honesty"),
        report ("--bench-checkup", 8, runCheckupBenchMode, {}, "harmonics, response and honesty graded together"),
    };
    // Index 4 is --bench-null in the list above. Reordering the entries changes which mode gets
    // the two operands.
    modes[4].operands = "<plugin A> <plugin B>";
    modes[4].paths = 2;

    // The card modes and --list-params are built without report(), so they carry no --sr, --param
    // or --json options.
    TrModeSyntax card;
    card.flag = "--bench-card";
    card.precedence = 12;
    card.run = runCardBenchMode;
    card.operands = "<plugin> <out.png>";
    card.paths = 2;
    card.options = { number ("--freq", "hz"), number ("--level", "db"), number ("--scale", "n") };
    card.purpose = "the harmonics report card as a picture";
    modes.push_back (card);

    TrModeSyntax cardAb;
    cardAb.flag = "--bench-card-ab";
    cardAb.precedence = 11;
    cardAb.run = runCardAbBenchMode;
    // The default paths = 1 is kept here: the output file is the only operand, and the two plugins
    // come through options.
    cardAb.operands = "<out.png|.mp4>";
    cardAb.options = { number ("--freq", "hz"), number ("--level", "db"), number ("--scale", "n"),
                       text ("--view", "spectrum|mirror|spurs"), text ("--slotA", "plugin"), text ("--slotB", "plugin"),
                       repeatable ("--paramA"), repeatable ("--paramB"), text ("--nameA", "label"), text ("--nameB", "label") };
    cardAb.purpose = "two plugins' harmonics on one card, and a scoreboard beside it";
    modes.push_back (cardAb);

    TrModeSyntax list;
    list.flag = "--list-params";
    list.precedence = 10;
    list.run = runListParamsMode;
    list.purpose = "the plugin's parameters: index, name, plain value and normalised position";
    modes.push_back (list);

    return modes;
}
}

const std::vector<TrModeSyntax>& all()
{
    // A function-local static, built on the first call and shared by every later lookup.
    static const auto modes = table();
    return modes;
}

const TrModeSyntax& of (const juce::String& flag)
{
    for (const auto& mode : all())
        if (mode.flag == flag)
            return mode;

    // An unknown flag asserts in debug builds and otherwise falls back to the first mode.
    jassertfalse;
    return all().front();
}

bool isKnownOption (const juce::String& option)
{
    // True when any mode lists the option, hidden ones included, so --param and --json count as
    // known.
    return std::any_of (all().begin(), all().end(), [&] (const TrModeSyntax& mode) { return mode.option (option) != nullptr; });
}

juce::String helpText()
{
    juce::String text;
    text << "usage: TESTRIG <mode> <plugin> [options]    (without a mode: the window)\n\n";
    // Each mode gets its synopsis, with its purpose indented on the next line. The fixed text
    // after the loop explains the shared options once.
    for (const auto& mode : all())
        text << "  " << mode.synopsis() << "\n      " << mode.purpose << "\n";

    text << "  TESTRIG --help | -h | --version\n"
         << "  TESTRIG [--in-process]\n"
         << "      the window; each plugin runs in a process of its own, unless --in-process\n"
         << "      keeps them in the window's (to debug a plugin)\n\n"
         << "Every report mode takes --sr rate (8000 to 384000 Hz, default 48000) and\n"
         << "--param name=value, repeatable and applied in order once the plugin is loaded\n"
         << "(--paramA and --paramB in --bench-null and --bench-card-ab). The name is a parameter's name or its\n"
         << "index as --list-params shows it; the value is its normalised position from 0 to 1,\n"
         << "which --list-params prints beside the plain value.\n"
         << "--json prints one JSON document instead of the text report (which then goes to\n"
         << "standard error).\n"
         << "The card modes measure at 48 kHz and write a 960 x 540 layout at --scale\n"
         << "(0.25 to 8, default 2: 1920 x 1080). --bench-card-ab takes slots A and B from\n"
         << "--slotA/--slotB, else from the window's last session with their saved states;\n"
         << "--nameA/--nameB relabel them.\n"
         << "A plugin is a .vst3 or .lv2 bundle path, or an LV2 plugin URI.\n"
         << "Exit status: 0 report printed; 1 wrong command line, plugin not loaded or\n"
         << "measurement failed; 2 (--bench-dyn only) the runs disagree.\n";
    return text;
}
}
