/*
 * Covers how export files are named, placed and written. TrExportFiles builds base names, cleans
 * plugin names, picks unused file names and finds the export folder. TrResidualWav decides whether
 * a boosted copy is made and writes float WAVs. TrExportMenu derives its items and refusals from
 * the view state, and TrFileWrite replaces files through temporaries. The write tests force
 * failures with a file size limit, non-file nodes, symbolic links and planted temporaries.
 */
#include "export/TrExportFiles.h"
#include "export/TrExportMenu.h"
#include "export/TrFileWrite.h"
#include "export/TrResidualWav.h"

#include "TrFileSizeLimit.h"
#include "TrNotAFile.h"
#include "TrWavFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
// A fresh folder in the temp directory for one test, removed with everything in it when the test
// ends. names lists its entries sorted case-sensitively.
struct Folder
{
    Folder() { folder.createDirectory(); }
    ~Folder() { folder.deleteRecursively(); }
    juce::File operator/ (const juce::String& name) const { return folder.getChildFile (name); }
    juce::StringArray names() const
    {
        juce::StringArray found;
        for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
            found.add (f.getFileName());
        found.sort (false);
        return found;
    }

    const juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("testrig-exports", "");
};

// JUCE counts months from zero, so the month argument is one less than the month in the expected
// stamps.
const juce::Time noon (2026, 11, 11, 14, 30, 5); // 11 December 2026, 14:30:05 local

/** A residual whose peak is amplitude, with one sample beyond full scale when over is set. */
TrNullResult residualOf (float amplitude, double rate = 44100.0)
{
    TrNullResult r;
    r.sampleRate = rate;
    for (int i = 0; i < 4410; ++i)
        r.residual.push_back (amplitude * static_cast<float> (std::sin (2.0 * juce::MathConstants<double>::pi * 441.0 * i / rate)));
    r.diffPeakDbfs = 20.0 * std::log10 (static_cast<double> (amplitude));
    return r;
}

}

