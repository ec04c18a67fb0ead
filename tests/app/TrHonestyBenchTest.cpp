/*
 * Runs the testrig program as a child process in its three bench modes, `--bench-checks`,
 * `--bench-checkup` and `--bench-dyn`, on fixture plugins this build made and on compressors
 * installed from Debian. Each test splits the output with `reportLines` and checks exact lines, or
 * the stable prefixes of lines that carry measured figures. Exit status is part of the contract: 0
 * for a report, 1 for a usage error, a load failure or a failed measurement, and 2 when dynamics
 * runs disagree. Fixtures with names such as `TestrigLyingLatency` or `TestrigHiss` are each
 * expected to trip one specific check and verdict.
 */
#include "TrChildProcess.h"
#include "TrReportLines.h"
#include "TrTestPaths.h"

#include <gtest/gtest.h>

namespace
{
// Resolves a fixture name to the absolute path of its built bundle, which is the form the program
// takes on its command line.
juce::String bundle (const juce::String& name)
{
    return TrTest::fixture (name).getFullPathName();
}
}

TEST (ChecksBench, TheWireReportsLineForLine)
{
    // With no parameters set, the plain fixture passes audio through unchanged, so every check
    // should come out clean.
    const auto r = TrTest::runTestrig ({ "--bench-checks", bundle ("TestrigFixture") });
    ASSERT_EQ (r.exitStatus, 0) << r.output;
    const auto lines = TrTest::reportLines (r.output);
    // The checks report is exactly ten lines: plugin, rate, latency, bypass null, polarity, two DC
    // lines, two noise lines and the verdict.
    ASSERT_EQ (lines.size(), 10) << r.output;
    EXPECT_EQ (lines[0], "plugin:      TESTRIG Fixture (VST3)");
    EXPECT_EQ (lines[1], "rate:        48000 Hz");
    EXPECT_EQ (lines[2], "latency:     reported 0 -> 0 smp, measured 0.0 smp");
    // The bypass null depth is a measured figure that can vary, so only its sign and its closing
    // text are pinned.
    EXPECT_TRUE (lines[3].startsWith ("bypass null: -") && lines[3].endsWith (" dB  (honest bypass)")) << lines[3];
    EXPECT_EQ (lines[4], "polarity:    normal");
    EXPECT_EQ (lines[5], "DC (signal): -240.0 dBFS");
    EXPECT_EQ (lines[6], "DC (idle):   -240.0 dBFS");
    EXPECT_EQ (lines[7], "self-noise:  silent (< -140 dBFS)");
    EXPECT_EQ (lines[8], "after input: silent (< -140 dBFS)");
    EXPECT_EQ (lines[9], "verdict:     Honest plugin: latency, bypass, polarity, DC and noise all check out");
}

TEST (ChecksBench, DishonestFixturesAreFlaggedInOrder)
{
    // Each case pins the latency line and the verdict. An empty verdict means only the latency
    // line is checked, as for `TestrigFarDelay`, whose reported 70000 samples lies beyond the
    // 65535-sample search limit.
    const struct
    {
        const char* fixture;
        juce::String latencyLine;
        juce::String verdict;
    } cases[] {
        { "TestrigLyingLatency", "latency:     reported 0 -> 0 smp, measured 512.0 smp  (!) reported != measured",
          "verdict:     No problems found, but its delay goes unreported - its output arrives 512.0 smp late and it reports 0 - a host will not compensate this; for a wet delay or an HRTF this is the effect itself" },
        { "TestrigDriftingLatency", "latency:     reported 512 -> 612 smp, measured 512.0 smp  (!) drifts after audio  (!) reported != measured",
          "verdict:     2 problems: lies about its delay, changes its reported delay after audio starts" },
        { "TestrigFarDelay", "latency:     reported 70000 -> 70000 smp, measured 65535.0 smp  (!) at search limit - true latency may be larger", "" },
        { "TestrigColouringBypass", "latency:     reported 0 -> 0 smp, measured 0.0 smp", "verdict:     One problem: its bypass still colors the sound" },
        { "TestrigHiss", "latency:     reported 0 -> 0 smp, measured 0.0 smp", "verdict:     One problem: makes noise on pure silence" },
    };

    for (const auto& c : cases)
    {
        const auto r = TrTest::runTestrig ({ "--bench-checks", bundle (c.fixture) });
        ASSERT_EQ (r.exitStatus, 0) << r.output;
        const auto lines = TrTest::reportLines (r.output);
        ASSERT_EQ (lines.size(), 10) << r.output;
        EXPECT_EQ (lines[2], c.latencyLine) << c.fixture;
        // `juce::String` starts empty, so `isNotEmpty` is how a case opts out of the verdict
        // check.
        if (c.verdict.isNotEmpty())
        {
            EXPECT_EQ (lines[9], c.verdict) << c.fixture;
        }
    }

    // These two fixtures are run again because the lines they flag, the bypass warning and the
    // self-noise level, are not the ones the loop checks. The leading newline in the hiss pattern
    // ties `self-noise:` to the start of a line.
    const auto colouring = TrTest::runTestrig ({ "--bench-checks", bundle ("TestrigColouringBypass") });
    EXPECT_TRUE (colouring.output.contains ("  (!) bypass colors the signal\n")) << colouring.output;
    const auto hiss = TrTest::runTestrig ({ "--bench-checks", bundle ("TestrigHiss") });
    EXPECT_TRUE (hiss.output.contains ("\nself-noise:  -80.")) << hiss.output;
}

