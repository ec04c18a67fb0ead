/*
 * Tests the crash log and the thread-stop guard. Most tests use Sandbox to copy the executable
 * into a folder of its own, make the copy crash while loading a fixture, and read the log written
 * beside it. They check its blocks, line endings, header and symbolised frames, and where the log
 * goes when that spot cannot be used. Other tests run the handler under a file-size limit and with
 * a log path that blocks on open. The rest compare the header time with JUCE's formatting across
 * zones, log a crash during processing inside a death test, and check that a thread that will not
 * stop ends the process.
 */
#include "TrChildProcess.h"
#include "TrTestPaths.h"
#include "base/TrCrashLog.h"
#include "hosting/TrSlotManager.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <ctime>
#include <vector>
#include <sys/stat.h>

namespace
{
/** A copy of TESTRIG in a folder of its own, so that its crash log lies there too. */
struct Sandbox
{
    // Makes the folder, copies the built executable into it and marks the copy executable; a false
    // result stops the test before any crash is run.
    bool prepare() const
    {
        return folder.createDirectory() && TrTest::testrigExecutable().copyFileTo (executable)
            && executable.setExecutePermission (true);
    }

    // Removes the folder together with the copy, its log and anything a test added to it, such as
    // a home folder.
    ~Sandbox() { folder.deleteRecursively(); }

    // Runs the copy in --list-params mode on the fixture that crashes on load, with environment
    // variables optionally removed and added, and returns the child's result.
    TrTest::ChildResult crash (const juce::StringArray& removedEnvironment = {}, const juce::StringArray& addedEnvironment = {}) const
    {
        return TrTest::runChild (executable, { "--list-params", TrTest::fixture ("TestrigCrashOnLoad").getFullPathName() },
                                 60.0, removedEnvironment, addedEnvironment);
    }

    // A fresh temp-file name that prepare turns into a folder; the two members below are built
    // from it, so it must stay declared first.
    juce::File folder = juce::File::createTempFile ("");
    juce::File executable = folder.getChildFile ("TESTRIG");
    juce::File log = folder.getChildFile ("TESTRIG_crash.log");
};

/** "=== TESTRIG crash 8 Dec 2026 11:40:49pm (v0.1.0) ===\r\n" with any plausible time. */
bool hasHeader (const juce::String& block)
{
    // Only the first line is examined; the final check that the block contains \r\n also requires
    // the header line to end with one.
    const auto line = block.upToFirstOccurrenceOf ("\r\n", false, false);
    const auto words = juce::StringArray::fromTokens (line, " ", "");
    const juce::StringArray months { "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" };
    // The clock word is read before the word count is checked, and an index past the end of a
    // StringArray gives an empty string, so a short line simply fails the checks.
    const auto clock = words[6];

    // Words 3 to 6 are day, month, year and clock. The clock must match H:MM:SS followed by am or
    // pm, with an hour from 1 to 12.
    return words.size() == 9 && line.startsWith ("=== TESTRIG crash ") && line.endsWith (" (v" TESTRIG_VERSION ") ===")
        && words[3].getIntValue() >= 1 && words[3].getIntValue() <= 31 && words[3].containsOnly ("0123456789")
        && months.contains (words[4]) && words[5].length() == 4 && words[5].containsOnly ("0123456789")
        && (clock.endsWith ("am") || clock.endsWith ("pm"))
        && clock.matchesWildcard ("*:??:????", false) && clock.upToFirstOccurrenceOf (":", false, false).getIntValue() >= 1
        && clock.upToFirstOccurrenceOf (":", false, false).getIntValue() <= 12
        && block.contains ("\r\n");
}

/** Runs the body with the process's time zone set to zone, then puts the old one back. */
template <typename Body>
void inZone (const char* zone, Body&& body)
{
    // The text from getenv may change on the next setenv, so it is copied before TZ is replaced.
    const auto* previous = std::getenv ("TZ");
    const std::string saved = previous != nullptr ? previous : "";
    setenv ("TZ", zone, 1);
    // tzset makes the C library read TZ again, so localtime_r in the body sees the new zone.
    tzset();
    body();
    // A TZ that was unset before is unset again, rather than being left as an empty string.
    if (previous != nullptr)
        setenv ("TZ", saved.c_str(), 1);
    else
        unsetenv ("TZ");
    tzset();
}

/** The header's time as the crash log writes it, for a moment in the current zone. */
std::string headerTime (std::time_t t)
{
    std::tm local {};
    // localtime_r supplies the zone's offset from UTC at that moment, which differs on either side
    // of daylight saving. formatTime is given that offset and returns the length of the text it
    // wrote.
    localtime_r (&t, &local);
    char text[64];
    return std::string (text, TrCrashLog::formatTime (t, local.tm_gmtoff, text, sizeof (text)));
}

bool hasLoneNewline (const juce::String& text)
{
    // A newline at index 0 has nothing before it, so it counts as lone.
    for (int i = 0; i < text.length(); ++i)
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            return true;

    return false;
}
}

