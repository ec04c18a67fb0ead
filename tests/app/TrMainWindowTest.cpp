#include "TrChildProcess.h"
#include "TrFixtureSlot.h"
#include "TrMessagePump.h"
#include "TrMouse.h"
#include "TrTestPaths.h"
#include "app/TrMainWindow.h"
#include "settings/TrSettings.h"
#include "ui/TrMainComponent.h"

#include <gtest/gtest.h>

TEST (MainWindow, IsTitledDarkResizableWithinItsLimitsAndHasAllThreeButtons)
{
    TrMainWindow window ("TESTRIG");

    EXPECT_EQ (window.getName(), "TESTRIG");
    EXPECT_EQ (window.getBackgroundColour(), juce::Colour (0xff0c0b0e));
    EXPECT_TRUE (window.isVisible());
    EXPECT_TRUE (window.isResizable());
    EXPECT_TRUE (window.isUsingNativeTitleBar());
    EXPECT_NE (window.getContentComponent(), nullptr);

    const auto* limits = window.getConstrainer();
    ASSERT_NE (limits, nullptr);
    EXPECT_EQ (limits->getMinimumWidth(), 1100);
    EXPECT_EQ (limits->getMinimumHeight(), 700);
    EXPECT_EQ (limits->getMaximumWidth(), 10000);
    EXPECT_EQ (limits->getMaximumHeight(), 10000);

    const auto flags = window.getDesktopWindowStyleFlags();
    EXPECT_NE (flags & juce::ComponentPeer::windowHasMinimiseButton, 0);
    EXPECT_NE (flags & juce::ComponentPeer::windowHasMaximiseButton, 0);
    EXPECT_NE (flags & juce::ComponentPeer::windowHasCloseButton, 0);
}

namespace
{
using TrTest::pumpMessages;

juce::String topLevelWindowNamed (const juce::String& name)
{
    const auto tree = TrTest::runChild (juce::File ("/usr/bin/xwininfo"), { "-root", "-tree" }, 10.0).output;
    for (const auto& line : juce::StringArray::fromLines (tree))
        if (line.contains ("\"" + name + "\": ("))
            return line.trim().upToFirstOccurrenceOf (" ", false, false);

    return {};
}

template <typename Fn>
bool eventually (Fn&& condition)
{
    for (int i = 0; i < 100; ++i)
    {
        if (condition())
            return true;
        juce::Thread::sleep (100);
    }
    return false;
}
}

TEST (MainWindow, TheApplicationOpensItsWindowWithItsSizeLimitsAndHandsASecondLaunchOver)
{
    TrTest::OwnedProcess app;
    ASSERT_TRUE (app.start (TrTest::testrigExecutable().getFullPathName(), 0));

    juce::String id;
    ASSERT_TRUE (eventually ([&] { return (id = topLevelWindowNamed ("TESTRIG")).isNotEmpty(); }));

    // The window manager learns the limits from the window's size hints. The id is looked up
    // again each time: the framework may replace the first native window while it starts.
    EXPECT_TRUE (eventually ([&] {
        id = topLevelWindowNamed ("TESTRIG");
        const auto hints = TrTest::runChild (juce::File ("/usr/bin/xprop"), { "-id", id, "WM_NORMAL_HINTS" }, 10.0).output;
        return hints.contains ("minimum size: 1100 by 700") && hints.contains ("maximum size: 10000 by 10000");
    }));

    const auto second = TrTest::runTestrig ({}, 30.0);
    EXPECT_FALSE (second.timedOut);
    EXPECT_EQ (second.exitStatus, 0);
    EXPECT_TRUE (app.isRunning()) << "the first window stays";
    const auto holder = second.output.fromFirstOccurrenceOf ("TESTRIG is already running (pid ", false, false).upToFirstOccurrenceOf (")", false, false);
    EXPECT_GT (holder.getIntValue(), 1) << second.output;
    EXPECT_EQ (juce::File ("/proc/" + holder + "/exe").getLinkedTarget(), TrTest::testrigExecutable()) << second.output;

    // Another home (another user's, or the same user's under another HOME) has a window of its own.
    const auto otherHome = juce::File::createTempFile ("home");
    ASSERT_TRUE (otherHome.createDirectory());
    TrTest::OwnedProcess other;
    ASSERT_TRUE (other.start (juce::StringArray { "/usr/bin/env", "HOME=" + otherHome.getFullPathName(), TrTest::testrigExecutable().getFullPathName() }, 0));
    EXPECT_TRUE (eventually ([&] {
        const auto tree = TrTest::runChild (juce::File ("/usr/bin/xwininfo"), { "-root", "-tree" }, 10.0).output;
        return tree.indexOf ("\"TESTRIG\": (") != tree.lastIndexOf ("\"TESTRIG\": (");
    })) << "two windows";
    EXPECT_TRUE (other.isRunning());
    other.kill();
    app.kill();
    otherHome.deleteRecursively();
}