TEST (ChecksBench, ARealPluginReportsItsLatency)
{
    // ZaMaximX2 is a real look-ahead limiter, so an honest 480-sample report, matched by a
    // 480.0-sample measurement, is shown to pass as well.
    const auto r = TrTest::runTestrigOnThirdPartyPlugin ({ "--bench-checks", "/usr/lib/vst3/ZaMaximX2.vst3" });
    ASSERT_EQ (r.exitStatus, 0) << r.output;
    EXPECT_TRUE (r.output.contains ("\nlatency:     reported 480 -> 480 smp, measured 480.0 smp\n"))
        << "zam-plugins' ZaMaximX2 looks ahead 480 samples and reports it\n" << r.output;
    // When a plugin has no bypass parameter, the bypass null line gives that reason in place of a
    // dB figure.
    EXPECT_TRUE (r.output.contains ("\nbypass null: no bypass parameter exposed\n")) << r.output;
}

TEST (CheckupBench, FourVerdictLinesAndFailuresOnlyInTheVerdicts)
{
    // The checkup report is six lines: plugin and rate, an overall line, then three indented
    // verdicts for sound, tone and honesty.
    const auto wire = TrTest::runTestrig ({ "--bench-checkup", bundle ("TestrigFixture") });
    ASSERT_EQ (wire.exitStatus, 0) << wire.output;
    auto lines = TrTest::reportLines (wire.output);
    ASSERT_EQ (lines.size(), 6) << wire.output;
    EXPECT_EQ (lines[0], "plugin:   TESTRIG Fixture (VST3)");
    EXPECT_EQ (lines[1], "rate:     48000 Hz");
    EXPECT_EQ (lines[2], "overall:  Passes the audio through untouched - at these settings it does nothing");
    EXPECT_EQ (lines[3], "  sound:  Passes the tone through untouched, bit for bit");
    // Only the start of the tone line is pinned, because the rest of it can carry measured
    // figures.
    EXPECT_TRUE (lines[4].startsWith ("  tone:   Does not change the tone - flat response")) << lines[4];
    EXPECT_EQ (lines[5], "  honest: Honest plugin: latency, bypass, polarity, DC and noise all check out");

    // A NaN-producing fixture still yields all six lines, but it exits with status 1 and states
    // the failure in the overall and sound verdicts.
    const auto failing = TrTest::runTestrig ({ "--bench-checkup", bundle ("TestrigNaN") });
    ASSERT_EQ (failing.exitStatus, 1) << "a failed measurement is no success";
    lines = TrTest::reportLines (failing.output);
    ASSERT_EQ (lines.size(), 6) << failing.output;
    EXPECT_EQ (lines[2], "overall:  Measurement failed");
    EXPECT_EQ (lines[3], "  sound:  Measurement failed - plugin produced non-finite output (NaN/inf)");

    // For a third-party plugin only the status and the line count are checked, because its figures
    // belong to that plugin.
    const auto real = TrTest::runTestrigOnThirdPartyPlugin ({ "--bench-checkup", "/usr/lib/vst3/ZamCompX2.vst3" });
    EXPECT_EQ (real.exitStatus, 0) << real.output;
    EXPECT_EQ (TrTest::reportLines (real.output).size(), 6) << real.output;

    // A plugin whose cost explodes on silence is no light load, however clean it sounds.
    const auto denormal = TrTest::runTestrig ({ "--bench-checkup", bundle ("TestrigDenormal") });
    // The exit status is left unchecked here. The test asserts only that a CPU blow-up on silence
    // takes over the overall line.
    lines = TrTest::reportLines (denormal.output);
    ASSERT_EQ (lines.size(), 6) << denormal.output;
    EXPECT_TRUE (lines[2].startsWith ("overall:  CPU explodes when the audio stops (denormal bug) - ")) << lines[2];
}

