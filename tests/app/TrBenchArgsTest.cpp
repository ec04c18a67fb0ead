/*
 * Checks TrBenchArgs, which reads a mode's argument list against a TrModeSyntax and gives either
 * the parsed values or the first problem it found. The local syntax() builds one mode with one
 * option of each kind, so both tests cover number, integer, text, choice, repeatable and flag
 * options together. The first test reads values, paths and defaults. The second is a table of
 * argument lists, each paired with the exact problem text it must produce.
 */
#include "app/TrBenchArgs.h"

#include <gtest/gtest.h>

namespace
{
// Builds a new syntax on each call, so a test can change its own copy (as the two-path case
// changes paths) without affecting other tests. The fourth field lists the allowed words, and only
// the choice option fills it.
TrModeSyntax syntax()
{
    using Kind = TrModeOption::Kind;
    TrModeSyntax s;
    s.flag = "--mode";
    s.options = { { "--level", Kind::number, "db", {} },         { "--runs", Kind::integer, "n", {} },
                  { "--file", Kind::text, "file", {} },          { "--vs", Kind::choice, {}, { "freq", "level" } },
                  { "--param", Kind::repeatable, "name=value", {} }, { "--sc", Kind::flag, {}, {} } };
    return s;
}
}

TEST (BenchArgs, ValuesAreReadInAnyOrderAndALaterOccurrenceWins)
{
    // --level comes before --mode here and again later, first as -6 and then as -12.5. The -12.5
    // read below shows that the later value replaces the earlier one, and that options may precede
    // the mode flag.
    const TrBenchArgs a ({ "--level", "-6", "--mode", "p.vst3", "--sc", "--level", "-12.5", "--runs", "3", "--vs", "level",
                           "--param", "a=1", "--param", "b=0", "--file", "x.wav" },
                         syntax());
    ASSERT_EQ (a.problem(), "");
    EXPECT_EQ (a.path(), "p.vst3");
    EXPECT_EQ (a.number ("--level", 0.0), -12.5);
    EXPECT_EQ (a.integer ("--runs", 1), 3);
    EXPECT_EQ (a.text ("--vs"), "level");
    // A repeatable option keeps every occurrence, in the order given, instead of only the last
    // one.
    EXPECT_EQ (a.all ("--param"), (juce::StringArray { "a=1", "b=0" }));
    EXPECT_TRUE (a.has ("--sc"));
    EXPECT_EQ (a.text ("--file"), "x.wav");
    // An option that was never given returns the caller's default.
    EXPECT_EQ (a.number ("--absent", 48000.0), 48000.0);

    // With paths set to 2, a second bare word after --mode is read as path(1) instead of being
    // reported as unexpected, as the q.vst3 case in the next test is.
    const TrBenchArgs twoPaths ({ "--mode", "a.vst3", "b.vst3" }, [] { auto s = syntax(); s.paths = 2; return s; }());
    EXPECT_EQ (twoPaths.problem(), "");
    EXPECT_EQ (twoPaths.path (1), "b.vst3");

    const TrBenchArgs none ({ "--mode" }, syntax());
    EXPECT_EQ (none.problem(), "");
    EXPECT_EQ (none.path(), "") << "a missing path is the usage line's business, not a problem";
}

TEST (BenchArgs, TheFirstArgumentThatDoesNotFitIsTheProblem)
{
    const struct
    {
        juce::StringArray args;
        const char* problem;
    } cases[] {
        { { "--mode", "p", "--level", "abc" }, "--level must be a number, got abc" },
        { { "--mode", "p", "--level", "12.7x" }, "--level must be a number, got 12.7x" },
        { { "--mode", "p", "--level", "nan" }, "--level must be a number, got nan" },
        { { "--mode", "p", "--level", " 3" }, "--level must be a number, got  3" },
        { { "--mode", "p", "--runs", "2.5" }, "--runs must be a whole number, got 2.5" },
        { { "--mode", "p", "--level" }, "--level needs a value" },
        { { "--mode", "p", "--level", "--runs", "2" }, "--level needs a value, got the option --runs" },
        { { "--mode", "p", "--vs", "time" }, "--vs must be freq or level, got time" },
        { { "--mode", "--level", "3", "p" }, "--mode takes a plugin path first, got the option --level" },
        { { "--mode", "p", "--bogus" }, "unknown option --bogus" },
        { { "--mode", "p", "-x" }, "unknown option -x" },
        { { "--mode", "p", "--freq", "440" }, "--freq is not an option of --mode" },
        { { "--mode", "p", "--bench-curve" }, "--bench-curve is not an option of --mode" },
        { { "--mode", "p", "q.vst3" }, "unexpected argument q.vst3 - the plugin path goes right after --mode" },
        { { "--level", "abc", "--bogus" }, "--level must be a number, got abc" },
    };

    // The last case has no --mode and two faults; only the earlier one, the bad number, is
    // reported.
    for (const auto& c : cases)
        EXPECT_EQ (TrBenchArgs (c.args, syntax()).problem(), c.problem) << c.args.joinIntoString (" ");

    // A value starting with a dash is still taken as the value when it parses as a number; --runs
    // in the needs-a-value case does not, so it is rejected there.
    EXPECT_EQ (TrBenchArgs ({ "--mode", "p", "--level", "-6" }, syntax()).problem(), "") << "a negative number is a value";
    // Exponent notation is accepted: 1e-3 reads as 0.001.
    EXPECT_EQ (TrBenchArgs ({ "--mode", "p", "--level", "1e-3" }, syntax()).number ("--level", 0.0), 0.001);
}
