/*
 * Checks the private temporary folder the host makes for itself. In process, open must create a
 * uniquely named folder under the system temp folder, with mode 0700 and owned by the user. It
 * must also point the framework's temp location at that folder and do nothing on a second call. In
 * child runs, the folder must be gone after every kind of ending, and an unusable TMPDIR must stop
 * the run with exit status 1. Children get their own TMPDIR and HOME so that anything left behind
 * can be counted.
 */
#include "TrChildProcess.h"
#include "TrTestPaths.h"
#include "hosting/TrPrivateTemp.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

TEST (PrivateTemp, TheFolderIsOursAloneAndTheFrameworkWritesIntoIt)
{
    // The parent is read before open, because afterwards the framework's temp location is the
    // private folder itself, as checked further down.
    const auto parent = juce::File::getSpecialLocation (juce::File::tempDirectory);
    // open returns an error text, which is empty on success.
    ASSERT_EQ (TrPrivateTemp::open(), "");

    const auto folder = TrPrivateTemp::folder();
    EXPECT_EQ (folder.getParentDirectory(), parent);
    EXPECT_TRUE (folder.getFileName().startsWith ("TESTRIG-")) << folder.getFullPathName();
    // A name still equal to the template would mean the random part was never filled in.
    EXPECT_NE (folder.getFileName(), "TESTRIG-XXXXXX");

    struct stat info {};
    ASSERT_EQ (stat (folder.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ (info.st_mode & 0777, 0700u) << "no one else may plant a bundle in it";
    EXPECT_EQ (info.st_uid, getuid());

    EXPECT_EQ (juce::File::getSpecialLocation (juce::File::tempDirectory), folder);
    // A second open must succeed and keep the same folder rather than make another.
    EXPECT_EQ (TrPrivateTemp::open(), "") << "made once";
    EXPECT_EQ (TrPrivateTemp::folder(), folder);
}

TEST (PrivateTemp, EveryRunLeavesTheTemporaryFolderAsItFoundIt)
{
    // A fresh folder with a random name, beside the temp-file name, serves as the child's TMPDIR,
    // so anything the child leaves behind shows up as an entry in it.
    const auto tmp = juce::File::createTempFile ("").getSiblingFile ("testrig-tmpdir-" + juce::String (juce::Random().nextInt (1 << 30)));
    ASSERT_TRUE (tmp.createDirectory());
    // HOME also points at a fresh folder, so files written under the home folder can be listed and
    // judged.
    const auto home = tmp.getSiblingFile (tmp.getFileName() + "-home");
    ASSERT_TRUE (home.createDirectory());

    const struct
    {
        const char* label;
        juce::StringArray args;
    } runs[] {
        { "an LV2 bundle outside the default folders", { "--list-params", juce::File (TESTRIG_FIXTURES_DIR).getChildFile ("TestrigLv2Wire.lv2").getFullPathName() } },
        { "a measurement", { "--bench-checks", TrTest::fixture ("TestrigFixture").getFullPathName() } },
        { "a failed load", { "--list-params", "/nonexistent/Nothing.lv2" } },
        { "a plugin that crashes", { "--list-params", TrTest::fixture ("TestrigCrashOnLoad").getFullPathName() } },
        { "a plugin that calls exit()", { "--bench", TrTest::fixture ("TestrigFixture").getFullPathName(), "--param",
                                          "Mode=" + juce::String (TrTest::fixtureMode ("Exit"), 9) } },
    };

    for (const auto& r : runs)
    {
        // Each run swaps TMPDIR and HOME for the test's folders. The run's own result is not
        // checked, since a failed load, a crash and exit() are among the runs; only what stays on
        // disk counts.
        TrTest::runChild (TrTest::testrigExecutable(), r.args, 120.0, { "TMPDIR", "HOME" }, { "TMPDIR=" + tmp.getFullPathName(), "HOME=" + home.getFullPathName() });
        EXPECT_EQ (tmp.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0) << r.label;
        // Headless runs start no desktop helper that would write settings into the home folder:
        // the only files there are the LV2 probe's kept verdicts.
        const auto probeVerdicts = home.getChildFile (".cache/TESTRIG/lv2-probe");
        // The search is recursive: files in nested folders under the probe-verdict folder pass,
        // and any other file fails.
        for (const auto& file : home.findChildFiles (juce::File::findFiles, true))
            EXPECT_TRUE (file.isAChildOf (probeVerdicts)) << r.label << ": " << file.getFullPathName();
    }

    tmp.deleteRecursively();
    home.deleteRecursively();
}

TEST (PrivateTemp, ATemporaryFolderThatCannotBeUsedIsAnError)
{
    const struct
    {
        juce::String tmpdir;
        juce::String printed;
    } cases[] {
        { "", "error: TMPDIR is set but empty - point it at a writable folder or unset it\n" },
        { "/nonexistent/tmp", "error: cannot make a private temporary folder in /nonexistent/tmp: No such file or directory - point TMPDIR at a writable folder\n" },
    };

    for (const auto& c : cases)
    {
        // Only TMPDIR is replaced here; HOME stays as it is.
        const auto r = TrTest::runChild (TrTest::testrigExecutable(), { "--bench-checks", TrTest::fixture ("TestrigFixture").getFullPathName() },
                                         60.0, { "TMPDIR" }, { "TMPDIR=" + c.tmpdir });
        EXPECT_EQ (r.exitStatus, 1) << c.tmpdir;
        EXPECT_EQ (r.output, c.printed);
    }

    // The same empty TMPDIR that stops the bench run leaves --version at exit status 0, so the
    // temp check is not made on every start.
    EXPECT_EQ (TrTest::runChild (TrTest::testrigExecutable(), { "--version" }, 60.0, { "TMPDIR" }, { "TMPDIR=" }).exitStatus, 0)
        << "help and version host nothing";
}
