/*
 * Drives two measuring modes of the executable as child processes and checks their printed
 * reports. The curve bench measures one channel's frequency response, phase and latency. A plain
 * fixture must give an exact flat report, parameters and channel choice must show in the report,
 * installed plugins must report, and bad input must end with exit status 1. The null bench
 * compares two plugins on pink noise. Pairs of fixtures must give the expected loudness match,
 * latency difference and verdict, and missing, unreadable, short or silent input must fail with
 * one exact line.
 */
#include "TrChildProcess.h"
#include "TrReportLines.h"
#include "TrTestPaths.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <gtest/gtest.h>

namespace
{
// Full path of a named test fixture bundle, in the form the command line expects.
juce::String bundle (const juce::String& name)
{
    return TrTest::fixture (name).getFullPathName();
}

// Mode gets the fixture's normalised value for a named mode, written with six decimals; the
// printed set line shows the plugin reads it back as that mode.
juce::String modeAssignment (const juce::String& mode)
{
    return "Mode=" + juce::String (TrTest::fixtureMode (mode), 6);
}
}

TEST (CurveBench, AWireReportsLineForLine)
{
    // No level, channel or rate is given, so the defaults show in the report: left channel, -12
    // dBFS at 48000 Hz.
    const auto r = TrTest::runTestrig ({ "--bench-curve", bundle ("TestrigFixture") });
    ASSERT_EQ (r.exitStatus, 0) << r.output;

    const auto lines = TrTest::reportLines (r.output);
    // Nineteen entries: seven result lines, an empty placeholder at index 7 for the CPU line,
    // polarity, repeatability, the curve heading, seven curve points and the verdict.
    const juce::StringArray expected {
        "plugin:        TESTRIG Fixture (VST3)",
        "channel:       left",
        "level:         -12 dBFS @ 48000 Hz",
        "gain @ 1 kHz:  0.00 dB",
        "in-band mag:   0.00 .. 0.00 dB",
        "in-band phase: 0.0 .. 0.0 deg",
        "latency:       reported 0 smp, measured 0.0 smp",
        "",
        "polarity:      normal",
        "repeatability: 0.0000 dB  (repeatable)",
        "curve (Hz, dB, deg):",
        "  30  0.00  0.0",
        "  100  0.00  0.0",
        "  300  0.00  0.0",
        "  1000  0.00  0.0",
        "  3000  0.00  0.0",
        "  10000  0.00  0.0",
        "  20000  0.00  0.0",
        "verdict:       Does not change the tone - flat response - overall gain 0.0 dB",
    };

    ASSERT_EQ (lines.size(), expected.size()) << r.output;
    for (int i = 0; i < lines.size(); ++i)
    {
        // The CPU time varies between runs, so index 7 is matched against a pattern and the empty
        // placeholder in expected is never compared.
        if (i == 7)
            EXPECT_TRUE (TrTest::numbersIn (lines[i], "CPU:           {} ns/smp (median)").has_value()) << lines[i];
        else
            EXPECT_EQ (lines[i], expected[i]) << "zero is printed without a sign";
    }
}

TEST (CurveBench, ParametersChannelsAndPhaseCharacterShowInTheReport)
{
    // Delay gets the normalised value 100/131072, which the fixture reads back as 100 samples, as
    // both the set line and the latency line below check.
    const auto delayed = TrTest::runTestrig ({ "--bench-curve", bundle ("TestrigFixture"), "--param", modeAssignment ("Invert"),
                                              "--param", "Delay=" + juce::String (100.0 / 131072.0, 9), "--channel", "right" });
    ASSERT_EQ (delayed.exitStatus, 0) << delayed.output;
    EXPECT_TRUE (delayed.output.contains ("\nchannel:       right\n"));
    EXPECT_TRUE (delayed.output.contains ("\nlatency:       reported 100 smp, measured 100.0 smp\n")) << delayed.output;
    EXPECT_TRUE (delayed.output.contains ("\npolarity:      INVERTED (!)\n"));
    EXPECT_TRUE (delayed.output.contains ("\nverdict:       Flips the waveform upside-down - cancels the dry signal in parallel chains\n"));
    // Each --param is echoed as a set line with its parameter index, in the order given, before
    // the report starts.
    EXPECT_TRUE (delayed.output.startsWith ("set [0] Mode = Invert\nset [3] Delay = 100\nplugin:")) << delayed.output;

    const auto eq = TrTest::runTestrig ({ "--bench-curve", bundle ("TestrigFixture"), "--param", modeAssignment ("Peak EQ") });
    ASSERT_EQ (eq.exitStatus, 0) << eq.output;
    EXPECT_TRUE (eq.output.contains ("\nchannel:       left\n")) << "left unless asked otherwise";
    // The EQ run gets a phase line, which the flat report above does not have.
    EXPECT_TRUE (eq.output.contains ("\nphase:         minimum phase (dev vs flat ")) << eq.output;
    EXPECT_TRUE (eq.output.contains ("\ngain @ 1 kHz:  6.0")) << eq.output;
    EXPECT_TRUE (eq.output.contains ("\nverdict:       Shapes the tone: ")) << eq.output;
}

