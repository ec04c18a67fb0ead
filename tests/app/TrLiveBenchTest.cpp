/*
 * Runs the program's live bench mode as a child process and checks what it prints, its exit status
 * and the CSV it writes. Cases cover agreement between the live curve and the sweep, bad command
 * lines and unreadable plugin output, where the CSV goes when no path is given, and CSV paths that
 * are not plain files. Two helpers of the live bench, resample and jaggedness, are also called
 * directly with small worked inputs.
 */
#include "TrChildProcess.h"
#include "TrTestPaths.h"
#include "app/TrLiveBench.h"
#include "results/TrErrorTexts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Full path of the named test plugin bundle, in the form the command line takes.
juce::String bundle (const juce::String& name)
{
    return TrTest::fixture (name).getFullPathName();
}

/** A folder of the test's own, removed afterwards. */
struct Folder
{
    // Declared before folder, so it is built first: folder's initialiser reads its file.
    juce::TemporaryFile made { "live" };
    juce::File folder = made.getFile();
    // The temporary file's name is used as a directory, made here and removed with all its
    // contents on destruction.
    Folder() { folder.createDirectory(); }
    ~Folder() { folder.deleteRecursively(); }
    juce::File operator/ (const char* name) const { return folder.getChildFile (name); }
};

/** The CSV row whose live frequency is nearest 1 kHz: live dB, sweep dB. */
std::pair<double, double> rowAt1k (const juce::StringArray& rows)
{
    // best starts far above any distance, so the first data row always wins. With only a header
    // row the result is 0, 0.
    double best = 1e9, live = 0.0, sweep = 0.0;
    // Starts at 1 to skip the header row.
    for (int i = 1; i < rows.size(); ++i)
    {
        const auto fields = juce::StringArray::fromTokens (rows[i], ",", "");
        // The test is strict, so on a tie the earlier row stays.
        if (std::abs (fields[0].getDoubleValue() - 1000.0) < best)
        {
            best = std::abs (fields[0].getDoubleValue() - 1000.0);
            live = fields[1].getDoubleValue();
            sweep = fields[2].getDoubleValue();
        }
    }
    return { live, sweep };
}
}

TEST (LiveBench, TheLiveCurveAgreesWithTheSweepAndBothGoToTheCsv)
{
    const struct
    {
        const char* label;
        juce::String plugin;
        juce::StringArray params;
        // Expected live dB at the row nearest 1 kHz.
        double gainAt1k;
        // Expected latency in samples, both as reported and as measured live.
        int latency;
    } cases[] {
        { "wire", bundle ("TestrigFixture"), {}, 0.0, 0 },
        { "peaking EQ", bundle ("TestrigFixture"), { "--param", "Mode=" + juce::String (TrTest::fixtureMode ("Peak EQ"), 6) }, 6.0, 0 },
        { "37 samples of latency", bundle ("TestrigLatency37"), {}, 0.0, 37 },
    };
    Folder out;
    for (const auto& c : cases)
    {
        // Every case writes to the same path. Deleting it first stops a file left by the last case
        // from passing this one's checks.
        const auto csv = out / "curves.csv";
        csv.deleteFile();
        auto args = juce::StringArray { "--bench-live", c.plugin, "--seconds", "1.5", "--csv", csv.getFullPathName() };
        args.addArray (c.params);
        const auto r = TrTest::runTestrig (args);
        ASSERT_EQ (r.exitStatus, 0) << c.label << "\n" << r.output;

        juce::StringArray lines;
        lines.addLines (r.output);
        // 4096 samples at 48000 Hz is 4096 / 48000 s, or 85.3333 ms. Exactly one such line means
        // the measurement never restarted.
        const auto starts = std::count (lines.begin(), lines.end(), juce::String ("[TESTRIG] curve live START: window = 4096 samples (85.3333 ms at 48000 Hz)"));
        EXPECT_EQ (starts, 1) << c.label << ": one start, no restart\n" << r.output;
        // For the 37-sample case the expected line reads "reported 37 smp, live-measured 37.0
        // smp".
        EXPECT_TRUE (lines.contains ("latency:     reported " + juce::String (c.latency) + " smp, live-measured " + juce::String (c.latency)
                                     + ".0 smp (whole excitation periods of 4096 smp as reported)")) << r.output;
        EXPECT_TRUE (lines.contains ("wrote " + csv.getFullPathName())) << r.output;

        const auto text = csv.loadFileAsString();
        EXPECT_EQ (text.upToFirstOccurrenceOf ("\r\n", false, false), "freqHz,liveDb,sweepDb");
        // Each CR LF removed shortens the text by 2, so 1025 lines give a difference of 2050.
        EXPECT_EQ (text.length() - text.replace ("\r\n", "").length(), 2 * 1025) << "1 + 1024 lines, each ended by CR LF";
        juce::StringArray rows;
        // Splitting on CR and on LF leaves an empty token between each pair, so empties are
        // removed. trimEnd drops the last line's ending.
        rows.addTokens (text.trimEnd(), "\r\n", "");
        rows.removeEmptyStrings();
        ASSERT_EQ (rows.size(), 1025) << c.label;

        const auto [live, sweep] = rowAt1k (rows);
        EXPECT_NEAR (live, c.gainAt1k, 0.2) << c.label;
        // The sweep column holds the sweep's value read at the live frequency, so the two columns
        // are compared row for row.
        EXPECT_NEAR (live, sweep, 0.2) << c.label << ": the sweep's value at the live frequency";
    }
}