TEST (MainWindow, ALinkAtTheLockIsNeverFollowed)
{
    const auto lock = TrSettings::options().getDefaultFile().getSiblingFile ("TESTRIG.lock");
    ASSERT_TRUE (lock.getParentDirectory().createDirectory());
    const auto victim = juce::File::createTempFile ("victim");
    lock.deleteFile();
    ASSERT_TRUE (victim.createSymbolicLink (lock, true));

    TrTest::OwnedProcess app;
    ASSERT_TRUE (app.start (TrTest::testrigExecutable().getFullPathName(), juce::ChildProcess::wantStdOut));
    EXPECT_TRUE (eventually ([&] { return topLevelWindowNamed ("TESTRIG").isNotEmpty(); }));
    // The lock is taken before the window is made; a window seen at once may still be the last
    // test's, going.
    juce::Thread::sleep (1000);
    EXPECT_TRUE (app.isRunning()) << "the window starts all the same";
    app.kill();
    EXPECT_TRUE (app.readAllProcessOutput().contains ("warning: cannot open " + lock.getFullPathName() + ": ")) << "and the user is told";
    EXPECT_FALSE (victim.exists()) << "nothing made where the link points";
    lock.deleteFile();
}

TEST (MainWindow, TheApplicationDrawsWithItsOwnFacesAndOpensWhereTheSettingsSay)
{
    const auto file = TrSettings::options().getDefaultFile();
    {
        TrSettings settings;
        settings.props->setValue ("window.state", "137 91 1234 777");
    }

    TrTest::OwnedProcess app;
    ASSERT_TRUE (app.start (TrTest::testrigExecutable().getFullPathName(), juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr));

    juce::String id;
    ASSERT_TRUE (eventually ([&] { return (id = topLevelWindowNamed ("TESTRIG")).isNotEmpty(); }));
    juce::String geometry;
    EXPECT_TRUE (eventually ([&] {
        id = topLevelWindowNamed ("TESTRIG");
        geometry = TrTest::runChild (juce::File ("/usr/bin/xwininfo"), { "-id", id }, 10.0).output;
        return geometry.contains ("Width: 1234") && geometry.contains ("Height: 777");
    })) << geometry;
    EXPECT_TRUE (geometry.contains ("Absolute upper-left X:  137")) << geometry;
    EXPECT_TRUE (geometry.contains ("Absolute upper-left Y:  91")) << geometry;

    app.kill();
    EXPECT_TRUE (app.readAllProcessOutput().contains ("UxFonts: Google Sans Flex fonts loaded successfully\n"));
    file.deleteFile();
}

TEST (MainWindow, TheSizeLimitsSurviveEveryMoveAndResize)
{
    // JUCE rewrites a window's size hints with only its position and size whenever it moves the
    // window, and on the first paint: the limits must be published again after each.
    TrMainWindow window ("TESTRIG");
    const auto id = "0x" + juce::String::toHexString (static_cast<juce::int64> (reinterpret_cast<juce::pointer_sized_uint> (window.getWindowHandle())));
    const auto hints = [&] {
        pumpMessages (200);
        return TrTest::runChild (juce::File ("/usr/bin/xprop"), { "-id", id, "WM_NORMAL_HINTS" }, 10.0).output;
    };
    const auto hasLimits = [] (const juce::String& text) {
        return text.contains ("minimum size: 1100 by 700") && text.contains ("maximum size: 10000 by 10000");
    };

    EXPECT_TRUE (hasLimits (hints())) << "after the first paint";

    window.setBounds (50, 60, 1300, 900);
    const auto moved = hints();
    EXPECT_TRUE (hasLimits (moved)) << moved;

    window.setTopLeftPosition (80, 90);
    EXPECT_TRUE (hasLimits (hints())) << "after a move";
}