TEST (CurveBench, RealPluginsFromDebianReport)
{
    // Installed plugins run through runTestrigOnThirdPartyPlugin; this one reports a look-ahead
    // latency, and the measured value must agree with it to the sample.
    const auto maxim = TrTest::runTestrigOnThirdPartyPlugin ({ "--bench-curve", "/usr/lib/vst3/ZaMaximX2.vst3" });
    ASSERT_EQ (maxim.exitStatus, 0) << maxim.output;
    EXPECT_TRUE (maxim.output.contains ("\nlatency:       reported 480 smp, measured 480.0 smp\n"))
        << "zam-plugins' ZaMaximX2 looks ahead 480 samples and reports it\n" << maxim.output;

    // An LV2 plugin is named by its URI instead of a file path.
    const auto eq = TrTest::runTestrigOnThirdPartyPlugin ({ "--bench-curve", "http://gareus.org/oss/lv2/fil4#stereo" });
    ASSERT_EQ (eq.exitStatus, 0) << eq.output;
    EXPECT_TRUE (eq.output.startsWith ("plugin:        x42-eq - Parametric Equalizer Stereo (LV2)\n")) << eq.output;
    // Only a lower bound of 19 lines is checked, because a tone-shaping plugin's report can carry
    // extra lines such as the phase line.
    EXPECT_EQ (TrTest::reportLines (eq.output).size() >= 19, true) << eq.output;
}

TEST (CurveBench, ErrorsExitOne)
{
    // Each case gives the arguments and the single output line expected; 1000 Hz is refused
    // because it is below the 8000 Hz floor.
    const struct
    {
        juce::StringArray args;
        juce::String output;
    } cases[] {
        { { "--bench-curve" }, "usage: TESTRIG --bench-curve <plugin> [--level db] [--channel left|right|mid|side] [--sr rate]\n" },
        { { "--bench-curve", bundle ("TestrigNaN") }, "error: plugin produced non-finite output (NaN/inf)\n" },
        { { "--bench-curve", bundle ("TestrigFixture"), "--sr", "1000" }, "error: --sr must be between 8000 and 384000 Hz, got 1000\n" },
    };

    for (const auto& c : cases)
    {
        const auto r = TrTest::runTestrig (c.args);
        EXPECT_EQ (r.exitStatus, 1) << c.args.joinIntoString (" ");
        EXPECT_EQ (r.output, c.output);
    }
}