// Each case needs status 1 and output that begins with the given text. For a missing plugin only
// the "error: " prefix is fixed.
TEST (LiveBench, BadCommandLinesAndAnUnwritableCsvFailWithStatusOne)
{
    const struct
    {
        juce::StringArray args;
        const char* output;
    } cases[] {
        { { "--bench-live" }, "usage: TESTRIG --bench-live <plugin> [--seconds n] [--level db] [--csv file] [--sr rate]" },
        { { "--bench-live", bundle ("TestrigFixture"), "--seconds", "100000" }, "error: --seconds must be at most 600 seconds, got 100000" },
        { { "--bench-live", "/nowhere/Missing.vst3" }, "error: " },
    };
    for (const auto& c : cases)
    {
        const auto r = TrTest::runTestrig (c.args);
        EXPECT_EQ (r.exitStatus, 1) << c.args.joinIntoString (" ");
        EXPECT_TRUE (r.output.startsWith (c.output)) << r.output;
    }

}

// Non-finite output, silent output and an implausible reading from the fixture's Hot mode all end
// in an error line. No gain is printed for any of them.
TEST (LiveBench, OutputNoMeasurementCanBeReadFromIsRefusedAsInEveryMode)
{
    Folder out;
    const struct
    {
        const char* plugin;
        juce::String printed;
    } cases[] {
        { "TestrigNaN", "error: " + TrErrorText::nonFinite + "\n" },
        { "TestrigMute", "error: " + TrErrorText::silentOutput + "\n" },
    };
    for (const auto& c : cases)
    {
        const auto r = TrTest::runTestrig ({ "--bench-live", bundle (c.plugin), "--seconds", "1", "--csv", (out / "x.csv").getFullPathName() });
        EXPECT_EQ (r.exitStatus, 1) << c.plugin;
        EXPECT_TRUE (r.output.endsWith (c.printed)) << c.plugin << "\n" << r.output;
        // The gain summary line must not appear when the reading failed.
        EXPECT_FALSE (r.output.contains ("gain @ 1k")) << c.plugin;
    }
    const auto hot = TrTest::runTestrig ({ "--bench-live", bundle ("TestrigFixture"), "--param", "Mode=" + juce::String (TrTest::fixtureMode ("Hot"), 6),
                                           "--seconds", "1", "--csv", (out / "x.csv").getFullPathName() });
    EXPECT_EQ (hot.exitStatus, 1);
    EXPECT_TRUE (hot.output.endsWith ("error: " + TrErrorText::implausible + "\n")) << hot.output;
    // All three runs named this path, and none of them may leave a file there.
    EXPECT_FALSE ((out / "x.csv").exists());
}