TEST (CrashLog, EachCrashAppendsASymbolisedBlockAndEndsBySigkill)
{
    Sandbox sandbox;
    ASSERT_TRUE (sandbox.prepare());

    // Two runs of the same copy must leave two blocks in one log, so each crash must add to the
    // log rather than replace it.
    for (int run = 1; run <= 2; ++run)
    {
        const auto r = sandbox.crash();
        // The process must end by SIGKILL, not by the SIGSEGV it met, and the block is printed to
        // the output as well.
        EXPECT_EQ (r.signal, SIGKILL) << "run " << run;
        EXPECT_TRUE (r.output.startsWith ("=== TESTRIG crash ")) << r.output;
    }

    const auto text = sandbox.log.loadFileAsString();
    // A \x01 is put before each header and the text is split on it. That gives one piece per block
    // plus an empty first piece, which the loop below drops.
    const auto blocks = juce::StringArray::fromTokens (text.replace ("=== TESTRIG crash ", "\x01=== TESTRIG crash "),
                                                       "\x01", "");
    juce::StringArray nonEmpty;
    for (const auto& b : blocks)
        if (b.isNotEmpty())
            nonEmpty.add (b);

    ASSERT_EQ (nonEmpty.size(), 2) << text;
    EXPECT_FALSE (hasLoneNewline (text)) << "every line ends in \\r\\n";

    for (const auto& block : nonEmpty)
    {
        EXPECT_TRUE (hasHeader (block)) << block;
        EXPECT_TRUE (block.endsWith ("\r\n\r\n"));
        const auto bundle = TrTest::fixture ("TestrigCrashOnLoad").getFullPathName();
        // Signal, mode and slot A come in this order, and the first frame line, numbered 00,
        // follows directly after them.
        EXPECT_TRUE (block.contains ("\r\nsignal: SIGSEGV (invalid memory access)\r\nmode:   --list-params\r\nslot A: " + bundle + "\r\n00  "))
            << block;
        EXPECT_TRUE (block.contains ("  " + bundle + "/Contents/x86_64-linux/TestrigCrashOnLoad.so  0x"))
            << "the faulting module is named by its full path";
        EXPECT_TRUE (block.contains ("createPluginFilter")) << "its function is symbolised, though hidden";
        EXPECT_TRUE (block.contains ("TrPluginSlot")) << "the host's own frames are symbolised";
        EXPECT_TRUE (block.endsWith ("\r\nwhile:  loading " + bundle + "\r\n\r\n")) << "the last line says what was being done";
    }
}