TEST (NullBench, PairsOfFixturesReportTheirNull)
{
    // Plugin A is always the plain fixture. Each case gives plugin B, the expected end of the
    // loudness line (or nullptr for a range check), the expected latency difference and the
    // verdict line.
    const struct
    {
        const char* b;
        const char* match;
        double latencyDelta;
        const char* verdict;
    } cases[] {
        { "TestrigFixture", "(match 0.00 dB)", 0.0, "verdict:    Identical - they cancel to silence" },
        { "TestrigGain1dB", "(match -1.00 dB)", 0.0, "verdict:    Identical - they cancel to silence" },
        { "TestrigLatency37", "(match 0.00 dB)", 37.0, "verdict:    Identical - they cancel to silence" },
        // tanh (2 x) doubles quiet pink noise and squeezes only its peaks: the match lies within
        // a few tenths of a dB of -6.02.
        { "TestrigSoftClip", nullptr, 0.0, "verdict:    Similar, but measurably different" },
    };

    for (const auto& c : cases)
    {
        // Each pair is measured in a child run of its own, with the plain fixture as A.
        const auto r = TrTest::runTestrig ({ "--bench-null", bundle ("TestrigFixture"), bundle (c.b) });
        ASSERT_EQ (r.exitStatus, 0) << r.output;
        const auto lines = TrTest::reportLines (r.output);
        // Eight lines: A, B, the signal, loudness, latency difference, two lines not checked here,
        // and the verdict.
        ASSERT_EQ (lines.size(), 8) << r.output;
        EXPECT_EQ (lines[0], "A:          TESTRIG Fixture");
        EXPECT_EQ (lines[2], "signal:     pink noise @ 48000 Hz");
        if (c.match != nullptr)
        {
            // The 1 dB gain fixture shows a match of -1.00 dB and still gets the Identical
            // verdict, so a plain level difference does not count against the null.
            EXPECT_TRUE (lines[3].endsWith (c.match)) << lines[3];
        }
        else
        {
            const auto match = TrTest::numbersIn (lines[3], "LUFS:       A {}  B {}  (match {} dB)");
            ASSERT_TRUE (match.has_value()) << lines[3];
            // The third number in the pattern, (*match)[2], is the loudness match in dB.
            EXPECT_GT ((*match)[2], -6.03) << lines[3];
            EXPECT_LT ((*match)[2], -5.5) << lines[3];
        }
        const auto delta = TrTest::numbersIn (lines[4], "lat delta:  {} smp");
        ASSERT_TRUE (delta.has_value()) << lines[4];
        // The 37-sample fixture shows a delta of 37 yet still gets the Identical verdict, so a
        // pure delay does not spoil the null; the 0.01 tolerance covers the printed rounding.
        EXPECT_NEAR (delta->front(), c.latencyDelta, 0.01) << lines[4];
        EXPECT_EQ (lines[7], c.verdict) << c.b;
    }
}

TEST (NullBench, MissingUnreadableAndShortSignalsFail)
{
    const auto text = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("testrig-bench-null.txt");
    // A text file that the bench must refuse as unreadable audio.
    ASSERT_TRUE (text.replaceWithText ("not audio"));

    const auto shortWav = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("testrig-bench-short.wav");
    {
        // FileOutputStream appends to an existing file, so a leftover from an earlier run is
        // deleted first.
        shortWav.deleteFile();
        juce::WavAudioFormat wav;
        // The writer takes ownership of the stream. The enclosing block destroys the writer, so
        // the WAV file is finished before any run reads it.
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (shortWav), 48000.0, 1, 16, {}, 0));
        // Half a second: 24000 silent samples at 48000 Hz, which the bench reports as too short.
        juce::AudioBuffer<float> half (1, 24000);
        half.clear();
        writer->writeFromAudioSampleBuffer (half, 0, half.getNumSamples());
    }

    const auto wire = bundle ("TestrigFixture");
    const struct
    {
        // With only one plugin the usage line is still printed, a missing B is reported as error
        // B, and the last case feeds two silent fixtures.
        juce::StringArray args;
        juce::String output;
    } cases[] {
        { { "--bench-null" }, "usage: TESTRIG --bench-null <plugin A> <plugin B> [--file sound] [--paramA name=value]... [--paramB name=value]... [--sr rate]\n" },
        { { "--bench-null", wire }, "usage: TESTRIG --bench-null <plugin A> <plugin B> [--file sound] [--paramA name=value]... [--paramB name=value]... [--sr rate]\n" },
        { { "--bench-null", wire, "/nonexistent/b.vst3" }, "error B: File not found: /nonexistent/b.vst3\n" },
        { { "--bench-null", wire, wire, "--file", "/nonexistent/take.wav" }, "error: --file names no file: /nonexistent/take.wav\n" },
        { { "--bench-null", wire, wire, "--file", text.getFullPathName() }, "error: could not read testrig-bench-null.txt\n" },
        { { "--bench-null", wire, wire, "--file", shortWav.getFullPathName() }, "error: test signal is too short\n" },
        { { "--bench-null", bundle ("TestrigMute"), bundle ("TestrigMute") }, "error: both plugins put out silence - there is nothing to compare\n" },
    };

    for (const auto& c : cases)
    {
        const auto r = TrTest::runTestrig (c.args);
        EXPECT_EQ (r.exitStatus, 1) << c.args.joinIntoString (" ");
        EXPECT_EQ (r.output, c.output);
    }

    // Both files have fixed names in the shared temp folder, so they are removed once the cases
    // have run.
    text.deleteFile();
    shortWav.deleteFile();
}
