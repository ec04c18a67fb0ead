/*
 * Tests the restore of the last session's plugins at start. Each test writes a settings file with
 * slot paths and state, then starts a window or a separate copy of the application. It then checks
 * which slots load, whether the "restore.inProgress" flag stays on disk and whether a message
 * panel appears. The flag is expected on disk while restored plugins first play and gone after
 * TrSessionRestore::probationMs. A start that finds it already set drops the stored slots and
 * shows a panel. Child-process cases let a fixture crash the application, then check that the next
 * start leaves that plugin out.
 */
#include "TrChildProcess.h"
#include "TrFileSizeLimit.h"
#include "TrFixtureSlot.h"
#include "TrMessagePump.h"
#include "TrTestPaths.h"
#include "app/TrMainWindow.h"
#include "hosting/TrPluginScanner.h"
#include "hosting/TrSessionRestore.h"
#include "ui/TrMainComponent.h"
#include "ui/TrMessage.h"

#include <gtest/gtest.h>

namespace
{
/** A fixture's state with parameters set as "Name=value text", taken without processing a block. */
juce::MemoryBlock stateOf (const juce::StringArray& assignments)
{
    TrSlotManager manager;
    auto& slot = manager.slot (0);
    juce::String error;
    EXPECT_TRUE (slot.loadFromFile (TrTest::fixture ("TestrigFixture"), error)) << error;
    // Each assignment is split at its first '='. The part before it is compared with every
    // parameter name cut to 64 characters. The part after it goes through that parameter's own
    // text parser, so "Mode=Soft clip" sets Mode to the value whose text is "Soft clip". An
    // assignment whose name matches no parameter changes nothing.
    for (const auto& a : assignments)
        for (auto* p : slot.instance->getParameters())
            if (p->getName (64) == a.upToFirstOccurrenceOf ("=", false, false))
                p->setValueNotifyingHost (p->getValueForText (a.fromFirstOccurrenceOf ("=", false, false)));
    juce::MemoryBlock state;
    slot.instance->getStateInformation (state);
    return state;
}

void storeSession (const juce::String& slot0, const juce::MemoryBlock& state0 = {}, const juce::String& slot1 = {})
{
    // The settings file is deleted first, so any key not set below is absent after the save,
    // including the in-progress flag and slot 1.
    TrSettings::options().getDefaultFile().deleteFile();
    TrSettings settings;
    // Empty arguments leave their keys out, so storeSession ({}) saves a file with no slots; tests
    // call it last to clear the session they created.
    if (slot0.isNotEmpty())
        settings.setSlotPluginPath (0, slot0);
    if (! state0.isEmpty())
        settings.setSlotPluginState (0, state0);
    if (slot1.isNotEmpty())
        settings.setSlotPluginPath (1, slot1);
    settings.save();
}

bool flagOnDisk()
{
    // A new TrSettings is built for each call rather than reusing one held by a window.
    return TrSettings().props->getBoolValue ("restore.inProgress");
}

TrMessage* panelOf (juce::Component& window)
{
    // Only direct children of the window are searched, and the first TrMessage wins; nullptr means
    // no panel is shown.
    for (auto* child : window.getChildren())
        if (auto* panel = dynamic_cast<TrMessage*> (child))
            return panel;
    return nullptr;
}

juce::String modeOf (juce::AudioPluginInstance& plugin)
{
    // An empty string is returned when the plugin has no parameter named "Mode".
    for (auto* p : plugin.getParameters())
        if (p->getName (64) == "Mode")
            return p->getCurrentValueAsText();
    return {};
}
}

