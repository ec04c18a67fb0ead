/*
 * Runs the --bench, --bench-thd and --bench-imd modes of TESTRIG on fixture plugins and checks
 * each report line by line. Fixed text is compared exactly, and measured numbers are read out of
 * lines by pattern and compared, within a tolerance, against values computed here, chiefly the THD
 * of tanh(2x) from its Fourier series. Further tests cover the wire and gain fixtures, the THD
 * sweep by frequency and by level, SMPTE and CCIF IMD, one-line errors, and an installed
 * third-party plugin in two formats.
 */
#include "TrAnalytic.h"
#include "TrChildProcess.h"
#include "TrReportLines.h"
#include "TrTestPaths.h"
#include "results/TrNumberFormat.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Full path of the named fixture bundle.
juce::String bundle (const juce::String& name)
{
    return TrTest::fixture (name).getFullPathName();
}

/** The expected THD of the soft-clip variant (tanh (2 x)) at a level, from its Fourier series. */
double softClipThdDb (double levelDb)
{
    // Expands tanh(2x), driven by a sine of amplitude 10^(levelDb/20), into harmonic amplitudes up
    // to the tenth; -6 dB gives an amplitude of about 0.501. b[1] is the fundamental.
    const auto b = TrTest::sineSeries ([] (double x) { return std::tanh (2.0 * x); }, std::pow (10.0, levelDb / 20.0), 10);
    double power = 0.0;
    // THD is the power of harmonics 2 to 10 over the fundamental's power, in dB. tanh is odd, so
    // the even terms are zero, and terms above the tenth are left out.
    for (int k = 2; k <= 10; ++k)
        power += b[static_cast<size_t> (k)] * b[static_cast<size_t> (k)];
    return 10.0 * std::log10 (power / (b[1] * b[1]));
}

juce::StringArray columns (const juce::String& row)
{
    // Splits a table row on whitespace and drops empty cells, so column widths do not affect the
    // comparison.
    auto cells = juce::StringArray::fromTokens (row, false);
    cells.removeEmptyStrings();
    return cells;
}

void expectNumbers (const juce::String& line, const juce::String& pattern, std::vector<double> expected, double tolerance)
{
    // numbersIn matches the line against the pattern, with {} standing for each number. The
    // function stops at the first assertion if the text does not match or the count of numbers is
    // wrong; otherwise it compares each number within the tolerance.
    const auto numbers = TrTest::numbersIn (line, pattern);
    ASSERT_TRUE (numbers.has_value()) << "line \"" << line << "\" does not read \"" << pattern << "\"";
    ASSERT_EQ (numbers->size(), expected.size()) << line;
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR ((*numbers)[i], expected[i], tolerance) << line;
}
}

TEST (HarmonicsBench, TheSingleToneReportOfTheSoftClipperReadsLineForLine)
{
    const auto r = TrTest::runTestrig ({ "--bench", bundle ("TestrigSoftClip") });
    ASSERT_EQ (r.exitStatus, 0) << r.output;

    const auto lines = TrTest::reportLines (r.output);
    ASSERT_EQ (lines.size(), 14) << r.output;

    const auto thd = softClipThdDb (-6.0);
    EXPECT_EQ (lines[0], "plugin:      TESTRIG Fixture (VST3)");
    // 1 kHz is snapped to bin 1365, and 1365 x 48000 / 65536 is 999.756 Hz, so --bench uses a
    // 65536-point transform by default.
    EXPECT_EQ (lines[1], "freq:        999.756 Hz (bin 1365)");
    EXPECT_EQ (lines[2], "level:       -6 dBFS @ 48000 Hz");
    // The percentage is 100 x 10^(dB/20), because THD is an amplitude ratio.
    expectNumbers (lines[3], "THD:         {} dB ({} %)", { thd, 100.0 * std::pow (10.0, thd / 20.0) }, 0.05);
    // THD+N must equal THD within 0.05 dB, so the fixture adds no measurable noise.
    expectNumbers (lines[4], "THD+N:       {} dB", { thd }, 0.05);
    // tanh's high harmonics fold back below Nyquist: a real, if tiny, spur.
    expectNumbers (lines[5], "alias peak:  {} dB", { -175.0 }, 10.0);
    EXPECT_EQ (lines[6], "spur:        none");
    EXPECT_TRUE (TrTest::numbersIn (lines[7], "noise floor: {} dB").has_value()) << lines[7];
    EXPECT_TRUE (TrTest::numbersIn (lines[8], "DC:          {} dB").has_value()) << lines[8];
    // The expected true peak is tanh(2 x 0.501), about -2.35 dBTP.
    expectNumbers (lines[9], "true peak:   {} dBTP", { 20.0 * std::log10 (std::tanh (2.0 * std::pow (10.0, -6.0 / 20.0))) }, 0.05);
    // Two identical runs agree exactly.
    EXPECT_EQ (lines[10], "repeat:      0.0000 dB");
    EXPECT_EQ (lines[11], "latency:     0 smp");
    EXPECT_TRUE (TrTest::numbersIn (lines[12], "CPU:         {} ns/smp").has_value()) << lines[12];
    EXPECT_TRUE (TrTest::numbersIn (lines[13], "verdict:     Colors the sound with harmonics - character, not a flaw - THD {} %, no aliasing on top")
                     .has_value())
        << lines[13];
}

