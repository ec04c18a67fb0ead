/*
 * Runs the built TESTRIG executable through TrTest::runTestrig in --bench-card and --bench-card-ab
 * modes, then checks what it prints, its exit status and the PNG or MP4 it writes. Each test gets
 * a Folder, a fresh temporary directory that is deleted with its contents when the test ends. The
 * cases cover size by --scale, the A/B card's slot lines and scoreboard, slots taken from saved
 * TrSettings, option errors, refusal to write over non-files or through links, a permission error
 * for another user, the 4K video limit, the video's format, stopping by signals, and the texts of
 * the harmonics chips.
 */
#include "TrChildProcess.h"
#include "TrFixtureSlot.h"
#include "TrNotAFile.h"
#include "TrTestPaths.h"
#include "app/TrCardBench.h"
#include "view/TrReadoutRows.h"
#include "settings/TrSettings.h"

#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Owns one test's temporary directory. It is created on construction and deleted recursively on
// destruction, and operator/ names a child inside it without creating that child.
struct Folder
{
    Folder() { folder.createDirectory(); }
    ~Folder() { folder.deleteRecursively(); }
    juce::File operator/ (const juce::String& name) const { return folder.getChildFile (name); }

    // getNonexistentChildFile chooses a name not yet taken, so each Folder gets a directory of its
    // own.
    const juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("testrig-cards", "");
};

juce::String path (const juce::File& f)
{
    return f.getFullPathName();
}

// A missing or unreadable file gives 0 x 0, because the invalid image that loadFrom returns has
// zero width and height.
juce::Point<int> imageSize (const juce::File& f)
{
    const auto image = juce::ImageFileFormat::loadFrom (f);
    return { image.getWidth(), image.getHeight() };
}

// Path to the soft-clip fixture bundle, resolved once at static initialisation and shared by every
// test below.
const auto softClip = path (TrTest::fixture ("TestrigSoftClip"));
}

// The PNG path comes after the plugin in two cases and before it in one; the tool tells them apart
// either way. The size is 960 x 540 times --scale: --scale 1 gives 960 x 540 and --scale 4 gives
// 3840 x 2160, so the default 1920 x 1080 means a default scale of 2.
TEST (CardBench, ACardOfOnePluginIsWrittenAtItsScaleWhicheverWayRoundThePathsCome)
{
    Folder out;
    const struct
    {
        juce::StringArray args;
        juce::String file;
        juce::Point<int> size;
    } cases[] {
        { { "--bench-card", softClip, path (out / "card.png") }, "card.png", { 1920, 1080 } },
        { { "--bench-card", path (out / "first.png"), softClip, "--scale", "1" }, "first.png", { 960, 540 } },
        { { "--bench-card", softClip, path (out / "big.png"), "--scale", "4", "--freq", "500", "--level", "-6.5" }, "big.png", { 3840, 2160 } },
    };

    for (const auto& c : cases)
    {
        const auto r = TrTest::runTestrig (c.args);
        EXPECT_EQ (r.exitStatus, 0) << r.output;
        // On success the tool prints exactly one line, naming the card it wrote.
        EXPECT_EQ (r.output, "card: " + path (out / c.file) + "\n");
        EXPECT_EQ (imageSize (out / c.file), c.size) << c.file;
    }
}

// --view is given in capitals and is accepted, so the view name is not case-sensitive.
TEST (CardBench, AnABCardAndItsScoreboardComeFromTheOptions)
{
    Folder out;
    const auto r = TrTest::runTestrig ({ "--bench-card-ab", path (out / "ab.png"), "--slotA", softClip, "--slotB",
                                         path (TrTest::fixture ("TestrigFixture")), "--view", "MIRROR", "--nameA", "Clipper" });
    ASSERT_EQ (r.exitStatus, 0) << r.output;
    const auto lines = juce::StringArray::fromLines (r.output.trimEnd());
    // There are four lines: one per slot, then the card, then the scoreboard. The scoreboard is
    // named after the card's stem with _scoreboard added, in the same folder.
    ASSERT_EQ (lines.size(), 4) << r.output;
    EXPECT_EQ (lines[0], "slot 0: TESTRIG Fixture  THD 6.7323 %  alias -178.0 dB") << "the plugin's own name, before --nameA";
    // Slot 1 is the plain fixture and passes the tone unchanged, so its THD reads zero. Only the
    // start of that line is compared.
    EXPECT_TRUE (lines[1].startsWith ("slot 1: TESTRIG Fixture  THD 0.0000 %")) << lines[1];
    EXPECT_EQ (lines[2], "card: " + path (out / "ab.png"));
    EXPECT_EQ (lines[3], "scoreboard: " + path (out / "ab_scoreboard.png"));
    EXPECT_EQ (imageSize (out / "ab.png"), juce::Point<int> (1920, 1080));
    EXPECT_EQ (imageSize (out / "ab_scoreboard.png"), juce::Point<int> (1920, 1080));
}