TEST (CrashLog, ALogThatCannotBeWrittenBesideTheExecutableGoesToTheUsersCache)
{
    Sandbox sandbox;
    ASSERT_TRUE (sandbox.prepare());
    // A folder at the log's path makes opening the log fail.
    ASSERT_TRUE (sandbox.log.createDirectory()) << "a folder where the log file should be: it cannot be opened";
    const auto home = sandbox.folder.getChildFile ("home");
    ASSERT_TRUE (home.createDirectory());

    // HOME is replaced so that the fallback log lands inside the sandbox and is removed with it.
    const auto r = sandbox.crash ({ "HOME" }, { "HOME=" + home.getFullPathName() });
    EXPECT_EQ (r.signal, SIGKILL);
    const auto fallback = home.getChildFile (".cache/TESTRIG/TESTRIG_crash.log");
    // A line naming both paths comes first in the output, followed by the crash block.
    EXPECT_TRUE (r.output.startsWith ("the crash log cannot be written to " + sandbox.log.getFullPathName() + " - it goes to "
                                      + fallback.getFullPathName() + "\n=== TESTRIG crash "))
        << r.output;
    EXPECT_TRUE (hasHeader (fallback.loadFileAsString())) << fallback.getFullPathName();
}

TEST (CrashLog, ALinkWhereTheLogGoesIsNeverFollowed)
{
    Sandbox sandbox;
    ASSERT_TRUE (sandbox.prepare());
    const auto victim = sandbox.folder.getChildFile ("victim.txt");
    ASSERT_TRUE (victim.replaceWithText ("precious"));
    // The log path becomes a symbolic link to a file with known contents; the file must keep those
    // contents and the fallback must be used instead.
    ASSERT_TRUE (victim.createSymbolicLink (sandbox.log, true));
    const auto home = sandbox.folder.getChildFile ("home");
    ASSERT_TRUE (home.createDirectory());

    const auto r = sandbox.crash ({ "HOME" }, { "HOME=" + home.getFullPathName() });
    EXPECT_EQ (r.signal, SIGKILL);
    EXPECT_EQ (victim.loadFileAsString(), "precious");
    EXPECT_TRUE (r.output.startsWith ("the crash log cannot be written to " + sandbox.log.getFullPathName() + " - it goes to ")) << r.output;
    const auto fallback = home.getChildFile (".cache/TESTRIG/TESTRIG_crash.log");
    struct stat info {};
    // stat, unlike lstat, follows any link, so the mode checked is that of the file the fallback
    // path resolves to.
    ASSERT_EQ (stat (fallback.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ (info.st_mode & 0777, 0600u) << "the log is the user's alone";
}

TEST (CrashLog, UnderAFileSizeLimitTheHandlerStillEndsWithTheCrash)
{
    Sandbox sandbox;
    ASSERT_TRUE (sandbox.prepare());
    const auto tmp = sandbox.folder.getChildFile ("tmp");
    ASSERT_TRUE (tmp.createDirectory());
    // prlimit caps the size of files the child may write at 1024 bytes, and env sets TMPDIR for
    // the copy it starts. Writing past the cap would normally end the process with SIGXFSZ.
    const auto r = TrTest::runChild (juce::File ("/usr/bin/prlimit"),
                                     { "--fsize=1024", "env", "TMPDIR=" + tmp.getFullPathName(), sandbox.executable.getFullPathName(),
                                       "--list-params", TrTest::fixture ("TestrigCrashOnLoad").getFullPathName() }, 60.0);
    EXPECT_EQ (r.signal, SIGKILL) << "not SIGXFSZ";
    EXPECT_TRUE (r.output.contains ("signal: SIGSEGV")) << "the trace is printed all the same\n" << r.output;
    // Under the cap, the run must still end by SIGKILL, the trace must still be printed and the
    // private folder must still be removed.
    EXPECT_LE (sandbox.log.getSize(), 1024);
    EXPECT_EQ (tmp.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0) << "the private folder is removed";
}

TEST (CrashLog, AHandlerThatBlocksIsEndedByItsWatchdog)
{
    Sandbox sandbox;
    ASSERT_TRUE (sandbox.prepare());
    // Opening a pipe with no reader for writing blocks forever: a handler stuck the way one
    // stuck on a lock would be.
    ASSERT_EQ (mkfifo (sandbox.log.getFullPathName().toRawUTF8(), 0644), 0);

    const auto tmp = sandbox.folder.getChildFile ("tmp");
    ASSERT_TRUE (tmp.createDirectory());
    const auto r = sandbox.crash ({ "TMPDIR" }, { "TMPDIR=" + tmp.getFullPathName() });
    // No time-out means the handler was ended by its own watchdog within the child-run limit,
    // rather than staying blocked on the pipe.
    EXPECT_FALSE (r.timedOut);
    EXPECT_EQ (r.signal, SIGKILL);
    EXPECT_EQ (tmp.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0) << "the private folder is removed all the same";
}

TEST (CrashLog, TheHeaderTellsTheLocalTimeOfTheCrash)
{
    // Half an hour east of UTC: a sign turned the wrong way would put the crash 11 hours off.
    Sandbox sandbox;
    ASSERT_TRUE (sandbox.prepare());

    // The crash happens between before and after, so any second in that range is an acceptable
    // header time.
    const auto before = std::time (nullptr);
    const auto r = TrTest::runChild (sandbox.executable, { "--list-params", TrTest::fixture ("TestrigCrashOnLoad").getFullPathName() },
                                     60.0, { "TZ" }, { "TZ=Asia/Kolkata" });
    const auto after = std::time (nullptr);
    ASSERT_EQ (r.signal, SIGKILL);

    // Cuts the header down to the date and time between the fixed prefix and the version.
    const auto header = r.output.upToFirstOccurrenceOf (" (v", false, false).fromFirstOccurrenceOf ("=== TESTRIG crash ", false, false);
    // The expected times are formatted in the same zone the child ran in.
    inZone ("Asia/Kolkata", [&] {
        bool matches = false;
        for (auto t = before; t <= after; ++t)
            matches = matches || header.toStdString() == headerTime (t);
        EXPECT_TRUE (matches) << header << " is not a time between " << headerTime (before) << " and " << headerTime (after);
    });
}

TEST (CrashLog, TimesReadAsJuceWritesThemInEveryZone)
{
    // Zones off by half and three quarters of an hour, and both sides of daylight saving.
    const std::vector<std::time_t> times {
        0,            // 1 Jan 1970 midnight: 12 am
        951782400,    // 29 Feb 2000
        946684799,    // 31 Dec 1999 23:59:59
        1709208000,   // 29 Feb 2024 12:00 noon UTC
        1796682049,   // Dec 2026
        2147483647,   // Jan 2038
        4102444800,   // 1 Jan 2100
    };

    const std::vector<std::time_t> aroundDaylightSaving {
        1772953199,   // 8 Mar 2026 01:59:59 in New York, the second before clocks go forward
        1772953200,   // 8 Mar 2026 03:00:00 there, the second after
        1775318400,   // 5 Apr 2026 02:30 in Adelaide, half an hour before clocks go back
        1775325600,   // 03:30 there, an hour and a half later
    };

    // In each zone, formatTime must equal JUCE's Time::toString with date, time and seconds on a
    // 12-hour clock. This covers fixed moments and moments just either side of a daylight-saving
    // change.
    for (const auto* zone : { "UTC", "Asia/Kolkata", "Asia/Kathmandu", "America/New_York", "Australia/Adelaide", "America/St_Johns" })
    {
        inZone (zone, [&] {
            for (const auto* list : { &times, &aroundDaylightSaving })
                for (const auto t : *list)
                    EXPECT_EQ (headerTime (t), juce::Time (static_cast<juce::int64> (t) * 1000).toString (true, true, true, false).toStdString())
                        << zone << " at " << t;
        });
    }

    // If the zone data were missing, both formatters would see the same wrong zone and still
    // agree. This checks that Kathmandu's offset really is 20700 seconds, five hours and 45
    // minutes.
    inZone ("Asia/Kathmandu", [] {
        std::tm local {};
        const std::time_t t = 1796682049;
        localtime_r (&t, &local);
        EXPECT_EQ (local.tm_gmtoff, 5 * 3600 + 45 * 60) << "the zone data is installed (Debian's tzdata)";
    });
}

TEST (CrashLogDeathTest, ACrashWhileProcessingIsLoggedFromThePluginsFrame)
{
    // Inside the death test the running executable is the test binary, so its crash log lies
    // beside it; any old log is deleted so that the checks read only this crash.
    const auto log = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getSiblingFile ("TESTRIG_crash.log");
    log.deleteFile();

    // The body runs in a child process and must be ended by SIGKILL from the crash handler.
    EXPECT_EXIT (
        {
            TrCrashLog::install();
            TrSlotManager manager;
            auto& slot = manager.slot (0);
            juce::String error;
            if (slot.loadFromFile (TrTest::fixture ("TestrigFixture"), error))
            {
                // Setting the first parameter to the fixture's Crash mode makes processBlock fault
                // inside the plugin.
                slot.instance->getParameters()[0]->setValueNotifyingHost (TrTest::fixtureMode ("Crash"));
                juce::AudioBuffer<float> buffer (2, 512);
                juce::MidiBuffer midi;
                // Reaching the _Exit below means the load failed or nothing crashed, and the clean
                // exit then fails the expectation.
                slot.instance->processBlock (buffer, midi);
            }
            std::_Exit (0);
        },
        ::testing::KilledBySignal (SIGKILL), "");

    const auto text = log.loadFileAsString();
    EXPECT_TRUE (text.startsWith ("=== TESTRIG crash ")) << text;
    EXPECT_TRUE (text.contains ("TestrigFixture.so  0x")) << text;
    EXPECT_TRUE (text.contains ("processBlock")) << text;
    EXPECT_TRUE (text.endsWith ("\r\nwhile:  measuring TESTRIG Fixture\r\n\r\n")) << "the last line says what was being done";
    log.deleteFile();
}

namespace
{
/** A thread that ignores being asked to stop, as one stuck inside a plugin does. */
struct StuckThread final : juce::Thread
{
    // The thread name is what the stop guard prints when the thread does not stop.
    StuckThread() : juce::Thread ("TESTRIG stuck") {}
    // Sleeps for a minute and never checks threadShouldExit, so no stop request can end it sooner.
    void run() override { juce::Thread::sleep (60000); }
};

/** A thread that stops when asked. */
struct PoliteThread final : juce::Thread
{
    PoliteThread() : juce::Thread ("TESTRIG polite") {}
    void run() override
    {
        // wait(-1) blocks until the thread is notified, and then the exit flag is checked again.
        while (! threadShouldExit())
            wait (-1);
    }
};
}

TEST (CrashLogDeathTest, AThreadThatDoesNotStopInTimeEndsTheProcessWithALineNamingIt)
{
    // The stuck thread gets 1000 ms; the guard then ends the child with status 1 and a line naming
    // the thread and the time allowed in seconds.
    EXPECT_EXIT (
        {
            StuckThread stuck;
            stuck.startThread();
            TrCrashLog::stopOrEndProcess (stuck, 1000);
        },
        testing::ExitedWithCode (1), "thread \"TESTRIG stuck\" did not stop within 1 s; TESTRIG ended itself");

    PoliteThread polite;
    polite.startThread();
    // This call runs in the test process itself, not in a death test, so a thread that stops must
    // let it return normally.
    TrCrashLog::stopOrEndProcess (polite, 5000);
    EXPECT_FALSE (polite.isThreadRunning()) << "a thread that stops is simply waited for";
}