TEST (SessionRestore, TheLastSessionsPluginsComeBackWithTheirStatesAndTheFlagClearsAfterProbation)
{
    // Slot 0 gets the fixture file with Mode stored as "Soft clip"; slot 1 gets an LV2 URI instead
    // of a file path.
    storeSession (TrTest::fixture ("TestrigFixture").getFullPathName(), stateOf ({ "Mode=Soft clip" }), "http://gareus.org/oss/lv2/dpl#stereo");
    {
        TrMainWindow window ("TESTRIG");
        auto& main = dynamic_cast<TrMainComponent&> (*window.getContentComponent());
        // Pumping lets the restore started by the window run before the slots are read; probation
        // has not elapsed yet, so the flag must still be on disk.
        TrTest::pumpMessages (300);

        ASSERT_TRUE (main.slotManager.slot (0).isLoaded());
        EXPECT_EQ (modeOf (*main.slotManager.slot (0).instance), "Soft clip") << "the stored state applied";
        ASSERT_TRUE (main.slotManager.slot (1).isLoaded()) << "an LV2 URI loads without a scan";
        EXPECT_EQ (main.slotManager.slot (1).description.pluginFormatName, "LV2");
        EXPECT_TRUE (flagOnDisk()) << "on disk while the restored plugins first play";

        // Waiting probationMs plus a 500 margin ends probation: the flag must be cleared, and a
        // clean restore raises no panel.
        TrTest::pumpMessages (TrSessionRestore::probationMs + 500);
        EXPECT_FALSE (flagOnDisk());
        EXPECT_EQ (panelOf (window), nullptr);
    }
    storeSession ({});
}

TEST (SessionRestore, AStartThatFindsTheFlagSetClearsTheSlotsAndSaysWhy)
{
    storeSession (TrTest::fixture ("TestrigFixture").getFullPathName(), stateOf ({ "Mode=Soft clip" }));
    {
        // The flag is set by hand, as a start that died before its probation ended would have left
        // it.
        TrSettings settings;
        settings.props->setValue ("restore.inProgress", true);
        settings.save();
    }

    TrMainWindow window ("TESTRIG");
    auto& main = dynamic_cast<TrMainComponent&> (*window.getContentComponent());
    TrTest::pumpMessages (300);
    // The set flag makes the start skip slot 0 even though this fixture loads in the first test,
    // clear the flag and remove both the path and the state key of slot 0.
    EXPECT_FALSE (main.slotManager.slot (0).isLoaded()) << "not loaded, though the plugin is fine";
    EXPECT_FALSE (flagOnDisk());
    EXPECT_FALSE (TrSettings().props->containsKey (TrSettings::slotKey (0)));
    EXPECT_FALSE (TrSettings().props->containsKey (TrSettings::stateKey (0)));
    ASSERT_NE (panelOf (window), nullptr);
}

TEST (SessionRestore, APluginThatCrashesTheWindowsOwnProcessOnLoadOrWhilePlayingIsNotRestoredAgain)
{
    const struct
    {
        const char* label;
        juce::String path;
        juce::MemoryBlock state;
        // true when the plugin's path is expected in the pedal file and, after the next start, in
        // the scanner's blacklist; only the crash while loading sets it.
        bool named;
    } cases[] {
        { "crashes while loading", TrTest::fixture ("TestrigCrashOnLoad").getFullPathName(), {}, true },
        { "crashes while playing", TrTest::fixture ("TestrigFixture").getFullPathName(), stateOf ({ "Mode=Crash" }), false },
    };

    for (const auto& c : cases)
    {
        storeSession (c.path, c.state);

        // The real application, its plugins in its own process: it restores, and the plugin takes it down.
        TrTest::OwnedProcess app;
        // --in-process puts the plugin inside the application, so its crash must end the process.
        ASSERT_TRUE (app.start (TrTest::testrigExecutable().getFullPathName() + " --in-process", 0));
        // Polls up to 200 times at 50 ms, about ten seconds, for the process to exit.
        for (int i = 0; i < 200 && app.isRunning(); ++i)
            juce::Thread::sleep (50);
        EXPECT_FALSE (app.isRunning()) << c.label;
        // Killed in any case, so a process still running after the wait does not outlive the case.
        app.kill();
        EXPECT_TRUE (flagOnDisk()) << c.label << ": the flag survived the crash";

        // A plugin that took the process down while loading is named in the pedal; the next
        // start reads it into the scanner's blacklist. One that loaded is no longer named.
        const auto pedal = TrPluginScanner::pedalFile (TrSettings());
        EXPECT_EQ (pedal.loadFileAsString().contains (c.path), c.named) << c.label;

        // This window starts with the flag still on disk, so slot 0 must stay empty and the pedal
        // file must be gone, whether or not it named the plugin.
        TrMainWindow window ("TESTRIG");
        auto& main = dynamic_cast<TrMainComponent&> (*window.getContentComponent());
        TrTest::pumpMessages (300);
        EXPECT_FALSE (main.slotManager.slot (0).isLoaded()) << c.label;
        EXPECT_EQ (main.scanner->getBlacklist().contains (c.path), c.named) << c.label;
        EXPECT_FALSE (pedal.exists());
        auto* panel = panelOf (window);
        ASSERT_NE (panel, nullptr) << c.label;
    }
    storeSession ({});
}