TEST (MainWindow, TheCornerResizerStopsAtTheMinimumSize)
{
    TrMainWindow window ("TESTRIG");
    juce::ResizableCornerComponent* corner = nullptr;
    for (auto* child : window.getChildren())
        if (auto* c = dynamic_cast<juce::ResizableCornerComponent*> (child))
            corner = c;

    ASSERT_NE (corner, nullptr);

    const auto event = [&] (juce::Point<float> position) { return TrTest::mouseAt (*corner, position); };

    juce::MouseListener& listener = *corner; // the handlers are protected in the corner's own interface
    listener.mouseDown (event ({}));
    listener.mouseDrag (event ({ -2000.0f, -2000.0f }));
    listener.mouseUp (event ({ -2000.0f, -2000.0f }));

    EXPECT_EQ (window.getWidth(), 1100);
    EXPECT_EQ (window.getHeight(), 700);
}

TEST (MainWindow, OpensWhereItWasClosedAndWritesThatAtOnce)
{
    const auto file = TrSettings::options().getDefaultFile();
    file.deleteFile();

    juce::Rectangle<int> placed;
    {
        TrMainWindow window ("TESTRIG");
        const auto centre = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea.getCentre();
        EXPECT_EQ (window.getBounds().getCentre(), centre) << "no stored state: centred";

        window.setBounds (137, 91, 1234, 777);
        placed = window.getBounds();
        window.storeState();

        // On disk before anything is torn down.
        const auto xml = juce::XmlDocument::parse (file);
        ASSERT_NE (xml, nullptr);
        EXPECT_TRUE (xml->toString().contains ("window.state"));
    }

    TrMainWindow reopened ("TESTRIG");
    EXPECT_EQ (reopened.getBounds(), placed);
    file.deleteFile();
}

TEST (MainWindow, APluginThatCrashesInItsCleanUpLeavesWindowAndPluginStatesOnDisk)
{
    const auto file = TrSettings::options().getDefaultFile();
    file.deleteFile();
    const juce::Rectangle<int> placed (120, 80, 1250, 790);

    // The child stores the session on close, then dies unloading slot A's plugin.
    EXPECT_DEATH (
        {
            TrMainWindow window ("TESTRIG");
            window.setBounds (placed);
            auto& slots = dynamic_cast<TrMainComponent&> (*window.getContentComponent()).slotManager;
            if (TrTest::loadFixture (slots.slot (0), { "Gain=-7.5" }, "TestrigCrashOnUnload").isEmpty()
                && TrTest::loadFixture (slots.slot (1), { "Gain=4.25" }).isEmpty())
                window.closeButtonPressed();
        },
        "");

    TrSettings settings;
    TrMainWindow reopened ("TESTRIG");
    EXPECT_EQ (reopened.getBounds(), placed);

    const struct
    {
        int slot;
        float gainDb;
    } cases[] { { 0, -7.5f }, { 1, 4.25f } };
    for (const auto& c : cases)
    {
        const auto state = settings.getSlotPluginState (c.slot);
        ASSERT_GT (state.getSize(), 0u) << "slot " << c.slot;

        // The state brings the plugin back as it was.
        TrSlotManager manager;
        auto& slot = manager.slot (0);
        ASSERT_EQ (TrTest::loadFixture (slot), "");
        slot.instance->setStateInformation (state.getData(), static_cast<int> (state.getSize()));
        for (auto* p : slot.instance->getParameters())
        {
            if (p->getName (64) == "Gain")
            {
                EXPECT_NEAR (p->getCurrentValueAsText().getFloatValue(), c.gainDb, 0.01f) << "slot " << c.slot;
            }

            // Slot A's plugin came back with its fault; this copy must not take the test with it.
            if (p->getName (64) == "Crash on unload")
            {
                EXPECT_EQ (p->getValue() > 0.5f, c.slot == 0);
                p->setValueNotifyingHost (0.0f);
            }
        }
    }
    file.deleteFile();
}