// With no --slotA or --slotB, the A/B card uses the plugin paths and states saved in TrSettings.
// The state stored for slot 0 turns the fixture into a clipper, and that shows in slot 0's THD.
TEST (CardBench, TheABCardTakesPluginsAndStatesFromTheWindowsLastSession)
{
    // Slot A: the plain fixture with a state that makes it a soft clipper; slot B: the fixture as it comes.
    juce::MemoryBlock clipperState;
    {
        // The manager is scoped so that its plugin instance is released once the state has been
        // copied out.
        TrSlotManager manager;
        ASSERT_EQ (TrTest::loadFixture (manager.slot (0), { "Mode=Soft clip", "Drive=2" }), "");
        manager.slot (0).instance->getStateInformation (clipperState);
    }
    {
        // The child process reads these settings, so they are saved before it starts. Both slot
        // paths are cleared at the end of the test.
        TrSettings settings;
        settings.setSlotPluginPath (0, path (TrTest::fixture ("TestrigFixture")));
        settings.setSlotPluginState (0, clipperState);
        settings.setSlotPluginPath (1, path (TrTest::fixture ("TestrigFixture")));
        settings.save();
    }

    Folder out;
    const auto r = TrTest::runTestrig ({ "--bench-card-ab", path (out / "session.png") });
    EXPECT_EQ (r.exitStatus, 0) << r.output;
    // 6.7323 % is the same THD the soft-clip fixture gave in the previous test, so the stored
    // state reproduces that clipper.
    EXPECT_TRUE (r.output.startsWith ("slot 0: TESTRIG Fixture  THD 6.7323 %")) << r.output;
    EXPECT_TRUE (r.output.contains ("slot 1: TESTRIG Fixture  THD 0.0000 %")) << r.output;

    // A path given on the command line takes no stored state.
    const auto plain = TrTest::runTestrig ({ "--bench-card-ab", path (out / "plain.png"), "--slotA", path (TrTest::fixture ("TestrigFixture")) });
    // The only difference from the first run is that slot A comes from the command line, so its
    // THD of zero shows the saved clipper state was not applied.
    EXPECT_TRUE (plain.output.startsWith ("slot 0: TESTRIG Fixture  THD 0.0000 %")) << plain.output;

    // With slot 0 cleared and no --slotA, the run fails and names the empty slot. Slot 1 is
    // cleared afterwards so that later runs start without saved slots.
    TrSettings().clearSlotPluginPath (0);
    const auto empty = TrTest::runTestrig ({ "--bench-card-ab", path (out / "x.png") });
    EXPECT_EQ (empty.exitStatus, 1);
    EXPECT_EQ (empty.output, "error: slot 0 is empty - load a plugin in TESTRIG and quit, or pass --slotA <path>\n");
    TrSettings().clearSlotPluginPath (1);
}

// Every case must exit 1 and print one exact line. The unwritable /proc path fails when the folder
// is created, and the range and view checks fail before any output exists.
TEST (CardBench, BadOptionsAndUnwritableFilesAreErrors)
{
    Folder out;
    const auto card = path (out / "c.png");
    const struct
    {
        juce::StringArray args;
        juce::String printed;
    } cases[] {
        { { "--bench-card-ab" }, "usage: TESTRIG --bench-card-ab <out.png|.mp4> [--freq hz] [--level db] [--scale n] [--view spectrum|mirror|spurs] "
                                 "[--slotA plugin] [--slotB plugin] [--paramA name=value]... [--paramB name=value]... [--nameA label] [--nameB label]\n" },
        { { "--bench-card", softClip, card, "--scale", "0" }, "error: --scale must be between 0.25 and 8, got 0\n" },
        { { "--bench-card", softClip, card, "--scale", "-2" }, "error: --scale must be between 0.25 and 8, got -2\n" },
        { { "--bench-card", softClip, card, "--scale", "1000" }, "error: --scale must be between 0.25 and 8, got 1000\n" },
        { { "--bench-card", softClip, card, "--scale", "big" }, "error: --scale must be a number, got big\n" },
        { { "--bench-card-ab", card, "--slotA", softClip, "--slotB", softClip, "--view", "sideways" }, "error: --view must be spectrum, mirror or spurs, got sideways\n" },
        { { "--bench-card-ab", card, "--slotA", "/nowhere/Gone.vst3", "--slotB", softClip },
          "error: slot 0 load failed: Could not resolve plugin: /nowhere/Gone.vst3 (no such file or folder, and not an LV2 plugin URI)\n" },
        { { "--bench-card", softClip, "/proc/testrig/c.png" }, "error: Could not create /proc/testrig: No such file or directory\n" },
    };

    for (const auto& c : cases)
    {
        const auto r = TrTest::runTestrig (c.args);
        EXPECT_EQ (r.exitStatus, 1) << c.args.joinIntoString (" ");
        EXPECT_EQ (r.output, c.printed) << c.args.joinIntoString (" ");
    }
    // None of the failing cases leaves c.png behind.
    EXPECT_FALSE ((out / "c.png").exists());
}