TEST (HarmonicsBench, AWireReportsPassingTheToneThroughAndAHighToneHasNoThd)
{
    const auto wire = TrTest::runTestrig ({ "--bench", bundle ("TestrigFixture") });
    ASSERT_EQ (wire.exitStatus, 0) << wire.output;
    const auto lines = TrTest::reportLines (wire.output);
    ASSERT_EQ (lines.size(), 14);
    // The wire passes the -6 dBFS tone unchanged, so its true peak is exactly -6.00.
    EXPECT_EQ (lines[9], "true peak:   -6.00 dBTP");
    EXPECT_EQ (lines[13], "verdict:     Passes the tone through untouched, bit for bit");

    // The wire would pass it bit for bit; a gain keeps it from passing through untouched.
    const auto high = TrTest::runTestrig ({ "--bench", bundle ("TestrigGain1dB"), "--freq", "15000", "--level", "-2" });
    ASSERT_EQ (high.exitStatus, 0) << high.output;
    const auto highLines = TrTest::reportLines (high.output);
    // At 15 kHz the second harmonic would be at 30 kHz, above the 24 kHz Nyquist limit, so there
    // is no harmonic to measure.
    EXPECT_EQ (highLines[3], "THD:         n/a (no harmonic below Nyquist)");
    EXPECT_EQ (highLines[13], "verdict:     Tone too high for harmonics - judge this one by aliasing only");
}

TEST (HarmonicsBench, TheSweepReportHasItsHeaderAndOneRowPerPoint)
{
    const auto freq = TrTest::runTestrig ({ "--bench-thd", bundle ("TestrigSoftClip"), "--points", "3" });
    ASSERT_EQ (freq.exitStatus, 0) << freq.output;
    auto lines = TrTest::reportLines (freq.output);
    // --points 3 gives three rows after the plugin, sweep and column-header lines.
    ASSERT_EQ (lines.size(), 6) << freq.output;
    EXPECT_EQ (lines[0], "plugin:  TESTRIG Fixture (VST3)");
    EXPECT_EQ (lines[1], "sweep:   THD vs frequency @ -6 dBFS @ 48000 Hz, N 16384");
    EXPECT_EQ (lines[2], "    Hz     THD dB    THD+N dB    ALIAS dB      H2 dB      H3 dB      H4 dB      H5 dB");
    // The sweep's ends, snapped to the 16384-point grid: 20 Hz to bin 7, 20 kHz to bin 6827.
    const auto thd = softClipThdDb (-6.0);
    const auto low = columns (lines[3]);
    ASSERT_EQ (low.size(), 8) << lines[3];
    // 7 x 48000 / 16384 is 20.508 Hz.
    EXPECT_NEAR (low[0].getDoubleValue(), 7 * 48000.0 / 16384, 1e-4) << lines[3];
    EXPECT_NEAR (low[1].getDoubleValue(), thd, 0.05) << lines[3];
    EXPECT_NEAR (low[2].getDoubleValue(), thd, 0.05) << lines[3];

    // At 20 kHz every harmonic lies past Nyquist: no THD, but all its power is still in THD+N.
    const auto high = columns (lines[5]);
    ASSERT_EQ (high.size(), 8) << lines[5];
    // 6827 x 48000 / 16384 is 20000.98 Hz, inside the 0.5 Hz tolerance.
    EXPECT_NEAR (high[0].getDoubleValue(), 6827 * 48000.0 / 16384, 0.5) << lines[5];
    EXPECT_EQ (high[1], "-") << lines[5];
    EXPECT_NEAR (high[2].getDoubleValue(), thd, 0.05) << lines[5];
    // Columns 4 to 7, harmonics H2 to H5, all read -.
    for (int column = 4; column < 8; ++column)
        EXPECT_EQ (high[column], "-") << lines[5];

    const auto level = TrTest::runTestrig ({ "--bench-thd", bundle ("TestrigSoftClip"), "--vs", "level", "--points", "1" });
    ASSERT_EQ (level.exitStatus, 0) << level.output;
    lines = TrTest::reportLines (level.output);
    // Asking for one level point still gives the sweep's two ends, -60 and 0 dBFS, so two rows
    // follow the three header lines.
    ASSERT_EQ (lines.size(), 5) << "one point counts as two";
    EXPECT_EQ (lines[1], "sweep:   THD vs level, tone 999.0 Hz @ 48000 Hz, N 16384");
    EXPECT_TRUE (lines[2].startsWith ("  dBFS     THD dB"));
    for (const auto& [row, levelDb] : { std::pair { 3, -60.0 }, std::pair { 4, 0.0 } })
    {
        const auto cells = juce::StringArray::fromTokens (lines[row], " ", "");
        // Splitting on single spaces leaves empty cells between padded columns; removing them
        // gives the same cells as columns().
        const auto filled = [&] { auto c = cells; c.removeEmptyStrings(); return c; }();
        ASSERT_EQ (filled.size(), 8) << lines[row];
        EXPECT_EQ (filled[0], TrNumberFormat::fixed (levelDb, 1));
        // Each row's THD is checked against the series at that row's own level, within 0.1 dB.
        EXPECT_NEAR (filled[1].getDoubleValue(), softClipThdDb (levelDb), 0.1) << lines[row];
    }

    const auto capital = TrTest::runTestrig ({ "--bench-thd", bundle ("TestrigFixture"), "--vs", "Level", "--points", "2" });
    // --vs is case-sensitive, so Level is rejected rather than read as a frequency sweep.
    EXPECT_EQ (capital.output, "error: --vs must be freq or level, got Level\n") << "no silent sweep over frequency";
}