namespace
{
/** Runs xdotool with these arguments; its output. */
juce::String xdotool (const juce::StringArray& args)
{
    return TrTest::runChild (juce::File ("/usr/bin/xdotool"), args, 10.0).output;
}

void clickAt (juce::Point<int> screen)
{
    xdotool ({ "mousemove", "--sync", juce::String (screen.x), juce::String (screen.y), "click", "1" });
}
}

// The real program driven through the X server: the keyboard reaches its popup menus, and a
// choice made with it opens what the menu promises.
TEST (MainWindow, ItsMenusOpenWhereClickedAndFollowTheKeyboard)
{
    const auto file = TrSettings::options().getDefaultFile();
    file.deleteFile();
    {
        TrSettings settings;
        settings.props->setValue ("onboard.seen", true);
    }

    TrTest::OwnedProcess app;
    ASSERT_TRUE (app.start (TrTest::testrigExecutable().getFullPathName(), 0));
    // Looked up until it has its full size: the framework may replace the first native window.
    juce::Point<int> origin;
    ASSERT_TRUE (eventually ([&] {
        const auto id = topLevelWindowNamed ("TESTRIG");
        if (id.isEmpty())
            return false;
        juce::StringPairArray geometry;
        for (const auto& line : juce::StringArray::fromLines (xdotool ({ "getwindowgeometry", "--shell", id })))
            geometry.set (line.upToFirstOccurrenceOf ("=", false, false), line.fromFirstOccurrenceOf ("=", false, false));
        origin = { geometry["X"].getIntValue(), geometry["Y"].getIntValue() };
        return geometry["WIDTH"] == "1440" && geometry["HEIGHT"] == "900";
    }));
    juce::Thread::sleep (1000); // the restore and the first paint

    // The RATE chip at (12, bar + 10, 96, 36) of a 1440 x 900 window: its menu opens at the mouse.
    const auto layout = TrMainLayout::forSize (1440, 900);
    clickAt (origin + layout.chip (0).getCentre());
    ASSERT_TRUE (eventually ([&] { return topLevelWindowNamed ("menu").isNotEmpty(); })) << "the chip's menu opened";
    TrTest::runChild (juce::File ("/usr/bin/ffmpeg"),
                      { "-loglevel", "error", "-y", "-f", "x11grab", "-video_size", "1600x1000", "-i", juce::SystemStats::getEnvironmentVariable ("DISPLAY", ":0"),
                        "-frames:v", "1", juce::File (TESTRIG_BUILD_DIR).getChildFile ("screens/window-chip-menu.png").getFullPathName() },
                      30.0);
    xdotool ({ "key", "Escape" });
    EXPECT_TRUE (eventually ([&] { return topLevelWindowNamed ("menu").isEmpty(); })) << "Escape closed it";

    // Slot A's menu, then Down and Return: its first item, the plugin file dialog. Under a loaded
    // machine the click right after a menu closed has been seen to go unanswered once, so the
    // click is given three chances.
    bool opened = false;
    for (int attempt = 0; attempt < 3 && ! opened; ++attempt)
    {
        clickAt (origin + layout.slotStrip.getPosition() + juce::Point<int> (40, 20));
        opened = eventually ([&] { return topLevelWindowNamed ("menu").isNotEmpty(); });
    }
    ASSERT_TRUE (opened) << "the slot's menu opened";
    xdotool ({ "key", "Down", "Return" });
    EXPECT_TRUE (eventually ([&] { return topLevelWindowNamed ("Load a plugin into slot A").isNotEmpty(); }));
    xdotool ({ "key", "Escape" });
    EXPECT_TRUE (eventually ([&] { return topLevelWindowNamed ("Load a plugin into slot A").isEmpty(); })) << "Escape cancelled it";
    EXPECT_TRUE (app.isRunning());

    app.kill();
    file.deleteFile();
}