// TrTest::notAFile supplies node kinds, each with a make function, a kind name and a file type.
// Every kind is tried at a .png name and at a .mp4 name.
TEST (CardBench, AnOutputThatIsNotAFileIsRefusedBeforeTheRunAndLeftAsItIs)
{
    Folder out;
    for (const auto* name : { "card.png", "card.mp4" })
        for (const auto& node : TrTest::notAFile)
        {
            const auto target = out / name;
            // If make fails, the test must be running without root, which is asserted, and that
            // kind is skipped.
            if (! node.make (target))
            {
                EXPECT_NE (geteuid(), 0u) << "only root may make " << node.kind;
                continue;
            }
            const auto r = TrTest::runTestrig ({ "--bench-card", softClip, path (target), "--scale", "0.25" });
            EXPECT_EQ (r.exitStatus, 1) << name << " as " << node.kind;
            EXPECT_EQ (r.output, "error: Could not write " + path (target) + ": " + path (target) + " is " + node.kind
                                     + ", not a file - it is left as it is\n");
            // lstat examines the path itself rather than following a link. The file-type bits must
            // still equal the node's type, which shows the tool left the node in place.
            struct stat info {};
            ASSERT_EQ (lstat (target.getFullPathName().toRawUTF8(), &info), 0);
            EXPECT_EQ (info.st_mode & S_IFMT, node.type) << name << " as " << node.kind;
            // A single entry means the run created no temporary or partial file next to the node.
            EXPECT_EQ (out.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1) << "nothing else made";
            // Both removals run so the name is free for the next node kind and the one-entry count
            // holds on the next pass.
            target.deleteRecursively();
            unlink (target.getFullPathName().toRawUTF8());
        }

    // A link is replaced as a link: the file it points at, and a place a dangling link at the old
    // fixed temporary name points to, stay as they were.
    const auto victim = out / "victim.txt";
    ASSERT_TRUE (victim.replaceWithText ("precious"));
    for (const auto* name : { "linked.png", "linked.mp4" })
    {
        const auto target = out / name;
        // target is a link to victim. A second link sits at .<name>.part and points to the absent
        // file planted, so writing through that fixed name would create planted.
        ASSERT_EQ (symlink (path (victim).toRawUTF8(), path (target).toRawUTF8()), 0);
        ASSERT_EQ (symlink (path (out / "planted").toRawUTF8(), path (out / ("." + juce::String (name) + ".part")).toRawUTF8()), 0);
        const auto r = TrTest::runTestrig ({ "--bench-card", softClip, path (target), "--scale", "0.25" });
        EXPECT_EQ (r.exitStatus, 0) << r.output;
        // The link itself is replaced by a real file of more than 1000 bytes.
        EXPECT_FALSE (target.isSymbolicLink()) << name;
        EXPECT_GT (target.getSize(), 1000) << name;
        EXPECT_FALSE ((out / "planted").exists()) << name;
    }
    // victim's text is unchanged after both runs, so neither write went through the link.
    EXPECT_EQ (victim.loadFileAsString(), "precious");
    // The two .part entries still present are the planted links, which the tool did not touch.
    EXPECT_EQ (out.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*.part"), 2) << "only the planted links";
}

// Running as root, the test makes the folder 0755 so that only its owner can write there, then
// runs the tool as another user. The error names the folder and gives the system's reason.
TEST (CardBench, AFolderAnotherUserCannotWriteIsAnErrorForThem)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only root can act as another user";
    Folder out;
    ASSERT_EQ (chmod (path (out.folder).toRawUTF8(), 0755), 0);
    const auto card = out / "card.png";
    const auto r = TrTest::runTestrigAsNobody ({ "--bench-card", softClip, path (card), "--scale", "0.25" });
    EXPECT_EQ (r.exitStatus, 1) << r.output;
    EXPECT_EQ (r.output, "error: Could not write " + path (card) + ": cannot create a file in " + path (out.folder) + ": Permission denied\n");
    // After the refusal the folder is still empty.
    EXPECT_EQ (out.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0) << "nothing left behind";
}

