/*
 * Drives LISTEN in the real main window: starting playback, switching what is heard by key and
 * stopping it, how MEASURE, a running job and live mode end or refuse it, plugins swapped, crashed
 * or hung while playing, and the panels shown when playback cannot start or the JACK server goes
 * away. NullBench is the common starting point with the same fixture in both slots; ApartNullBench
 * lists HostApart first among its bases so the default is set before NullBench loads its plugins.
 * JackServerName redirects the JACK client through the environment and puts the old value back on
 * destruction.
 */
#include "TrFixtureSlot.h"
#include "TrScreens.h"
#include "TrWindowHarness.h"
#include "hosting/TrRemotePlugin.h"

#include <gtest/gtest.h>

#include <csignal>

// LISTEN in the window, on the JACK server the test scripts run beside these tests.

namespace
{
using TrTest::pumpMessages;
using TrTest::pumpUntil;
using TrTest::Window;

/** Wires in both slots, on the NULL / AB tab. */
struct NullBench : Window
{
    // The same fixture in A and B makes their difference silent, which the null checks below rely
    // on.
    NullBench() : Window (fresh, TrTest::welcomed)
    {
        for (int i = 0; i < 2; ++i)
            card (i).filesDropped ({ TrTest::fixture ("TestrigFixture").getFullPathName() }, 5, 5);
        pumpMessages (100);
        // The tab is chosen the way a user does it, by clicking the centre of its rail entry.
        click (main().getLayout().railEntry (static_cast<int> (TrTab::nullAb)).getCentre());
    }

    // The value shown on the LISTEN chip; the fallback text makes any comparison fail with a
    // readable message when the chip is missing.
    juce::String listen()
    {
        for (const auto& c : main().currentChips())
            if (c.label == "LISTEN")
                return c.value;
        return "no LISTEN chip";
    }

    // The fourth chip of this tab is the LISTEN chip.
    void clickListen() { click (chip (3)); }

    // Calls keyPressed directly and returns whether the component used the key, without a real key
    // event.
    bool key (juce::KeyPress k) { return main().keyPressed (k); }
};

/** The same, each plugin in a host process of its own. */
struct ApartNullBench : TrTest::HostApart, NullBench
{
};

/** Points JUCE's JACK client at a server name for the test's duration. */
struct JackServerName
{
    // The earlier value is kept so the destructor can restore it; getenv gives null when the
    // variable is unset.
    explicit JackServerName (const char* name)
    {
        if (const auto* was = std::getenv ("JACK_DEFAULT_SERVER"))
            previous = was;
        setenv ("JACK_DEFAULT_SERVER", name, 1);
    }
    ~JackServerName()
    {
        // Unset again when there was no earlier value, so later tests see the environment as it
        // was.
        if (previous.has_value())
            setenv ("JACK_DEFAULT_SERVER", previous->c_str(), 1);
        else
            unsetenv ("JACK_DEFAULT_SERVER");
    }
    std::optional<std::string> previous;
};
}

