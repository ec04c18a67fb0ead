/*
 * Builds malformed plugin bundles in temporary folders and runs the TESTRIG executable on each one
 * as a child process. The bundles include nested bundles, self-linked folders, binaries cut short
 * or replaced by FIFOs, unreadable LV2 manifests, and fixtures that quit, stall or report an
 * impossible latency. Each case checks the exit status, that the child did not hit its timeout,
 * and the exact error text or its fixed start and end. runWithHome points HOME at a temporary
 * folder, so the child's ~/.lv2 holds only what the test placed there.
 */
#include "TrChildProcess.h"
#include "TrTestPaths.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

// Plugin files that are not what they seem: each is refused with its reason, quickly, by a
// TESTRIG started for the purpose (a hang or a crash then ends only that process).

namespace
{
struct Folder
{
    // The temporary file only supplies a unique, unused path. It is declared before folder, so it
    // already exists when folder is initialised from it.
    juce::TemporaryFile made { "hostile" };
    juce::File folder = made.getFile();
    Folder() { folder.createDirectory(); }
    ~Folder() { folder.deleteRecursively(); }
    juce::File operator/ (const juce::String& name) const { return folder.getChildFile (name); }
};

juce::File lv2Fixture (const juce::String& name)
{
    return juce::File (TESTRIG_FIXTURES_DIR).getChildFile (name + ".lv2");
}

juce::File copyOf (const juce::File& bundle, const juce::File& to)
{
    // Uses EXPECT rather than ASSERT because gtest's fatal assertions only work in functions
    // returning void.
    EXPECT_TRUE (bundle.copyDirectoryTo (to));
    return to;
}

void truncate (const juce::File& file, juce::int64 bytes)
{
    // A fatal failure here returns only from this helper, and the calling test carries on.
    ASSERT_EQ (::truncate (file.getFullPathName().toRawUTF8(), bytes), 0);
}

void replaceWithFifo (const juce::File& file)
{
    ASSERT_TRUE (file.deleteFile());
    // Opening a FIFO for reading blocks until a writer appears. A loader that opened this as a
    // file would hang, which the timeouts guard against.
    ASSERT_EQ (mkfifo (file.getFullPathName().toRawUTF8(), 0600), 0);
}

/** TESTRIG with a home of its own, whose ~/.lv2 holds what a test puts there. */
TrTest::ChildResult runWithHome (const juce::File& home, const juce::StringArray& args, double timeoutSeconds = 60.0)
{
    // env sets HOME for the child only, leaving the test's own environment untouched.
    juce::StringArray all { "HOME=" + home.getFullPathName(), TrTest::testrigExecutable().getFullPathName() };
    all.addArray (args);
    return TrTest::runChild (juce::File ("/usr/bin/env"), all, timeoutSeconds);
}
}

TEST (HostileFiles, AVst3BundleIsLookedIntoOnlyWhereItsLayoutPutsTheBinary)
{
    Folder out;
    // The path where the VST3 layout places the Linux x86-64 binary, named after the bundle.
    const auto binaryOf = [] (const juce::File& bundle) {
        return bundle.getChildFile ("Contents/x86_64-linux/" + bundle.getFileNameWithoutExtension() + ".so");
    };

    // A folder named like a bundle with another, real bundle deeper inside.
    const auto nested = out / "Nested.vst3";
    copyOf (TrTest::fixture ("TestrigFixture"), nested.getChildFile ("presets/Other.vst3"));
    // A folder whose only content is a link back to itself.
    const auto looped = out / "Looped.vst3";
    ASSERT_TRUE (looped.createDirectory());
    // The link named "again" points to ".", so a recursive search of the bundle would never end.
    ASSERT_EQ (symlink (".", looped.getChildFile ("again").getFullPathName().toRawUTF8()), 0);
    // A bundle whose binary is a FIFO, and one whose binary is the fixture's cut to 4 KB.
    const auto fifo = out / "Fifo.vst3";
    ASSERT_TRUE (binaryOf (fifo).getParentDirectory().createDirectory());
    ASSERT_EQ (mkfifo (binaryOf (fifo).getFullPathName().toRawUTF8(), 0600), 0);
    const auto cut = out / "Cut.vst3";
    ASSERT_TRUE (binaryOf (cut).getParentDirectory().createDirectory());
    ASSERT_TRUE (binaryOf (TrTest::fixture ("TestrigFixture")).copyFileTo (binaryOf (cut)));
    // Cutting to 4096 bytes keeps the start of the file but leaves it shorter than its headers
    // need.
    truncate (binaryOf (cut), 4096);

    const struct
    {
        juce::File bundle;
        juce::String printed;
    } cases[] {
        { nested, "error: no binary for x86_64-linux in " + nested.getFullPathName() + "\n" },
        { looped, "error: no binary for x86_64-linux in " + looped.getFullPathName() + "\n" },
        { fifo, "error: the plugin's binary " + binaryOf (fifo).getFullPathName() + " is a FIFO, not a file\n" },
        { cut, "error: the plugin's binary is damaged (" + binaryOf (cut).getFullPathName() + " is cut short: 4096 bytes, its headers need " },
    };
    // Each run has 30 s and must end with status 1 before then. The cut binary's message is
    // compared only by its start, because it goes on with the size the headers need.
    for (const auto& c : cases)
    {
        const auto r = TrTest::runTestrig ({ "--list-params", c.bundle.getFullPathName() }, 30.0);
        EXPECT_FALSE (r.timedOut) << c.bundle.getFileName();
        EXPECT_EQ (r.exitStatus, 1) << c.bundle.getFileName() << "\n" << r.output;
        EXPECT_TRUE (r.output.startsWith (c.printed)) << r.output;
    }
}