TEST (HarmonicsBench, TheImdReportShowsDifferenceTonesOnlyForCcif)
{
    const auto smpte = TrTest::runTestrig ({ "--bench-imd", bundle ("TestrigFixture"), "--imd", "smpte" });
    ASSERT_EQ (smpte.exitStatus, 0) << smpte.output;
    auto lines = TrTest::reportLines (smpte.output);
    ASSERT_EQ (lines.size(), 5);
    EXPECT_EQ (lines[0], "plugin:      TESTRIG Fixture (VST3)");
    // The tones are snapped to the 65536-point grid, so 60 Hz and 7 kHz read 60.1 and 6999.8.
    EXPECT_EQ (lines[1], "test:        IMD SMPTE  f1 60.1 Hz + f2 6999.8 Hz @ -6 dBFS peak, 48000 Hz, N 65536");
    EXPECT_TRUE (lines[2].startsWith ("IMD:         -"));
    EXPECT_TRUE (lines[3].startsWith ("noise floor: "));
    EXPECT_EQ (lines[4], "latency:     0 smp");

    const auto ccif = TrTest::runTestrig ({ "--bench-imd", bundle ("TestrigSoftClip"), "--imd", "ccif" });
    ASSERT_EQ (ccif.exitStatus, 0) << ccif.output;
    lines = TrTest::reportLines (ccif.output);
    // SMPTE gives five lines; CCIF adds the d2 and d3 difference-tone lines, making seven.
    ASSERT_EQ (lines.size(), 7);
    EXPECT_EQ (lines[1], "test:        IMD CCIF  f1 18999.8 Hz + f2 20000.2 Hz @ -6 dBFS peak, 48000 Hz, N 65536");
    EXPECT_TRUE (TrTest::numbersIn (lines[3], "d2:          {} dB").has_value()) << lines[3];
    EXPECT_TRUE (TrTest::numbersIn (lines[4], "d3:          {} dB").has_value()) << lines[4];
}