TEST (SessionRestore, APluginThatCrashesItsHostInItsFirstSecondsIsNotRestoredAndTheWindowStays)
{
    const struct
    {
        const char* label;
        juce::String path;
        juce::MemoryBlock state;
    } cases[] {
        { "crashes while loading", TrTest::fixture ("TestrigCrashOnLoad").getFullPathName(), {} },
        { "crashes while playing", TrTest::fixture ("TestrigFixture").getFullPathName(), stateOf ({ "Mode=Crash" }) },
    };

    for (const auto& c : cases)
    {
        storeSession (c.path, c.state, "http://gareus.org/oss/lv2/dpl#stereo");

        TrTest::OwnedProcess app;
        // Started without --in-process, the application must still be running after probation plus
        // a 2000 ms margin.
        ASSERT_TRUE (app.start (TrTest::testrigExecutable().getFullPathName(), 0));
        juce::Thread::sleep (TrSessionRestore::probationMs + 2000);
        EXPECT_TRUE (app.isRunning()) << c.label;
        // The flag is cleared and slot 0's key removed, while slot 1's URI stays, so only the
        // crashing plugin is dropped from the next start.
        EXPECT_FALSE (flagOnDisk()) << c.label << ": the restore survived";
        TrSettings after;
        EXPECT_FALSE (after.props->containsKey (TrSettings::slotKey (0))) << c.label;
        EXPECT_EQ (after.props->getValue (TrSettings::slotKey (1)), "http://gareus.org/oss/lv2/dpl#stereo") << c.label;
    }
    storeSession ({});
}

TEST (SessionRestore, NoPluginIsRestoredWhenTheFlagCannotBeWritten)
{
    storeSession (TrTest::fixture ("TestrigFixture").getFullPathName());
    // begin is called directly with its own settings and slot manager, without a window.
    TrSettings settings;
    TrSlotManager slots;

    // A disk that takes nothing: without the flag on disk, a plugin that crashes while it is
    // restored would crash every start.
    TrSessionRestore::Outcome outcome;
    // With a write limit of zero bytes, saving the flag fails; begin must then load nothing and
    // report why in its outcome.
    ASSERT_TRUE (TrTest::withFileSizeLimit (0, [&] { outcome = TrSessionRestore::begin (settings, slots, {}); }));
    EXPECT_EQ (outcome.title, "Session not restored");
    // Only the start and the end of the text are fixed; the part inside the parentheses is not
    // checked.
    EXPECT_TRUE (outcome.text.startsWith ("TESTRIG cannot write its settings (")) << outcome.text;
    EXPECT_TRUE (outcome.text.endsWith ("), so it could not notice a plugin that crashes while loading. The last session's plugins were not loaded."))
        << outcome.text;
    EXPECT_FALSE (slots.slot (0).isLoaded());
    EXPECT_EQ (outcome.restored, 0);
    EXPECT_TRUE (TrSettings().props->containsKey (TrSettings::slotKey (0))) << "the session is kept for a start that can write";
}