TEST (DynamicsBench, RunsAgreeOrTheReportSaysTheyDoNot)
{
    // With the default run count the dynamics report is five lines: run 1, the burst levels, run
    // 2, the consistency line and the verdict.
    const auto good = TrTest::runTestrig ({ "--bench-dyn", bundle ("TestrigCompressor") });
    ASSERT_EQ (good.exitStatus, 0) << good.output;
    auto lines = TrTest::reportLines (good.output);
    ASSERT_EQ (lines.size(), 5) << good.output;
    EXPECT_TRUE (lines[0].startsWith ("run 1:  thresh -20.00 dB  ratio 4.00:1  knee ")) << lines[0];
    EXPECT_TRUE (lines[0].contains (" dB  makeup 2.000 dB  attack 20.0 ms  release 1")) << lines[0];
    EXPECT_EQ (lines[1], "burst:  -32.0 -> -8.0 dBFS (auto)");
    EXPECT_TRUE (lines[2].startsWith ("run 2:  ")) << lines[2];
    EXPECT_EQ (lines[3], "CONSISTENT across runs");
    EXPECT_TRUE (lines[4].startsWith ("verdict: Compresses above -20.0 dB at 4.0:1 - attack 20.0 ms, release ")) << lines[4];

    // A compressor that keeps its state between runs yields differing runs, which gives exit
    // status 2, kept apart from the status 1 used for errors.
    const auto sticky = TrTest::runTestrig ({ "--bench-dyn", bundle ("TestrigStickyCompressor"), "--runs", "2" });
    EXPECT_EQ (sticky.exitStatus, 2) << sticky.output;
    EXPECT_TRUE (sticky.output.contains ("\nINCONSISTENT across runs - plugin state does not reset cleanly\nverdict: ")) << sticky.output;

    // A clipper reads as a limiter; its ratio is the figure the document holds, not a word.
    const auto limiter = TrTest::runTestrig ({ "--bench-dyn", bundle ("TestrigSoftClip"), "--runs", "1" });
    EXPECT_TRUE (limiter.output.contains (" ratio 1000.00:1 ")) << limiter.output;
    EXPECT_TRUE (limiter.output.contains ("\nverdict: Brick-wall limiting above ")) << limiter.output;

    // `--sc` sends the burst through the external sidechain. `--burst -10` sets the upper level,
    // which the report prints as -30 -> -10.
    const auto sidechain = TrTest::runTestrig ({ "--bench-dyn", bundle ("TestrigSidechain"), "--sc", "--runs", "1", "--burst", "-10" });
    ASSERT_EQ (sidechain.exitStatus, 0) << sidechain.output;
    lines = TrTest::reportLines (sidechain.output);
    // A single run drops the run 2 line, which leaves four lines.
    ASSERT_EQ (lines.size(), 4) << "--runs 1 runs once: " << sidechain.output;
    EXPECT_EQ (lines[1], "burst:  -30.0 -> -10.0 dBFS  via ext sidechain");
}

TEST (ChecksBench, AnAllPassNetworksReportIsHeldAgainstTheRangeOfItsGroupDelays)
{
    // Eight all-passes at 8 kHz: no delay in front, but even its fastest band arrives some 7
    // samples late and its slowest some 28.
    const auto chain = "Mode=" + juce::String (TrTest::fixtureMode ("All-pass chain"), 9);
    // Builds the two parameters that make the fixture report a chosen latency. The sample count is
    // normalised over `offsetMin..offsetMax` of the `Latency offset` parameter and printed to 9
    // decimals.
    const auto reports = [] (int samples) {
        return juce::StringArray { "Latency report=0.5", "Latency offset=" + juce::String ((samples - TrFixtureModes::offsetMin)
                                                                                            / double (TrFixtureModes::offsetMax - TrFixtureModes::offsetMin), 9) };
    };
    // Takes `params` by value, so each call returns a fresh array of the base parameters plus the
    // extras.
    const auto with = [&] (juce::StringArray params, const juce::StringArray& more) {
        params.addArray (more);
        return params;
    };
    const struct
    {
        const char* label;
        juce::StringArray params;
        juce::String verdictStart;
    } cases[] {
        { "reporting a figure within its spread", with ({ chain }, reports (20)),
          "verdict:     No problems found, but its delay could not be verified - its phase spreads the arrival from " },
        // Its response begins at once, but no band arrives that early: said as what it is, no lie.
        { "reporting none, though no band arrives that early", { chain },
          "verdict:     No problems found, but its sound arrives later than it reports - it reports 0 smp; its response begins there but arrives at " },
        { "reporting more than its slowest band", with ({ chain }, reports (500)), "verdict:     One problem: lies about its delay" },
        { "behind a 100-sample delay, reporting 10", with ({ chain, "Delay=" + juce::String (100.0 / TrFixtureModes::delayMax, 12) }, reports (-90)),
          "verdict:     One problem: lies about its delay" },
        { "behind a 100-sample delay, reporting none", with ({ chain, "Delay=" + juce::String (100.0 / TrFixtureModes::delayMax, 12) }, reports (-100)),
          "verdict:     No problems found, but its delay goes unreported - its output arrives 107.7 smp late and it reports 0" },
    };

    for (const auto& c : cases)
    {
        // Each parameter is passed as its own `--param name=value` pair, in the order of the case.
        juce::StringArray args { "--bench-checks", bundle ("TestrigFixture") };
        for (const auto& p : c.params)
            args.addArray ({ "--param", p });
        const auto r = TrTest::runTestrig (args);
        ASSERT_EQ (r.exitStatus, 0) << r.output;
        const auto lines = TrTest::reportLines (r.output);
        // The verdict is the last report line, so it is read from the end and not from a fixed
        // index.
        EXPECT_TRUE (lines[lines.size() - 1].startsWith (c.verdictStart)) << c.label << "\n" << r.output;
    }
}