TEST (HostileFiles, AnLv2BinaryCutShortOrAFifoIsNamedAsSuch)
{
    Folder out;
    const auto binaryOf = [] (const juce::File& bundle) { return bundle.getChildFile ("TestrigLv2Wire.so"); };
    const auto cut = copyOf (lv2Fixture ("TestrigLv2Wire"), out / "Cut.lv2");
    truncate (binaryOf (cut), 4096);
    const auto fifo = copyOf (lv2Fixture ("TestrigLv2Wire"), out / "Fifo.lv2");
    replaceWithFifo (binaryOf (fifo));

    const auto cutRun = TrTest::runTestrig ({ "--list-params", cut.getFullPathName() }, 30.0);
    EXPECT_EQ (cutRun.exitStatus, 1) << cutRun.output;
    EXPECT_TRUE (cutRun.output.startsWith ("error: TESTRIG LV2 Wire: the plugin's binary is damaged (" + binaryOf (cut).getFullPathName()
                                           + " is cut short: 4096 bytes, its headers need ")) << cutRun.output;
    // Start and end are both checked, leaving out the byte count in between.
    EXPECT_TRUE (cutRun.output.endsWith (") - it cannot be measured\n")) << cutRun.output;

    const auto fifoRun = TrTest::runTestrig ({ "--list-params", fifo.getFullPathName() }, 30.0);
    EXPECT_FALSE (fifoRun.timedOut);
    EXPECT_EQ (fifoRun.output, "error: TESTRIG LV2 Wire: the plugin's binary " + binaryOf (fifo).getFullPathName()
                                   + " is a FIFO, not a file - it cannot be measured\n");
}

TEST (HostileFiles, AnUnreadableLv2DescriptionBlocksNothingAndIsNamed)
{
    Folder home;
    const auto bad = home / ".lv2/Bad.lv2";
    ASSERT_TRUE (bad.createDirectory());
    ASSERT_EQ (mkfifo (bad.getChildFile ("manifest.ttl").getFullPathName().toRawUTF8(), 0600), 0);

    // Listing by URI reads the LV2 bundles in ~/.lv2 and reaches the FIFO manifest. The run must
    // name that manifest rather than block on reading it.
    const auto lv2 = runWithHome (home.folder, { "--list-params", "http://gareus.org/oss/lv2/fil4#stereo" }, 30.0);
    EXPECT_FALSE (lv2.timedOut);
    EXPECT_EQ (lv2.exitStatus, 1);
    EXPECT_EQ (lv2.output, "error: the LV2 bundle " + bad.getFullPathName() + " cannot be read: " + bad.getFullPathName()
                               + "/manifest.ttl is a FIFO, not a file - move the bundle away\n");

    const auto vst3 = runWithHome (home.folder, { "--list-params", TrTest::fixture ("TestrigFixture").getFullPathName() }, 30.0);
    EXPECT_FALSE (vst3.timedOut);
    EXPECT_EQ (vst3.exitStatus, 0) << "a VST3 plugin loads beside it\n" << vst3.output;
}

TEST (HostileFiles, Lv2PluginsThatQuitHangOrReportNoLatencyAreRefusedWithTheRealCause)
{
    Folder home;
    ASSERT_TRUE ((home / ".lv2").createDirectory());
    // The set bundle is linked into ~/.lv2 so that its plugins resolve by URI.
    ASSERT_TRUE (lv2Fixture ("TestrigLv2Set").createSymbolicLink (home / ".lv2/TestrigLv2Set.lv2", true));

    const struct
    {
        const char* uri;
        const char* mode;
        juce::String printed;
    } cases[] {
        { "urn:testrig:fixtures:lv2-quitter", "--list-params",
          "error: TESTRIG LV2 Quitter ends the process (exit status 3) while an instance is made - it cannot be measured\n" },
        { "urn:testrig:fixtures:lv2-slow", "--list-params",
          "error: TESTRIG LV2 Slow does not answer within 10 s while an instance is made - it cannot be measured\n" },
        { "urn:testrig:fixtures:lv2-nan-latency", "--bench-curve",
          "error: TESTRIG LV2 NaN Latency: it reports a latency of NaN samples, which no plugin can have (0 to 480000, "
          "10 s at 48000 Hz) - it cannot be measured\n" },
    };
    for (const auto& c : cases)
    {
        // The default 60 s timeout is well beyond the slow fixture's 10 s, so the child must give
        // up on its own.
        const auto r = runWithHome (home.folder, { c.mode, c.uri });
        EXPECT_EQ (r.exitStatus, 1) << c.uri;
        EXPECT_EQ (r.output, c.printed) << c.uri;
    }

    // A VST3 plugin's report is read as it gives it, in the run's own rate.
    const auto far = TrTest::runTestrig ({ "--bench-curve", TrTest::fixture ("TestrigFixture").getFullPathName(), "--sr", "8000",
                                           "--param", "Delay=1" });
    EXPECT_EQ (far.exitStatus, 1);
    // At 8000 Hz the limit is 80000 samples (10 s), so the fixture's reported 131072 falls outside
    // it. endsWith skips whatever output precedes the error line.
    EXPECT_TRUE (far.output.endsWith ("\nerror: TESTRIG Fixture: it reports a latency of 131072 samples, which no plugin can have (0 to 80000, "
                                      "10 s at 8000 Hz) - it cannot be measured\n")) << far.output;
}