TEST (AuditionWindow, ListenPlaysTheMeasuredComparisonAndTheKeysSwitchIt)
{
    NullBench w;
    w.main().grabKeyboardFocus(); // no window manager hands out focus under Xvfb
    // A false return means the key was not taken, and playback stays off.
    EXPECT_FALSE (w.key (juce::KeyPress (' '))) << "Space never starts playback";
    EXPECT_FALSE (w.main().audition.isPlaying());

    // LISTEN plays a measured comparison, so a null test is run first and must leave exactly one
    // result.
    w.click (w.main().getLayout().measure.getCentre());
    ASSERT_TRUE (pumpUntil (60000, [&] { return ! w.main().engine.isBusy(); }));
    pumpMessages (100);
    ASSERT_EQ (w.main().view.stores.nulls.size(), 1u);
    EXPECT_FALSE (w.main().view.stores.nullsLive);

    w.clickListen();
    ASSERT_TRUE (w.main().audition.isPlaying()) << w.panelText();
    EXPECT_EQ (w.main().audition.deviceTypeName(), "JACK");
    EXPECT_FALSE (w.main().isLive());
    EXPECT_EQ (w.listen(), "A");
    // Above -60 dB means sound is coming out, not silence.
    EXPECT_TRUE (pumpUntil (2000, [&] { return w.main().audition.outputLevelDb.load() > -60.0f; })) << "A plays";
    TrTest::keepForReview (w.snapshot(), "audition-a");

    // Every mode is reached, 'N' both by key code and by typed character, and the run ends on '1'
    // so the later restart can show the last mode chosen is kept.
    const struct
    {
        juce::KeyPress key;
        const char* shown;
    } keys[] {
        { juce::KeyPress ('2'), "B" },
        { juce::KeyPress ('N'), "null" },
        { juce::KeyPress ('0'), "bypass" },
        { juce::KeyPress ('n', {}, 'n'), "null" },
        { juce::KeyPress ('1'), "A" },
    };
    for (const auto& k : keys)
    {
        EXPECT_TRUE (w.key (k.key)) << k.shown;
        EXPECT_EQ (w.listen(), k.shown);
        if (juce::String (k.shown) == "null")
        {
            // Two wires: the difference is silence.
            EXPECT_TRUE (pumpUntil (2000, [&] { return w.main().audition.outputLevelDb.load() < -110.0f; }))
                << w.main().audition.outputLevelDb.load();
            TrTest::keepForReview (w.snapshot(), "audition-null");
        }
    }
    // '3' names no mode, so the key is not taken.
    EXPECT_FALSE (w.key (juce::KeyPress ('3')));

    // Space is taken while playing; it stops playback and the chip reads off.
    EXPECT_TRUE (w.key (juce::KeyPress (' ')));
    EXPECT_FALSE (w.main().audition.isPlaying());
    EXPECT_EQ (w.listen(), "off");
    EXPECT_FALSE (w.key (juce::KeyPress ('2'))) << "the keys act only while playing";

    // LISTEN again plays in the mode last chosen; MEASURE stops it before measuring.
    w.clickListen();
    ASSERT_TRUE (w.main().audition.isPlaying());
    EXPECT_EQ (w.listen(), "A");
    // MEASURE during playback stops it at once, before the job is waited for.
    w.click (w.main().getLayout().measure.getCentre());
    EXPECT_FALSE (w.main().audition.isPlaying());
    ASSERT_TRUE (pumpUntil (60000, [&] { return ! w.main().engine.isBusy(); }));
    pumpMessages (100);

    // LISTEN is refused while a job runs: asked in the same turn of the message loop as the
    // job's start, long before a null test of 8 s of audio can have finished.
    w.main().startMeasurement();
    ASSERT_TRUE (w.main().engine.isBusy());
    w.main().toggleAudition();
    EXPECT_FALSE (w.main().audition.isPlaying());
    ASSERT_TRUE (pumpUntil (60000, [&] { return ! w.main().engine.isBusy(); }));
    pumpMessages (100);

    // Live mode stops playback.
    w.clickListen();
    ASSERT_TRUE (w.main().audition.isPlaying());
    // Switching to live ends playback.
    w.click (w.main().getLayout().live.getCentre());
    EXPECT_TRUE (w.main().isLive());
    EXPECT_FALSE (w.main().audition.isPlaying());
}

TEST (AuditionWindow, APluginSwappedWhilePlayingIsPreparedAndPlays)
{
    NullBench w;
    w.clickListen();
    ASSERT_TRUE (w.main().audition.isPlaying()) << w.panelText();
    // B is chosen first so that the slot being swapped is the one being heard.
    w.main().keyPressed (juce::KeyPress ('2'));

    // The soft clipper replaces the wire in B while playback runs.
    w.card (1).filesDropped ({ TrTest::fixture ("TestrigSoftClip").getFullPathName() }, 5, 5);
    pumpMessages (200);
    EXPECT_TRUE (w.main().audition.isPlaying());
    EXPECT_FALSE (w.main().audition.slotsChanged());
    EXPECT_EQ (w.listen(), "B");
    // The new plugin makes sound, so it was prepared and joined playback.
    EXPECT_TRUE (pumpUntil (2000, [&] { return w.main().audition.outputLevelDb.load() > -60.0f; })) << "the new B plays";

    // With both slots emptied there is nothing left to hear.
    for (int i = 0; i < 2; ++i)
        w.clickButton (i, TrSlotCard::removeButton);
    pumpMessages (100);
    EXPECT_FALSE (w.main().audition.isPlaying());
}

