/*
 * Runs the main window with plugins hosted in separate processes, using fixture plugins that
 * crash, exit or hang at chosen moments. The moments are measuring, opening the editor, restoring
 * state, playing live, running a checkup and unloading. ApartBench joins the out-of-process
 * hosting fixture with the window bench and adds loading by file drop, waiting for a crash and
 * looking up a slot's curve result. The tests check that each ending is reported on its slot, that
 * the host process is gone, that the other slot keeps working, and that RELOAD brings the plugin
 * back. The first test also compares child processes and open descriptors before and after.
 */
#include "TrFixtureSlot.h"
#include "TrScreens.h"
#include "TrTestPaths.h"
#include "TrWindowHarness.h"
#include "hosting/TrRemotePlugin.h"
#include "view/TrHold.h"

#include <gtest/gtest.h>

#include <csignal>
#include <dirent.h>

namespace
{
using TrTest::pumpMessages;

struct ApartBench : TrTest::HostApart, TrTest::Bench
{
    // A dynamic_cast to a reference throws std::bad_cast when the slot's instance is not a
    // TrRemotePlugin.
    int hostOf (int slot) { return dynamic_cast<TrRemotePlugin&> (*this->slot (slot).instance).hostPid(); }

    /** Waits until the slot's plugin crashed (its host's end reaches the window as a message). */
    bool crashed (int slot, int limitMs = 15000)
    {
        // Polls every 50 ms until the slot reports the crash or limitMs has passed. The extra 100
        // ms afterwards lets the messages that follow the crash reach the window before the state
        // is read.
        for (int waited = 0; waited < limitMs && ! this->slot (slot).hasCrashed(); waited += 50)
            pumpMessages (50);
        pumpMessages (100);
        return this->slot (slot).hasCrashed();
    }

    void load (int slot, const juce::String& bundle)
    {
        // Drops the fixture bundle onto the card at (5, 5); the 100 ms of pumping that follows
        // lets the load settle.
        card (slot).filesDropped ({ TrTest::fixture (bundle).getFullPathName() }, 5, 5);
        pumpMessages (100);
    }

    // Returns the first stored curve result for the slot, or nullptr when the last run produced
    // none for it.
    const TrCurveResult* curveOf (int slot)
    {
        for (const auto& r : main().view.stores.curves)
            if (r.slotIndex == slot)
                return &r;
        return nullptr;
    }
};

// Counts the entries of /proc/self/fd, which include the descriptor opendir itself holds. That
// extra entry appears in both counts, so only the difference matters. Returns 0 when the directory
// cannot be opened.
int openDescriptors()
{
    int count = 0;
    if (auto* dir = opendir ("/proc/self/fd"))
    {
        while (readdir (dir) != nullptr)
            ++count;
        closedir (dir);
    }
    return count;
}

/** The processes this one started that still exist, zombies included. */
juce::StringArray childrenOfThisProcess()
{
    juce::StringArray children;
    for (const auto& entry : juce::File ("/proc").findChildFiles (juce::File::findDirectories, false))
    {
        const auto stat = entry.getChildFile ("stat").loadFileAsString();
        // The fields are taken after the last ')' because the command name inside the parentheses
        // may itself hold spaces or ')'. Index 2 of what follows is compared with this process's
        // pid as the parent pid.
        const auto fields = juce::StringArray::fromTokens (stat.fromLastOccurrenceOf (")", false, false), " ", "");
        if (fields.size() > 2 && fields[2].getIntValue() == getpid())
            children.add (entry.getFileName());
    }
    return children;
}

bool processExists (int pid)
{
    // Signal 0 sends nothing and only tests the pid; a zombie still counts as existing, so false
    // means the host has also been reaped.
    return kill (pid, 0) == 0;
}
}