// At --scale 8 a video would be 960 x 8 by 540 x 8, which is 7680 x 4320. That exceeds the 3840 x
// 2160 limit reached at --scale 4, and the check runs before rendering, so no file is created.
TEST (CardBench, AVideoLargerThan4kIsRefusedBeforeTheRun)
{
    Folder out;
    const auto r = TrTest::runTestrig ({ "--bench-card", softClip, path (out / "big.mp4"), "--scale", "8" });
    EXPECT_EQ (r.exitStatus, 1);
    EXPECT_EQ (r.output, "error: a video at --scale 8 would be 7680 x 4320; videos go up to 3840 x 2160 (--scale 4)\n");
    EXPECT_FALSE ((out / "big.mp4").exists());
}

// An .mp4 extension selects a video instead of a still image, and the tool prints video: instead
// of card:.
TEST (CardBench, AnMp4OutputIsTheRevealVideo)
{
    Folder out;
    const auto r = TrTest::runTestrig ({ "--bench-card", softClip, path (out / "reveal.mp4"), "--scale", "0.3" });
    ASSERT_EQ (r.exitStatus, 0) << r.output;
    EXPECT_EQ (r.output, "video: " + path (out / "reveal.mp4") + "\n");
    // ffprobe prints the first video stream's width, height and frame rate as comma-separated
    // values without a section name. It is given 60 seconds to finish.
    const auto probe = TrTest::runChild (juce::File ("/usr/bin/ffprobe"),
                                         { "-v", "error", "-select_streams", "v:0", "-show_entries", "stream=width,height,r_frame_rate",
                                           "-of", "csv=p=0", path (out / "reveal.mp4") }, 60.0).output;
    EXPECT_EQ (probe.trim(), "288,162,60/1") << "960 x 0.3 by 540 x 0.3 at 60 frames a second";

    const auto ab = TrTest::runTestrig ({ "--bench-card-ab", path (out / "ab.mp4"), "--slotA", softClip, "--slotB", softClip, "--scale", "0.3" });
    ASSERT_EQ (ab.exitStatus, 0) << ab.output;
    // The A/B run prints its slot lines first, so only the end of its output is checked.
    EXPECT_TRUE (ab.output.endsWith ("video: " + path (out / "ab.mp4") + "\n")) << ab.output;
    EXPECT_FALSE ((out / "ab_scoreboard.png").exists()) << "no scoreboard beside a video";
}

TEST (CardBench, ARealThirdPartyPluginGetsItsCard)
{
    Folder out;
    // Uses an installed VST3 through runTestrigOnThirdPartyPlugin. At the default scale the card
    // is 1920 x 1080.
    const auto r = TrTest::runTestrigOnThirdPartyPlugin ({ "--bench-card", "/usr/lib/vst3/ZamCompX2.vst3", path (out / "zam.png") });
    ASSERT_EQ (r.exitStatus, 0) << r.output;
    EXPECT_EQ (imageSize (out / "zam.png"), juce::Point<int> (1920, 1080));
}

// toneChips turns a TrHarmonicsResult into five chips. As the expected texts show, the order is
// THD, alias, true peak, latency and CPU.
TEST (CardBench, HarmonicsChipsSayWhatWasNotMeasured)
{
    TrHarmonicsResult r;
    r.thdDb = -110.0;
    r.thdPercent = 0.0003;
    r.truePeakDb = -3.456;
    r.latencySamples = 64;
    r.cpuNsPerSample = 12.5;
    auto chips = toneChips (r);
    ASSERT_EQ (chips.size(), 5u);
    // A THD of 0.0003 % is shown as a bound, < 0.001 %, instead of rounding to zero.
    EXPECT_EQ (chips[0].value, "< 0.001 %");
    EXPECT_EQ (chips[1].value, "-") << "alias not measured";
    // True peak is shown with two decimals, so -3.456 becomes -3.46.
    EXPECT_EQ (chips[2].value, "-3.46 dBTP");
    EXPECT_EQ (chips[3].value, "64 smp");
    // CPU time is shown with no decimals, so 12.5 becomes 13.
    EXPECT_EQ (chips[4].value, "13 ns/smp");

    // A NaN THD reads n/a, and a true peak at TrSentinel::notMeasuredDb reads -, the same as the
    // unmeasured alias.
    r.thdDb = std::nan ("");
    r.truePeakDb = TrSentinel::notMeasuredDb;
    chips = toneChips (r);
    EXPECT_EQ (chips[0].value, "n/a");
    EXPECT_EQ (chips[2].value, "-");
}

