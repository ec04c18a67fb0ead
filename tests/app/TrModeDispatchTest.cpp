/*
 * Checks how the program picks a run mode from its arguments, and what happens when a mode throws.
 * findMode is fed argument lists and must return the mode whose flag matches one argument exactly,
 * or null for a windowed start. Between several flags, the table's fixed order decides, and help
 * or version always win. The flag table must hold no duplicates. runGuarded must turn any escaping
 * exception into one error line on stdout and status 1.
 */
#include "app/TrDynamicsBench.h"
#include "app/TrHarmonicsBench.h"
#include "app/TrHelp.h"
#include "app/TrHonestyBench.h"
#include "app/TrListParams.h"
#include "app/TrModeDispatch.h"
#include "app/TrPerfBench.h"
#include "app/TrResponseBench.h"

#include <gtest/gtest.h>

#include <iostream>
#include <new>

// A match needs an argument equal to the flag in full. Its position does not matter, but a suffix,
// another case, a shorter flag or a leading space all mean no mode.
TEST (ModeDispatch, AFlagMustBeAWholeArgumentInExactCase)
{
    const struct
    {
        juce::StringArray args;
        const char* expected; // nullptr: windowed
    } cases[] {
        { {}, nullptr },
        { { "--list-params", "x.vst3" }, "--list-params" },
        { { "x.vst3", "--list-params" }, "--list-params" },
        { { "--list-params=x.vst3" }, nullptr },
        { { "--LIST-PARAMS", "x.vst3" }, nullptr },
        { { "--list-param" }, nullptr },
        { { " --list-params" }, nullptr },
    };

    for (const auto& c : cases)
    {
        const auto* mode = TrModeDispatch::findMode (c.args);
        const auto label = c.args.joinIntoString (" ");

        // EXPECT_STREQ counts two null pointers as equal, so the windowed cases compare directly.
        EXPECT_STREQ (mode != nullptr ? mode->flag : nullptr, c.expected) << label;
    }
}

TEST (ModeDispatch, EachFlagRunsItsOwnModeAndTheFixedOrderDecidesBetweenFlags)
{
    const struct
    {
        juce::StringArray args;
        TrModeDispatch::ModeFunction expected;
    } cases[] {
        { { "--bench", "x.vst3" }, runHarmonicsBenchMode },
        { { "--bench-curve", "x.vst3" }, runCurveBenchMode },
        { { "--bench-null", "a.vst3", "b.vst3" }, runNullBenchMode },
        { { "--bench-dyn", "x.vst3" }, runDynamicsBenchMode },
        { { "--bench-thd", "x.vst3" }, runThdBenchMode },
        { { "--bench-imd", "x.vst3" }, runImdBenchMode },
        { { "--bench-perf", "x.vst3" }, runPerfBenchMode },
        { { "--bench-checkup", "x.vst3" }, runCheckupBenchMode },
        { { "--bench-checks", "x.vst3" }, runChecksBenchMode },
        { { "--list-params", "x.vst3" }, runListParamsMode },
        // Several flags: the earlier in the fixed order wins, wherever it stands.
        { { "--bench-curve", "x.vst3", "--bench" }, runHarmonicsBenchMode },
        { { "--list-params", "x.vst3", "--bench-checks", "--bench-checkup" }, runCheckupBenchMode },
        { { "--bench-perf", "--bench-imd", "x.vst3" }, runImdBenchMode },
        { { "--bench-thd", "--bench-dyn" }, runDynamicsBenchMode },
        { { "--bench-null", "--bench-curve" }, runCurveBenchMode },
        { { "--bench-checks", "--list-params" }, runChecksBenchMode },
        // Help and version answer whatever else is asked.
        { { "--bench", "x.vst3", "--help" }, runHelpMode },
        { { "-h", "--bench-null" }, runHelpMode },
        { { "--list-params", "--version" }, runVersionMode },
    };

    for (const auto& c : cases)
    {
        const auto* mode = TrModeDispatch::findMode (c.args);
        // Asserted first, so a null mode stops the test before it is dereferenced.
        ASSERT_NE (mode, nullptr) << c.args.joinIntoString (" ");
        EXPECT_EQ (mode->run, c.expected) << c.args.joinIntoString (" ");
    }
}

TEST (ModeDispatch, TheTableHasNoDuplicateFlags)
{
    juce::StringArray seen;
    // Each flag is checked against every flag seen earlier in the table.
    for (const auto& mode : TrModeDispatch::modes())
    {
        EXPECT_FALSE (seen.contains (mode.flag)) << mode.flag;
        seen.add (mode.flag);
    }
}

TEST (ModeDispatch, AnExceptionEscapingAModeBecomesAnErrorLineAndStatusOne)
{
    const struct
    {
        // Stands in for a mode, so that each kind of thrown value can be checked.
        TrModeDispatch::ModeFunction run;
        const char* printed;
    } cases[] {
        { [] (const juce::StringArray&) -> int { throw std::bad_alloc(); }, "error: out of memory\n" },
        { [] (const juce::StringArray&) -> int { throw std::runtime_error ("broken"); }, "error: broken\n" },
        { [] (const juce::StringArray&) -> int { throw 42; }, "error: unexpected failure\n" },
    };

    for (const auto& c : cases)
    {
        std::ostringstream captured;
        // Swaps stdout's buffer to capture what runGuarded prints. It is restored before the
        // expectations, so failure messages still reach the real stdout.
        auto* previous = std::cout.rdbuf (captured.rdbuf());
        // A mode made from a test flag and the throwing function, called with no arguments.
        const auto status = TrModeDispatch::runGuarded ({ "--test", c.run }, {});
        std::cout.rdbuf (previous);

        EXPECT_EQ (status, 1) << c.printed;
        // std::bad_alloc, a std::exception with a message, and any other thrown value each produce
        // a fixed line.
        EXPECT_EQ (captured.str(), c.printed);
    }
}