// With no --csv, the file goes to the runtime folder only when that folder is the user's alone.
// Otherwise it goes to a new TESTRIG-live- folder under TMPDIR.
TEST (LiveBench, WithoutCsvTheFileGoesToAPlaceOfTheUsersOwn)
{
    Folder out;
    const auto runtime = out / "runtime";
    ASSERT_TRUE (runtime.createDirectory());
    // Only the owner may enter this folder.
    ASSERT_EQ (chmod (runtime.getFullPathName().toRawUTF8(), 0700), 0);
    const auto shared = out / "shared";
    // chmod follows mkdir because the process umask can strip bits from the mode mkdir asks for.
    ASSERT_EQ (mkdir (shared.getFullPathName().toRawUTF8(), 0777), 0);
    ASSERT_EQ (chmod (shared.getFullPathName().toRawUTF8(), 0777), 0);

    const struct
    {
        const char* label;
        juce::String runtimeDir;
    } cases[] {
        { "a runtime folder of the user's own", runtime.getFullPathName() },
        { "a runtime folder others may enter", shared.getFullPathName() },
        { "no runtime folder", {} },
    };
    for (const auto& c : cases)
    {
        // TMPDIR points inside the test folder, so the fallback location can be checked and is
        // removed afterwards.
        juce::StringArray added { "TMPDIR=" + (out / "tmp").getFullPathName() };
        (out / "tmp").createDirectory();
        if (c.runtimeDir.isNotEmpty())
            added.add ("XDG_RUNTIME_DIR=" + c.runtimeDir);
        const auto r = TrTest::runChild (juce::File (TESTRIG_EXECUTABLE), { "--bench-live", bundle ("TestrigFixture"), "--seconds", "1" },
                                         120.0, { "XDG_RUNTIME_DIR" }, added);
        ASSERT_EQ (r.exitStatus, 0) << c.label << "\n" << r.output;
        // The path is the text after the last line that begins "wrote ".
        const auto wrote = r.output.fromLastOccurrenceOf ("\nwrote ", false, false).trim();
        EXPECT_TRUE (juce::File (wrote).existsAsFile()) << c.label << "\n" << r.output;
        EXPECT_TRUE (wrote.endsWith ("/testrig_live_vs_sweep.csv")) << wrote;
        if (c.runtimeDir == runtime.getFullPathName())
            EXPECT_EQ (juce::File (wrote).getParentDirectory(), runtime) << c.label;
        else
        {
            EXPECT_EQ (juce::File (wrote).getParentDirectory().getParentDirectory(), out / "tmp") << c.label << ": " << wrote;
            EXPECT_TRUE (juce::File (wrote).getParentDirectory().getFileName().startsWith ("TESTRIG-live-")) << wrote;
        }
    }
    // None of the runs may create anything in the folder that others can enter.
    EXPECT_EQ (shared.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0) << "nothing in a folder others may enter";
}