TEST (PluginCrashWindow, EveryWayAPluginEndsIsAnEventOfItsSlotAndTheWindowGoesOn)
{
    // Counted once a window has opened the display, which stays open.
    {
        // Opening and closing one window first opens the display connection, so its descriptors
        // are already in the baseline below.
        TrTest::Window first;
    }
    const auto descriptorsBefore = openDescriptors();
    const auto childrenBefore = childrenOfThisProcess();
    {
        struct Case
        {
            const char* bundle;
            const char* trigger;
            juce::String reason;
            // Only the editor-crash case expects the reloaded plugin to run without crashing in a
            // new host; the other cases check only that the slot is loaded.
            bool reloadsAlive;
        };
        const Case cases[] {
            { "TestrigCrashOnProcess", "measure", "crashed while processing audio (SIGSEGV)", false },
            { "TestrigExitOnProcess", "measure", "ended its process while processing audio (it called exit)", false },
            { "TestrigHangOnProcess", "measure", "stopped answering while processing audio", false },
            { "TestrigCrashOnEditor", "editor", "crashed while opening its editor (SIGSEGV)", true },
            { "TestrigCrashOnRestore", "restore", "crashed while restoring its state (SIGSEGV)", false },
        };

        ApartBench w;
        // Slot 1 holds a 1 dB gain plugin as a reference that must keep measuring 1.0 dB while
        // slot 0 fails.
        w.load (1, "TestrigGain1dB");
        w.select (TrTab::curve);
        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.bundle);
            w.load (0, c.bundle);
            ASSERT_EQ (w.slot (0).pluginFile, TrTest::fixture (c.bundle)) << w.panelText();
            const auto host = w.hostOf (0);

            if (juce::String (c.trigger) == "editor")
            {
                w.clickButton (0, TrSlotCard::editorButton);
            }
            else if (juce::String (c.trigger) == "restore")
            {
                juce::MemoryBlock state;
                w.slot (0).instance->getStateInformation (state);
                // Reading the state and writing it back sends a restore into the host, which is
                // what the restore fixture crashes on.
                w.slot (0).instance->setStateInformation (state.getData(), static_cast<int> (state.getSize()));
            }
            else
            {
                w.measure();
                ASSERT_TRUE (w.finished());
            }

            ASSERT_TRUE (w.crashed (0));
            EXPECT_EQ (w.slot (0).crashText(), "TESTRIG Fixture " + c.reason);
            // A crash during use is told on the slot card, and the message panel stays closed.
            EXPECT_EQ (w.panelTitle(), "") << "the card tells, no panel";
            EXPECT_FALSE (processExists (host));

            // The card says why and offers RELOAD; the plugin stays named in its slot.
            TrTest::moveThroughWindow (w.main(), w.main().getLayout().chart.getCentre().toFloat());
            // The pointer has been moved to the chart's centre, off the cards, before the card's
            // line and buttons are read.
            EXPECT_EQ (w.card (0).secondaryLine(), c.reason);
            EXPECT_EQ (w.card (0).buttonAt (w.card (0).buttonArea (TrSlotCard::reloadButton).getCentre()), TrSlotCard::reloadButton);
            TrTest::keepForReview (w.snapshot(), juce::String ("crashed-") + c.bundle);

            // A measurement fails on the crashed slot alone and still measures the other.
            w.measure();
            ASSERT_TRUE (w.finished());
            ASSERT_NE (w.curveOf (0), nullptr);
            EXPECT_EQ (w.curveOf (0)->error, "TESTRIG Fixture " + c.reason);
            ASSERT_NE (w.curveOf (1), nullptr);
            EXPECT_EQ (w.curveOf (1)->error, "");
            EXPECT_NEAR (w.curveOf (1)->gainAt1kDb, 1.0, 0.05);

            // RELOAD brings the plugin back in a new host.
            w.clickButton (0, TrSlotCard::reloadButton);
            // RELOAD starts a new host; for the editor case its pid must differ from the old one.
            pumpMessages (300);
            ASSERT_TRUE (w.slot (0).isLoaded());
            if (c.reloadsAlive)
            {
                EXPECT_FALSE (w.slot (0).hasCrashed());
                EXPECT_NE (w.hostOf (0), host);
            }
        }

        // Removing the crashed plugin's slot must not open a panel either.
        w.clickButton (0, TrSlotCard::removeButton);
        EXPECT_EQ (w.panelTitle(), "");
    }
    // Pumping after the bench's scope has ended gives the hosts' teardown time to finish before
    // the counts are taken.
    pumpMessages (200);

    // Nothing of the hosts outlives them: no process, no socket, no shared region.
    auto childrenAfter = childrenOfThisProcess();
    for (const auto& child : childrenBefore)
        childrenAfter.removeString (child);
    // Children that existed before the test are removed from the list, so anything left was
    // started here and not reaped.
    EXPECT_EQ (childrenAfter.joinIntoString (" "), "");
    EXPECT_EQ (openDescriptors(), descriptorsBefore);
}