TEST (DynamicsBench, ErrorsExitOne)
{
    // Every case must exit 1 and print exactly the given text, with nothing before or after it.
    // `--bench-checks` and `--bench-checkup` usage errors are included alongside those of
    // `--bench-dyn`.
    const struct
    {
        juce::StringArray args;
        juce::String output;
    } cases[] {
        { { "--bench-dyn" }, "usage: TESTRIG --bench-dyn <plugin> [--runs n] [--sc] [--burst db|auto] [--sr rate]\n" },
        { { "--bench-dyn", bundle ("TestrigCompressor"), "--sc" }, "error (run 1): plugin has no sidechain input bus\n" },
        { { "--bench-dyn", bundle ("TestrigMono"), "--sc" }, "error (run 1): plugin has no sidechain input bus\n" },
        { { "--bench-dyn", bundle ("TestrigNoInput") }, "error: TESTRIG Fixture has no audio input (0 in / 2 out) - there is nothing to send a test signal into\n" },
        { { "--bench-dyn", bundle ("TestrigNaN") }, "error (run 1): plugin produced non-finite output (NaN/inf)\n" },
        { { "--bench-dyn", bundle ("TestrigCompressor"), "--runs", "21" }, "error: --runs must be from 1 to 20, got 21\n" },
        { { "--bench-dyn", bundle ("TestrigCompressor"), "--runs", "0" }, "error: --runs must be from 1 to 20, got 0\n" },
        { { "--bench-dyn", bundle ("TestrigCompressor"), "--burst", "loud" }, "error: --burst must be a level in dB or auto, got loud\n" },
        { { "--bench-checks" }, "usage: TESTRIG --bench-checks <plugin> [--sr rate]\n" },
        { { "--bench-checkup" }, "usage: TESTRIG --bench-checkup <plugin> [--sr rate]\n" },
        { { "--bench-checkup", "/nonexistent.vst3" }, "error: File not found: /nonexistent.vst3\n" },
    };

    for (const auto& c : cases)
    {
        const auto r = TrTest::runTestrig (c.args);
        EXPECT_EQ (r.exitStatus, 1) << c.args.joinIntoString (" ");
        EXPECT_EQ (r.output, c.output);
    }
}

TEST (DynamicsBench, RealCompressorsFromDebianReportConsistently)
{
    // The VST3 and LV2 builds of the same compressor must both measure consistently over the
    // default two runs.
    for (const juce::String plugin : { "/usr/lib/vst3/ZamCompX2.vst3", "/usr/lib/lv2/ZamCompX2.lv2" })
    {
        const auto r = TrTest::runTestrigOnThirdPartyPlugin ({ "--bench-dyn", plugin });
        ASSERT_EQ (r.exitStatus, 0) << plugin << "\n" << r.output;
        const auto lines = TrTest::reportLines (r.output);
        ASSERT_EQ (lines.size(), 5) << r.output;
        EXPECT_TRUE (lines[0].startsWith ("run 1:  thresh ")) << lines[0];
        EXPECT_TRUE (lines[1].startsWith ("burst:  ")) << lines[1];
        EXPECT_EQ (lines[3], "CONSISTENT across runs");
        EXPECT_TRUE (lines[4].startsWith ("verdict: Compresses above ")) << lines[4];
    }
}