// Two names are joined with _vs_. One empty name leaves only the other, and two empty names give
// the rigbench prefix. Spaces become dashes, brackets and slashes drop out, the tab is lowercased,
// and a timestamp to the second ends the name.
TEST (ExportFiles, BaseNamesCarryThePluginsTheTabAndTheSecond)
{
    const struct
    {
        std::array<juce::String, 2> names;
        const char* tab;
        const char* expected;
    } cases[] {
        { { "", "" }, "CURVE", "rigbench_curve_20261211-143005" },
        { { "Tape Drive 2", "EQ (Mono)" }, "CURVE", "Tape-Drive-2_vs_EQ-Mono_curve_20261211-143005" },
        { { "", "EQ (Mono)" }, "HARMONICS", "EQ-Mono_harmonics_20261211-143005" },
        { { "A", "B" }, "NULL / AB", "A_vs_B_null--ab_20261211-143005" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (TrExportFiles::baseName (c.names, c.tab, noon), c.expected) << c.expected;
}

// Slashes, backslashes, dots, colons and control characters are removed, and spaces become dashes.
// Leading and trailing dashes and underscores are trimmed. The result is cut at 40 characters and
// trimmed again, so the long name ends at exactly "and" and the dashed one loses its dash tail. A
// name with no surviving character becomes plugin.
TEST (ExportFiles, PluginNamesNeverLeadOutOfTheFolderNorReadAsOptions)
{
    const struct
    {
        const char* name;
        const char* expected;
    } cases[] {
        { "../../etc/passwd", "etcpasswd" },
        { "-rf --no-preserve-root", "rf---no-preserve-root" },
        { "__Comp__", "Comp" },
        { "Line\nbreak\ttab\x01", "Linebreaktab" },
        { "A very long plugin name that goes on and on beyond forty", "A-very-long-plugin-name-that-goes-on-and" },
        { "Name with trailing dash at forty -------------", "Name-with-trailing-dash-at-forty" },
        { "Компрессор", "plugin" },
        { "C:\\Plugins\\Comp", "CPluginsComp" },
    };
    for (const auto& c : cases)
    {
        const auto safe = TrExportFiles::safeName (juce::CharPointer_UTF8 (c.name));
        EXPECT_EQ (safe, c.expected) << c.name;
        EXPECT_LE (safe.length(), 40);
    }
}

// A taken name gets _2, _3 and so on between the base and the ending. The ending is part of the
// name that is checked, so card_4k.png is free even while card.png is taken.
TEST (ExportFiles, AnExistingFileGetsANumberInsteadOfBeingOverwritten)
{
    Folder out;
    EXPECT_EQ (TrExportFiles::freshFile (out.folder, "card", ".png"), out / "card.png");
    (out / "card.png").replaceWithText ("first");
    EXPECT_EQ (TrExportFiles::freshFile (out.folder, "card", ".png"), out / "card_2.png");
    (out / "card_2.png").replaceWithText ("second");
    EXPECT_EQ (TrExportFiles::freshFile (out.folder, "card", ".png"), out / "card_3.png");
    EXPECT_EQ (TrExportFiles::freshFile (out.folder, "card", "_4k.png"), out / "card_4k.png");
}

// Only peaks strictly between -160 and -1.5 dBFS get a boosted copy. The boost is the distance
// from the peak up to -1 dBFS, and the file ending rounds it half away from zero. For example,
// -1.6 needs 0.6 dB and is named +1dB, and -3.5 needs 2.5 dB and is named +3dB.
TEST (ResidualWav, TheBoostedCopyIsWrittenOnlyForAResidualBetweenMinus160AndMinus1Point5Dbfs)
{
    const struct
    {
        double peak;
        const char* boosted; // empty: no boosted copy
    } cases[] {
        { -0.8, "" },
        { -1.5, "" },
        { -1.6, "_residual_+1dB.wav" },
        { -30.4, "_residual_+29dB.wav" },
        { -3.5, "_residual_+3dB.wav" },    // 2.5 rounds away from zero
        { -159.9, "_residual_+159dB.wav" },
        { -160.0, "" },
        { -200.0, "" },                    // a perfect null, floored at 1e-10
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (TrResidualWav::wantsBoostedCopy (c.peak), juce::String (c.boosted).isNotEmpty()) << c.peak;
        if (TrResidualWav::wantsBoostedCopy (c.peak))
        {
            EXPECT_EQ (TrResidualWav::boostedEnding (TrResidualWav::boostDb (c.peak)), c.boosted) << c.peak;
        }
    }
}

TEST (ResidualWav, RawAndBoostedFilesHoldTheResidualAsMonoFloatsAtItsRate)
{
    Folder out;
    auto r = residualOf (0.03f);
    r.residual[7] = 1.5f; // beyond full scale: stored as it is, not clipped
    const auto written = TrResidualWav::exportResidual (r, out.folder, "x");
    ASSERT_EQ (written.error, "");
    ASSERT_EQ (written.files.size(), 2);
    EXPECT_EQ (out.names(), juce::StringArray ({ "x_residual_+29dB.wav", "x_residual_raw.wav" }));

    // The gain comes from the unrounded boost, so the 0.03 peak reaches -1 dBFS within 1e-9 while
    // the name shows the rounded +29dB. files[0] is the raw file and files[1] the boosted one.
    const auto gain = std::pow (10.0, TrResidualWav::boostDb (r.diffPeakDbfs) / 20.0);
    for (const auto& [file, g] : { std::pair { written.files[0], 1.0 }, std::pair { written.files[1], gain } })
    {
        const auto wav = TrTest::readWav (file);
        EXPECT_TRUE (wav.floats) << file.getFileName();
        EXPECT_EQ (wav.channels, 1u);
        EXPECT_EQ (wav.rate, 44100.0);
        ASSERT_EQ (wav.samples.size(), r.residual.size());
        for (size_t i = 0; i < r.residual.size(); ++i)
            ASSERT_FLOAT_EQ (wav.samples[i], static_cast<float> (r.residual[i] * static_cast<float> (g))) << file.getFileName() << " sample " << i;
    }
    EXPECT_NEAR (20.0 * std::log10 (static_cast<double> (0.03f) * gain), -1.0, 1e-9) << "the boosted peak lands at -1 dBFS";

    // A second export within the same second keeps the first files.
    const auto again = TrResidualWav::exportResidual (residualOf (0.9f), out.folder, "x");
    ASSERT_EQ (again.error, "");
    ASSERT_EQ (again.files.size(), 1) << "a residual peaking at -0.9 dBFS needs no boost";
    EXPECT_EQ (again.files[0], out / "x_2_residual_raw.wav");
    EXPECT_EQ (TrTest::readWav (out / "x_residual_raw.wav").samples[7], 1.5f);
}

TEST (ResidualWav, AFailedWriteNamesItsFileAndLeavesTheOldFilesAsTheyWere)
{
    Folder out;
    (out / "kept.wav").replaceWithText ("an older export");

    // A disk that fills up: the raw file fails, nothing half-written stays.
    TrResidualWav::Written written;
    // 4410 float samples need more than 17 kB, so the 1000-byte limit stops the raw file, and the
    // error names that file.
    ASSERT_TRUE (TrTest::withFileSizeLimit (1000, [&] { written = TrResidualWav::exportResidual (residualOf (0.03f), out.folder, "x"); }));
    EXPECT_EQ (written.error, "Could not write " + (out / "x_residual_raw.wav").getFullPathName());
    EXPECT_EQ (out.names(), juce::StringArray ({ "kept.wav" }));
    EXPECT_EQ ((out / "kept.wav").loadFileAsString(), "an older export");

    // A folder that cannot be made.
    (out / "Exports").replaceWithText ("a file where the folder should be");
    // A plain file sits where the folder has to go. The error names the raw file inside that
    // folder.
    written = TrResidualWav::exportResidual (residualOf (0.03f), out / "Exports", "x");
    EXPECT_EQ (written.error, "Could not write " + (out / "Exports").getChildFile ("x_residual_raw.wav").getFullPathName());

    // No samples: nothing is claimed written.
    EXPECT_TRUE (TrResidualWav::write (out / "empty.wav", {}, 48000.0, 1.0f).failed());
    EXPECT_FALSE ((out / "empty.wav").exists());
}

// texts writes each item's id, adds (off) when the item is disabled and | when a separator sits
// above it. Item 7 appears only on the null tab. A null result with an error keeps it off even
// when it has residual samples.
TEST (ExportMenu, ItemsFollowTheTabAndTheStoredResults)
{
    TrViewState state;
    const auto texts = [] (const TrExportMenu::Menu& m) {
        juce::StringArray t;
        for (const auto& i : m.items)
            t.add (juce::String (i.id) + (i.enabled ? "" : "(off)") + (i.separatorAbove ? "|" : ""));
        return t.joinIntoString (" ");
    };

    state.tab = TrTab::curve;
    auto menu = TrExportMenu::menuFor (state);
    EXPECT_EQ (menu.title, "EXPORT CURVE");
    EXPECT_EQ (texts (menu), "1 2 6 3| 4| 5 8(off)|");

    state.tab = TrTab::nullAb;
    EXPECT_EQ (texts (TrExportMenu::menuFor (state)), "1 2 6 3| 4| 5 7(off)| 8(off)|") << "no null result yet";

    TrNullResult failed;
    failed.error = "aborted";
    failed.residual = { 0.1f };
    state.stores.nulls = { failed };
    EXPECT_EQ (texts (TrExportMenu::menuFor (state)), "1 2 6 3| 4| 5 7(off)| 8(off)|") << "the last run failed";

    state.stores.nulls = { residualOf (0.1f) };
    EXPECT_EQ (texts (TrExportMenu::menuFor (state)), "1 2 6 3| 4| 5 7| 8(off)|");
    EXPECT_EQ (TrExportMenu::refusalFor (TrExportMenu::residual, state), "");

    state.stores.nulls.front().residual.clear(); // what a live frame may leave while the menu is open
    // refusalFor judges the state it is given, so a residual cleared after the menu was built is
    // still refused with a message.
    EXPECT_TRUE (TrExportMenu::refusalFor (TrExportMenu::residual, state).contains ("no residual audio"));

    state.stores.harmonics.resize (1);
    state.stores.curves.resize (1);
    // The checkup card is refused, with a message naming CHECKUP, while only harmonics and curve
    // results exist. A checks result makes it available.
    EXPECT_TRUE (TrExportMenu::refusalFor (TrExportMenu::checkupCard, state).contains ("CHECKUP"));
    state.stores.checks.resize (1);
    EXPECT_EQ (TrExportMenu::refusalFor (TrExportMenu::checkupCard, state), "");
}

TEST (ExportMenu, ScoreboardRowsTakeTheFirstVerdictOfTheirSlot)
{
    const std::vector<ReadoutRow> rows { { 0, {}, { { "THD", "0.1 %" } } }, { 1, "aborted", {} }, { -1, {}, { { "NULL", "-40 dB" } } } };
    const std::vector<TrVerdict::SlotVerdict> verdicts { { 0, { TrVerdict::Grade::good, "Clean", "0.1 %" } },
                                                         { 0, { TrVerdict::Grade::bad, "Later", "" } },
                                                         { -1, { TrVerdict::Grade::warn, "Close", "-40 dB" } } };
    // Names come from the plugin list by slot, and slot -1 is shown as A - B. For slot 0 the first
    // matching verdict, Clean, wins over the later one. The failed slot keeps its error with no
    // grade and no text.
    const auto score = TrExportMenu::scoreRows (rows, verdicts, { "Comp", "EQ" });
    ASSERT_EQ (score.size(), 3u);
    EXPECT_EQ (score[0].name, "Comp");
    EXPECT_EQ (score[0].text, "Clean");
    EXPECT_EQ (score[0].chips.size(), 1u);
    EXPECT_EQ (score[1].name, "EQ");
    EXPECT_EQ (score[1].error, "aborted");
    EXPECT_EQ (score[1].grade, TrVerdict::Grade::none);
    EXPECT_EQ (score[1].text, "");
    EXPECT_EQ (score[2].name, "A - B");
    EXPECT_EQ (score[2].grade, TrVerdict::Grade::warn);
}

TEST (ExportFiles, TheFolderIsOnTheDesktopTheUserDirsFileNames)
{
    const juce::File home (juce::SystemStats::getEnvironmentVariable ("HOME", {}));
    const auto userDirs = home.getChildFile (".config/user-dirs.dirs");
    // This makes sure the test edits a throwaway HOME and no real one.
    ASSERT_FALSE (userDirs.exists()) << "the tests run in a home of their own";
    EXPECT_EQ (TrExportFiles::folder(), home.getChildFile ("Desktop/TESTRIG Exports"));

    userDirs.getParentDirectory().createDirectory();
    home.getChildFile ("Schreibtisch").createDirectory(); // a desktop named there counts once it exists
    userDirs.replaceWithText ("XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n", false, false, "\n");
    // With XDG_DESKTOP_DIR naming an existing folder, with $HOME expanded, that folder is used in
    // place of Desktop.
    EXPECT_EQ (TrExportFiles::folder(), home.getChildFile ("Schreibtisch/TESTRIG Exports"));
    userDirs.deleteFile();
    home.getChildFile ("Schreibtisch").deleteRecursively();
}

TEST (ExportFiles, ATargetThatIsNoFileIsRefusedAndALinkIsReplacedAsALink)
{
    using Write = std::function<juce::String (const juce::File&)>;
    const struct
    {
        const char* writer;
        Write write;
    } writers[] {
        { "text", [] (const juce::File& f) { return TrFileWrite::replaceWithText (f, "content").getErrorMessage(); } },
        { "residual WAV", [] (const juce::File& f) { return TrResidualWav::write (f, std::vector<float> (100, 0.1f), 48000.0, 1.0f).getErrorMessage(); } },
        { "settings-style 0600", [] (const juce::File& f) { return TrFileWrite::replaceWithText (f, "content", 0600).getErrorMessage(); } },
    };

    for (const auto& w : writers)
    {
        Folder out;
        const auto target = out / "target.out";
        // Each writer in turn meets every non-file node kind from TrTest::notAFile at the target.
        // A kind that cannot be made is skipped, which is allowed only when not running as root.
        for (const auto& node : TrTest::notAFile)
        {
            if (! node.make (target))
            {
                EXPECT_NE (geteuid(), 0u) << "only root may make " << node.kind;
                continue;
            }
            EXPECT_EQ (w.write (target), "Could not write " + target.getFullPathName() + ": " + target.getFullPathName() + " is " + node.kind
                                             + ", not a file - it is left as it is") << w.writer;
            struct stat info {};
            // lstat does not follow links, so it proves the node kept its own type.
            ASSERT_EQ (lstat (target.getFullPathName().toRawUTF8(), &info), 0);
            EXPECT_EQ (info.st_mode & S_IFMT, node.type) << w.writer << " on " << node.kind;
            EXPECT_EQ (out.names(), juce::StringArray ({ "target.out" })) << "nothing else made";
            if (node.type == S_IFDIR)
                target.deleteRecursively();
            else
                unlink (target.getFullPathName().toRawUTF8());
        }

        // A link at the target is replaced by the file; the file it pointed at is untouched. A
        // link at the old fixed temporary name points nowhere that gets made.
        const auto victim = out / "victim";
        ASSERT_TRUE (victim.replaceWithText ("precious"));
        ASSERT_EQ (symlink (victim.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()), 0);
        // A link planted at the hidden .part name must be neither followed nor replaced. planted
        // never appears, and the link is still listed afterwards.
        ASSERT_EQ (symlink ((out / "planted").getFullPathName().toRawUTF8(), (out / ".target.out.part").getFullPathName().toRawUTF8()), 0);
        EXPECT_EQ (w.write (target), "") << w.writer;
        EXPECT_FALSE (target.isSymbolicLink()) << w.writer;
        EXPECT_EQ (victim.loadFileAsString(), "precious") << w.writer;
        EXPECT_FALSE ((out / "planted").exists()) << w.writer;
        EXPECT_EQ (out.names(), juce::StringArray ({ ".target.out.part", "target.out", "victim" })) << w.writer;
    }
}

// A temporary's name holds a process id and a suffix. The next write deletes a temporary whose
// process has ended and keeps one whose process is still running.
TEST (ExportFiles, NewFilesTakeTheirModeAndAKilledWritersTemporaryGoesWithTheNextWrite)
{
    Folder out;
    const auto target = out / "state.xml";
    ASSERT_TRUE (TrFileWrite::replaceWithText (target, "secret", 0600).wasOk());
    struct stat info {};
    ASSERT_EQ (stat (target.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ (info.st_mode & 0777, 0600u);

    // A temporary of a process that no longer runs, and one of a process that still does.
    auto dead = fork();
    if (dead == 0)
        _exit (0);
    waitpid (dead, nullptr, 0);
    const auto ofDead = out / (".state.xml." + juce::String (dead) + "-0123456789ab.part");
    const auto ofLiving = out / (".state.xml." + juce::String (getppid()) + "-0123456789ab.part");
    ASSERT_TRUE (ofDead.replaceWithText ("left by a killed run"));
    ASSERT_TRUE (ofLiving.replaceWithText ("being written"));
    ASSERT_TRUE (TrFileWrite::replaceWithText (target, "again").wasOk());
    EXPECT_FALSE (ofDead.exists());
    EXPECT_TRUE (ofLiving.exists()) << "another run's file in progress is left alone";
    EXPECT_EQ (target.loadFileAsString(), "again");
}