TEST (PluginCrashWindow, APluginThatEndsWhileLiveIsMutedAndTheOtherSlotStaysLive)
{
    const struct
    {
        const char* mode;
        const char* reason;
    } cases[] {
        { "Crash", "crashed while processing audio (SIGSEGV)" },
        { "Exit", "ended its process while processing audio (it called exit)" },
        { "Hang", "stopped answering while processing audio" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.mode);
        ApartBench w;
        w.load (0, "TestrigFixture");
        // Loading into an empty curve tab starts live mode, in which the plugin is played in real
        // time rather than offline.
        ASSERT_TRUE (w.main().isLive()) << "CURVE was empty when the plugins came";
        // Two curve results mean both slots are being measured live.
        ASSERT_TRUE (TrTest::pumpUntil (3000, [&] { return w.main().view.stores.curves.size() == 2; }));
        auto& plugin = dynamic_cast<TrRemotePlugin&> (*w.slot (0).instance);
        EXPECT_FALSE (plugin.isNonRealtime()) << "loaded while live: played as live";

        // The wire in A turns faulty while the live engine plays through it.
        TrTest::setParameters (w.slot (0), { juce::String ("Mode=") + c.mode });
        // The Mode parameter set just above makes the fixture crash, exit or hang on its live
        // blocks; the test then waits for the ending to be reported.
        ASSERT_TRUE (w.crashed (0));
        EXPECT_EQ (w.slot (0).crashText(), juce::String ("TESTRIG Fixture ") + c.reason);
        EXPECT_EQ (w.panelTitle(), "") << "the card tells, no panel";
        if (juce::String (c.mode) == "Hang")
        {
            // In the hang case the host stays silent past its deadlines, and each missed block is
            // counted.
            EXPECT_GT (plugin.missedBlocks(), 0) << "a block past its deadline plays silence and is counted";
        }

        // Still live, and B still follows its knobs.
        EXPECT_TRUE (w.main().isLive());
        TrTest::setParameters (w.slot (1), { "Mode=Gain", "Gain=6" });
        // B's curve must reach 6 dB at 1 kHz, within 0.1 dB, inside 2 s, which shows the live
        // engine still runs after A ended.
        EXPECT_TRUE (TrTest::pumpUntil (2000, [&] {
            const auto* b = w.curveOf (1);
            return b != nullptr && std::abs (b->gainAt1kDb - 6.0) < 0.1;
        }));
        TrTest::keepForReview (w.snapshot(), juce::String ("live-ended-") + c.mode);
    }
}

TEST (PluginCrashWindow, ACheckupOfBothSlotsGradesThePluginThatDidNotCrash)
{
    ApartBench w;
    w.load (0, "TestrigCrashOnProcess");
    w.main().startCheckup();
    ASSERT_TRUE (w.finished());
    ASSERT_TRUE (w.crashed (0));

    const auto& checks = w.main().view.stores.checks;
    // There is one result per slot, including the crashed one, which carries the crash text as its
    // error.
    ASSERT_EQ (checks.size(), 2u);
    for (const auto& r : checks)
    {
        SCOPED_TRACE (r.slotIndex);
        if (r.slotIndex == 0)
        {
            EXPECT_EQ (r.error, "TESTRIG Fixture crashed while processing audio (SIGSEGV)");
            continue;
        }
        // The wire in B: measured through, as if A had not been there.
        EXPECT_EQ (r.error, "");
        EXPECT_TRUE (r.bypassFound);
        EXPECT_NEAR (r.measuredLatency, 0.0, 0.01);
        EXPECT_FALSE (r.polarityInverted);
    }
    const auto* wire = w.curveOf (1);
    ASSERT_NE (wire, nullptr);
    EXPECT_EQ (wire->error, "");
    EXPECT_NEAR (wire->gainAt1kDb, 0.0, 0.05);
    TrTest::keepForReview (w.snapshot(), "checkup-one-crashed");
}

TEST (PluginCrashWindow, APluginThatCrashesWhileUnloadingIsReportedAndGone)
{
    ApartBench w;
    w.load (0, "TestrigCrashOnUnload");
    w.select (TrTab::curve);
    w.measure();
    ASSERT_TRUE (w.finished());
    const auto host = w.hostOf (0);

    w.clickButton (0, TrSlotCard::removeButton);
    EXPECT_FALSE (w.slot (0).isLoaded());
    // With the slot already emptied by the remove, this crash is told by the message panel; the
    // test leaves the signal name after "SIG" open.
    EXPECT_EQ (w.panelTitle(), "Plugin crashed");
    EXPECT_TRUE (w.panelText().startsWith ("TESTRIG Fixture crashed while being unloaded (SIG")) << w.panelText();
    EXPECT_FALSE (processExists (host));
}