// Each run is stopped partway with INT or TERM, once for a video and once for a card. It must
// print which signal stopped it, exit with 128 plus the signal number, and leave nothing in the
// folder or in its TMPDIR.
TEST (CardBench, StoppingAVideoLeavesNothingBehindAndAKilledRunsLeftoversGoWithTheNext)
{
    Folder out;
    const auto temporary = out / "tmp";
    ASSERT_TRUE (temporary.createDirectory());
    const auto video = out / "stopped.mp4";
    // A video is stopped as soon as its partial file appears, a card while it is measured (once
    // its private folder is there).
    const auto runAndStop = [&] (const char* signal, const juce::File& output = {}) {
        // A default-constructed output means the video; any other value names the card to write.
        const auto picture = output == juce::File() ? video : output;
        // For the video, the script waits for a name containing part in the output folder. For the
        // card, it waits for a TESTRIG entry in the temporary folder.
        const auto waitFor = output == juce::File() ? "ls -A '" + path (out.folder) + "' | grep -q part" : "ls -A '" + path (temporary) + "' | grep -q TESTRIG";
        // TMPDIR points the tool's private folder at temporary so that leftovers can be found. The
        // shell polls up to 600 times with 10 ms pauses, about 6 seconds, then sends the signal
        // whether or not the condition appeared. It waits for the process and echoes its exit
        // status, with stderr merged into the output.
        const auto script = "TMPDIR='" + path (temporary) + "' '" + path (TrTest::testrigExecutable()) + "' --bench-card '" + softClip + "' '"
                          + path (picture) + "' --scale 2 2>&1 & pid=$!; "
                            "for i in $(seq 600); do " + waitFor + " && break; sleep 0.01; done; "
                            "kill -" + signal + " $pid; wait $pid; echo \"status=$?\"";
        // Returns the shell's combined output, allowing 120 seconds.
        return TrTest::runChild (juce::File ("/bin/sh"), { "-c", script }, 120.0).output;
    };
    // Lists every name in the folder except temporary itself, plus temporary's contents prefixed
    // with tmp/.
    const auto leftovers = [&] {
        juce::StringArray names;
        for (const auto& f : out.folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
            if (f != temporary)
                names.add (f.getFileName());
        for (const auto& f : temporary.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
            names.add ("tmp/" + f.getFileName());
        return names;
    };

    // 130 and 143 are 128 plus 2 for SIGINT and 128 plus 15 for SIGTERM.
    for (const auto& [signal, status] : { std::pair<const char*, const char*> { "INT", "status=130" }, { "TERM", "status=143" } })
        for (const auto& output : { juce::File(), out / "stopped.png" })
        {
            const auto printed = runAndStop (signal, output);
            EXPECT_TRUE (printed.contains (juce::String ("stopped by SIG") + signal + "\n")) << printed;
            EXPECT_TRUE (printed.trimEnd().endsWith (status)) << printed;
            EXPECT_EQ (leftovers(), juce::StringArray()) << signal;
        }

    // SIGKILL leaves the partial file and the private folder; the next run removes them.
    runAndStop ("KILL");
    // The two leftovers are the partial video file and the private folder in tmp.
    EXPECT_EQ (leftovers().size(), 2) << leftovers().joinIntoString (" ");
    // env sets TMPDIR for this clean run, which removes both leftovers, so only the finished video
    // remains.
    const auto r = TrTest::runChild (juce::File ("/usr/bin/env"), { "TMPDIR=" + path (temporary), path (TrTest::testrigExecutable()),
                                                                    "--bench-card", softClip, path (video), "--scale", "0.25" });
    ASSERT_EQ (r.exitStatus, 0) << r.output;
    EXPECT_EQ (leftovers(), juce::StringArray ({ "stopped.mp4" }));
}