TEST (AuditionWindow, APluginThatEndsWhilePlayingFallsSilentAndTheOtherStillPlays)
{
    // The crash text expected for each fixture mode, after the plugin's name.
    const struct
    {
        const char* mode;
        const char* reason;
    } cases[] {
        { "Crash", "crashed while processing audio (SIGSEGV)" },
        { "Hang", "stopped answering while processing audio" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.mode);
        // Each plugin runs in a host process of its own, so a crash or hang ends only that host,
        // not this test.
        ApartNullBench w;
        w.clickListen();
        ASSERT_TRUE (w.main().audition.isPlaying()) << w.panelText();
        ASSERT_EQ (w.listen(), "A");
        ASSERT_TRUE (pumpUntil (2000, [&] { return w.main().audition.outputLevelDb.load() > -60.0f; })) << "A plays";

        // The remote plugin of A is taken before it ends so its missed blocks can be read
        // afterwards.
        auto& plugin = dynamic_cast<TrRemotePlugin&> (*w.slot (0).instance);
        TrTest::setParameters (w.slot (0), { juce::String ("Mode=") + c.mode });
        // Up to 15 s for the slot to report the ended host.
        ASSERT_TRUE (pumpUntil (15000, [&] { return w.slot (0).hasCrashed(); }));
        EXPECT_EQ (w.slot (0).crashText(), juce::String ("TESTRIG Fixture ") + c.reason);
        if (juce::String (c.mode) == "Hang")
        {
            EXPECT_GT (plugin.missedBlocks(), 0) << "a block past its deadline plays silence and is counted";
        }

        // Playback goes on: A is silent, B still plays.
        EXPECT_TRUE (w.main().audition.isPlaying());
        // Below -110 dB: with A gone, what is heard is silence.
        EXPECT_TRUE (pumpUntil (2000, [&] { return w.main().audition.outputLevelDb.load() < -110.0f; }))
            << w.main().audition.outputLevelDb.load();
        // B is still alive, so switching to it brings sound back.
        EXPECT_TRUE (w.key (juce::KeyPress ('2')));
        EXPECT_TRUE (pumpUntil (2000, [&] { return w.main().audition.outputLevelDb.load() > -60.0f; })) << "B plays";
        TrTest::keepForReview (w.snapshot(), juce::String ("audition-ended-") + c.mode);
    }
}

TEST (AuditionWindow, PlaybackThatCannotStartSaysWhy)
{
    {
        NullBench w;
        // A text file under a .wav name, which the audio reader cannot open.
        const auto garbage = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("TrNotAudio.wav");
        garbage.replaceWithText ("not audio");
        w.main().view.chips.nullSignalFile = garbage.getFullPathName();
        w.clickListen();
        EXPECT_FALSE (w.main().audition.isPlaying());
        EXPECT_EQ (w.panelTitle(), "Could not start playback");
        // The panel names only the file, not its folder.
        EXPECT_EQ (w.panelText(), "could not read TrNotAudio.wav");
        garbage.deleteFile();
    }

    // The expected "no audio output device" holds only where JACK is the sole way out, so this
    // part is skipped on a machine with a sound card.
    if (juce::File ("/dev/snd").exists())
        GTEST_SKIP() << "this machine has a sound card";
    // A server name no server answers to; restored when the test ends.
    const JackServerName nowhere ("testrig-no-such-server");
    NullBench w;
    w.clickListen();
    EXPECT_FALSE (w.main().audition.isPlaying());
    EXPECT_EQ (w.panelTitle(), "Could not start playback");
    EXPECT_EQ (w.panelText(), "no audio output device");
    EXPECT_EQ (w.listen(), "off");
}

TEST (AuditionWindow, ServerStopsDuringPlayback)
{
    // The PID is handed over by the script that started the server.
    const auto* pid = std::getenv ("TESTRIG_JACKD_PID");
    ASSERT_NE (pid, nullptr) << "run beside a JACK server of its own (tests/support/with-jackd.sh)";

    {
        NullBench w;
        w.clickListen();
        ASSERT_TRUE (w.main().audition.isPlaying()) << w.panelText();
        // SIGTERM ends the server under running playback; kill returns 0 when the signal was sent.
        ASSERT_EQ (::kill (static_cast<pid_t> (std::atoi (pid)), SIGTERM), 0);

        // Up to 10 s for the loss of the device to reach the window and stop playback.
        EXPECT_TRUE (pumpUntil (10000, [&] { return ! w.main().audition.isPlaying(); }));
        EXPECT_EQ (w.panelTitle(), "Playback stopped");
        EXPECT_EQ (w.panelText(), "the audio device stopped");
        EXPECT_EQ (w.listen(), "off");
    }

    // The only test of its process: the tooltip timers its clicks started fire before it ends.
    pumpMessages (TrMainComponent::tooltipDelayMs + 200);
}