TEST (PluginCrashWindow, ARebuiltPluginIsReloadedWithItsStateAndItsPreviousBuildHeld)
{
    // A plugin of its own in a folder of its own, to be built anew under the window.
    const auto folder = juce::File::createTempFile ("").getSiblingFile ("testrig-rebuild-" + juce::String (juce::Random().nextInt (1 << 30)));
    // The folder gets a random name beside the temp files, so the bundle path belongs to this test
    // alone and can be overwritten.
    const auto bundle = folder.getChildFile ("TestrigRebuilt.vst3");
    // Copies the named fixture's binary and defaults file into the fixed bundle path, so the
    // plugin's path stays the same while its code changes. It returns whether the binary copy
    // succeeded.
    const auto build = [&] (const juce::String& from) {
        const auto source = TrTest::fixture (from);
        const auto binary = bundle.getChildFile ("Contents/x86_64-linux/TestrigRebuilt.so");
        binary.getParentDirectory().createDirectory();
        bundle.getChildFile ("Contents/Resources").createDirectory();
        source.getChildFile ("Contents/Resources/defaults.txt").copyFileTo (bundle.getChildFile ("Contents/Resources/defaults.txt"));
        return source.getChildFile ("Contents/x86_64-linux/" + from + ".so").copyFileTo (binary);
    };
    ASSERT_TRUE (build ("TestrigGain1dB"));

    // With follow false, the loop waits for the card to show the rebuild and presses RELOAD; with
    // follow true, it expects the reload to happen by itself.
    for (const auto follow : { false, true })
    {
        SCOPED_TRACE (follow ? "following rebuilds" : "RELOAD pressed");
        // The bundle is rebuilt from the 1 dB fixture on each pass, because the previous pass left
        // the 6 dB build in place.
        ASSERT_TRUE (build ("TestrigGain1dB"));
        ApartBench w;
        w.main().settings.props->setValue (TrSettings::followKey (0), follow);
        w.card (0).loadPlugin (bundle);
        // With slot 1 emptied, only slot 0 is measured.
        w.card (1).slot.unload();
        pumpMessages (100);
        ASSERT_TRUE (w.slot (0).isLoaded());
        w.select (TrTab::curve);
        w.measure();
        ASSERT_TRUE (w.finished());
        ASSERT_NE (w.curveOf (0), nullptr);
        EXPECT_NEAR (w.curveOf (0)->gainAt1kDb, 1.0, 0.05);
        const auto firstHost = w.hostOf (0);

        // The new build: the same parameters, 6 dB more in its code.
        juce::Thread::sleep (20);
        // The 20 ms sleep before this copy leaves a gap between the writes of the two builds.
        ASSERT_TRUE (build ("TestrigBuildGain6"));
        auto reloaded = false;
        // Polls for up to 6 s; the reload counts once the slot is loaded again under a host pid
        // different from firstHost.
        for (int waited = 0; waited < 6000 && ! reloaded; waited += 100)
        {
            pumpMessages (100);
            if (! follow && w.slot (0).isRebuilt())
            {
                EXPECT_EQ (w.card (0).secondaryLine(), "rebuilt - RELOAD");
                TrTest::keepForReview (w.snapshot(), "rebuilt");
                w.clickButton (0, TrSlotCard::reloadButton);
            }
            reloaded = w.slot (0).isLoaded() && w.hostOf (0) != firstHost;
        }
        ASSERT_TRUE (reloaded);
        ASSERT_TRUE (w.finished());

        // The state came along (Gain 1 dB), the new code adds its 6 dB, and the old build's
        // curve is held under the new one.
        ASSERT_NE (w.curveOf (0), nullptr);
        // 1 dB from the restored Gain plus the 6 dB added by the new code gives 7.
        EXPECT_NEAR (w.curveOf (0)->gainAt1kDb, 7.0, 0.05);
        // held is indexed by tab; the curve tab's entry must hold the previous build's trace.
        const auto& held = w.main().view.held[static_cast<size_t> (TrTab::curve)];
        ASSERT_TRUE (held.held);
        EXPECT_TRUE (held.traces.front().name.startsWith ("TESTRIG Fixture (previous build)")) << held.traces.front().name;
        EXPECT_TRUE (w.traces().contains ("TESTRIG Fixture (previous build)")) << w.traces();
        TrTest::keepForReview (w.snapshot(), follow ? "rebuilt-followed" : "rebuilt-reloaded");
    }
    folder.deleteRecursively();
}