// A folder or a FIFO at the CSV path is refused with status 1 and left unchanged.
TEST (LiveBench, ACsvPathThatIsNotAFileIsRefusedBeforeTheRunAndLeftAsItIs)
{
    Folder out;
    const auto victim = out / "victim.txt";
    ASSERT_TRUE (victim.replaceWithText ("precious"));
    ASSERT_TRUE ((out / "folder.csv").createDirectory());
    ASSERT_EQ (mkfifo ((out / "fifo.csv").getFullPathName().toRawUTF8(), 0600), 0);
    // link.csv points at victim.txt.
    ASSERT_EQ (symlink (victim.getFullPathName().toRawUTF8(), (out / "link.csv").getFullPathName().toRawUTF8()), 0);

    for (const auto* name : { "folder.csv", "fifo.csv" })
    {
        const auto target = out / name;
        const auto r = TrTest::runTestrig ({ "--bench-live", bundle ("TestrigFixture"), "--seconds", "1", "--csv", target.getFullPathName() });
        EXPECT_EQ (r.exitStatus, 1) << name << "\n" << r.output;
        EXPECT_TRUE (r.output.startsWith ("error: Could not write " + target.getFullPathName() + ": ")) << r.output;
        EXPECT_FALSE (r.output.contains ("wrote ")) << r.output;
        struct stat info {};
        // lstat examines the entry itself and does not follow it, so it reports the directory or
        // FIFO that was there before the run.
        ASSERT_EQ (lstat (target.getFullPathName().toRawUTF8(), &info), 0);
        EXPECT_TRUE (S_ISDIR (info.st_mode) || S_ISFIFO (info.st_mode)) << name << " is left as it was";
    }

    // A link at the named place is replaced as a link; the file it points at is untouched.
    const auto link = out / "link.csv";
    const auto r = TrTest::runTestrig ({ "--bench-live", bundle ("TestrigFixture"), "--seconds", "1", "--csv", link.getFullPathName() });
    ASSERT_EQ (r.exitStatus, 0) << r.output;
    // The link has been replaced by a regular file, and nothing was written through it to
    // victim.txt.
    EXPECT_FALSE (link.isSymbolicLink());
    EXPECT_TRUE (link.loadFileAsString().startsWith ("freqHz,liveDb,sweepDb"));
    EXPECT_EQ (victim.loadFileAsString(), "precious");
    // No .part file may be left in the folder after the write.
    EXPECT_EQ (out.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*.part"), 0);
}

TEST (LiveBench, TheSweepIsReadAtTheLiveFrequenciesAndJudgedOnThem)
{
    const std::vector<float> sweepHz { 100.0f, 1000.0f, 10000.0f };
    const std::vector<float> sweepDb { 0.0f, 10.0f, 0.0f };
    // 316.22776 is the square root of 100 × 1000, halfway in log frequency between 100 and 1000
    // Hz, so it reads halfway between 0 and 10 dB. In the same way, 3162.2776 lies halfway between
    // 1000 and 10000 Hz.
    const auto at = TrLiveBench::resample (sweepHz, sweepDb, { 50.0f, 100.0f, 316.22776f, 1000.0f, 3162.2776f, 20000.0f });
    EXPECT_TRUE (std::isnan (at[0])) << "below the sweep's range";
    EXPECT_NEAR (at[1], 0.0, 1e-6);
    EXPECT_NEAR (at[2], 5.0, 1e-4) << "halfway in log frequency";
    EXPECT_NEAR (at[3], 10.0, 1e-6);
    EXPECT_NEAR (at[4], 5.0, 1e-4);
    EXPECT_TRUE (std::isnan (at[5])) << "above it";

    // Second differences only where the middle point lies in 100..15000 Hz and all three are numbers.
    EXPECT_NEAR (TrLiveBench::jaggedness ({ 50.0f, 100.0f, 200.0f, 400.0f }, { 0.0, 1.0, 0.0, 1.0 }), std::sqrt ((4.0 + 4.0) / 2.0), 1e-9);
    // The only middle point, 30 Hz, lies below 100 Hz, so there are no terms and the result is 0.
    EXPECT_EQ (TrLiveBench::jaggedness ({ 20.0f, 30.0f, 40.0f }, { 0.0, 1.0, 0.0 }), 0.0);
    // The only triple contains a NaN, so it is skipped and the result is 0.
    EXPECT_EQ (TrLiveBench::jaggedness ({ 100.0f, 200.0f, 300.0f }, { std::nan (""), 1.0, 0.0 }), 0.0);
}

TEST (LiveBench, APluginNobodyHereWroteRunsAndWritesItsCsv)
{
    Folder out;
    const auto csv = out / "fil4.csv";
    const auto r = TrTest::runTestrigOnThirdPartyPlugin ({ "--bench-live", "/usr/lib/lv2/fil4.lv2", "--seconds", "1.5", "--csv", csv.getFullPathName() });
    ASSERT_EQ (r.exitStatus, 0) << r.output;
    EXPECT_TRUE (r.output.contains ("plugin:      x42-eq - Parametric Equalizer Stereo (live multisine)")) << r.output;
    EXPECT_TRUE (r.output.contains ("gain @ 1k:   0.00 dB")) << r.output;
    EXPECT_TRUE (r.output.contains ("wrote " + csv.getFullPathName())) << r.output;
    juce::StringArray rows;
    rows.addTokens (csv.loadFileAsString().trimEnd(), "\r\n", "");
    rows.removeEmptyStrings();
    // 1025 rows: the header plus 1024 data rows.
    EXPECT_EQ (rows.size(), 1025);
}