TEST (HarmonicsBench, UsageAndErrorsPrintOneLineAndExitOne)
{
    const auto soft = bundle ("TestrigSoftClip");
    const struct
    {
        juce::StringArray args;
        juce::String startsWith;
    } cases[] {
        { { "--bench" }, "usage: TESTRIG --bench <plugin> [--freq hz] [--level db] [--fft n] [--sr rate]\n" },
        { { "--bench-thd", "" }, "usage: TESTRIG --bench-thd <plugin> [--vs freq|level] [--freq hz] [--level db] [--points n] [--sr rate]\n" },
        { { "--bench-imd" }, "usage: TESTRIG --bench-imd <plugin> [--imd smpte|ccif] [--level db] [--fft n] [--sr rate]\n" },
        { { "--bench", "/nonexistent/x.vst3" }, "error: File not found: /nonexistent/x.vst3\n" },
        { { "--bench", bundle ("TestrigNoInput") }, "error: TESTRIG Fixture has no audio input (0 in / 2 out)" },
        { { "--bench", bundle ("TestrigMute") }, "error: output fundamental below -100 dB re stimulus (silent or gated output?)\n" },
        { { "--bench", bundle ("TestrigNaN") }, "error: plugin produced non-finite output (NaN/inf)\n" },
        { { "--bench-imd", bundle ("TestrigMute") }, "error: output tones below -100 dB re stimulus (silent or gated output?)\n" },
        { { "--bench-thd", bundle ("TestrigNaN") }, "error: plugin produced non-finite output (NaN/inf)\n" },
        { { "--bench", soft, "--fft", "0" }, "error: --fft must be a power of two from 1024 to 1048576, got 0\n" },
        { { "--bench", soft, "--fft", "3" }, "error: --fft must be a power of two" },
        { { "--bench", soft, "--fft", "48000" }, "error: --fft must be a power of two" },
        { { "--bench-imd", soft, "--fft", "2097152" }, "error: --fft must be a power of two" },
        { { "--bench", soft, "--sr", "0" }, "error: --sr must be between 8000 and 384000 Hz, got 0\n" },
        { { "--bench-thd", soft, "--sr", "1e6" }, "error: --sr must be between 8000 and 384000 Hz" },
        { { "--bench", soft, "--freq", "-5" }, "error: --freq must be above 0 Hz and below half the sample rate (24000 Hz), got -5\n" },
        { { "--bench", soft, "--freq" }, "error: --freq needs a value\n" },
        { { "--bench", soft, "--freq", "30000" }, "error: --freq must be above 0 Hz" },
        { { "--bench", soft, "--level", "+100" }, "error: --level must be between -120 and +20 dBFS, got 100\n" },
        { { "--bench-imd", soft, "--level", "-200" }, "error: --level must be between -120 and +20 dBFS" },
        { { "--bench-thd", soft, "--points", "5000" }, "error: --points must be at most 1000, got 5000\n" },
        { { "--bench-imd", soft, "--imd", "ccif", "--sr", "32000" }, "error: --sr must be above 40000 Hz for CCIF" },
    };

    // startsWith lets a range message be checked without its tail, while the line count below
    // still holds each case to a single line.
    for (const auto& c : cases)
    {
        const auto r = TrTest::runTestrig (c.args);
        EXPECT_EQ (r.exitStatus, 1) << c.args.joinIntoString (" ");
        EXPECT_TRUE (r.output.startsWith (c.startsWith)) << c.args.joinIntoString (" ") << "\n" << r.output;
        // Exactly one report line means nothing is printed before or after the error.
        EXPECT_EQ (TrTest::reportLines (r.output).size(), 1) << r.output;
    }
}

TEST (HarmonicsBench, RealPluginsFromDebianReportInFull)
{
    // The same installed plugin, in VST3 and in LV2 form, runs through all three modes and must
    // give reports of 14, 6 and 7 lines.
    for (const juce::String plugin : { "/usr/lib/vst3/ZamCompX2.vst3", "/usr/lib/lv2/ZamCompX2.lv2" })
    {
        const auto r = TrTest::runTestrigOnThirdPartyPlugin ({ "--bench", plugin });
        ASSERT_EQ (r.exitStatus, 0) << plugin << "\n" << r.output;
        const auto lines = TrTest::reportLines (r.output);
        ASSERT_EQ (lines.size(), 14) << r.output;
        EXPECT_TRUE (lines[0].startsWith ("plugin:      ZamCompX2 (")) << lines[0];
        EXPECT_TRUE (lines[13].startsWith ("verdict:     ")) << lines[13];

        const auto sweep = TrTest::runTestrigOnThirdPartyPlugin ({ "--bench-thd", plugin, "--points", "3" });
        EXPECT_EQ (sweep.exitStatus, 0) << sweep.output;
        EXPECT_EQ (TrTest::reportLines (sweep.output).size(), 6);

        const auto imd = TrTest::runTestrigOnThirdPartyPlugin ({ "--bench-imd", plugin, "--imd", "ccif" });
        EXPECT_EQ (imd.exitStatus, 0) << imd.output;
        EXPECT_EQ (TrTest::reportLines (imd.output).size(), 7);
    }
}
