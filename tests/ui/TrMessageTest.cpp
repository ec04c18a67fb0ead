/*
 * Exercises the message panel as a live component. TrMessage::show attaches the panel to the
 * top-level ancestor of the component it is given, covering that whole area on top, and the tests
 * find it again by scanning the top's children. Each case builds a fresh Host, so one panel's
 * dismissal never carries into the next. Dismissal is checked after the message loop has been
 * pumped, by the panel no longer being a child. The last test shows the panel in the real main
 * window, compares screenshots to check the accent bar and the dim, and dismisses it with Return
 * sent through the window's peer.
 */
#include "TrMessagePump.h"
#include "TrMouse.h"
#include "TrScreens.h"
#include "TrTestPaths.h"
#include "app/TrMainWindow.h"
#include "look/UxFonts.h"
#include "look/UxLookAndFeel.h"
#include "look/UxPanelTheme.h"
#include "ui/TrMessage.h"

#include <gtest/gtest.h>

namespace
{
// Looks only at the direct children of top and returns the first TrMessage it finds, or nullptr
// once the panel has gone.
TrMessage* panelOf (juce::Component& top)
{
    for (auto* child : top.getChildren())
        if (auto* panel = dynamic_cast<TrMessage*> (child))
            return panel;
    return nullptr;
}

// A 1440 x 900 top with a small inner child placed away from the origin; the panel is shown on the
// inner child, so the checks reveal where it really lands.
struct Host
{
    Host()
    {
        top.setBounds (0, 0, 1440, 900);
        top.addAndMakeVisible (inner);
        inner.setBounds (100, 100, 200, 100);
        // The true flag picks the alert accent (mute); false picks the notice accent (gold), as
        // the first test shows.
        TrMessage::show (&inner, "Plugin not loaded", "The file is not a plugin.", true);
    }

    juce::Component top, inner;
};
}

TEST (MessagePanel, CoversTheWholeWindowOnTopWithTheAccentOfItsKind)
{
    Host host;
    auto* panel = panelOf (host.top);
    ASSERT_NE (panel, nullptr) << "added to the top-level ancestor, not to the component given";
    EXPECT_EQ (panel->getBounds(), host.top.getLocalBounds());
    EXPECT_TRUE (panel->isAlwaysOnTop());
    EXPECT_TRUE (panel->isVisible());
    EXPECT_EQ (panel->getAccent(), UxPanelTheme::Colours::mute);
    // A 1440 px panel gives the card its 460 px maximum width.
    EXPECT_EQ (panel->getLayout().card.getWidth(), 460.0f);

    TrMessage::show (&host.inner, "Saved", "Report card written.", false);
    // The second panel is looked up as the last child, i.e. the most recently added one.
    auto* notice = dynamic_cast<TrMessage*> (host.top.getChildren().getLast());
    ASSERT_NE (notice, nullptr);
    EXPECT_EQ (notice->getAccent(), UxPanelTheme::Colours::gold);
}

TEST (MessagePanel, ReturnOrEscapeAloneDismissItOtherKeysAreSwallowed)
{
    const struct
    {
        const char* label;
        juce::KeyPress key;
        bool dismisses;
    } cases[] {
        { "Return", juce::KeyPress (juce::KeyPress::returnKey), true },
        { "Escape", juce::KeyPress (juce::KeyPress::escapeKey), true },
        { "Ctrl+Return", juce::KeyPress (juce::KeyPress::returnKey, juce::ModifierKeys::ctrlModifier, 0), false },
        { "Shift+Escape", juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0), false },
        { "a letter", juce::KeyPress ('x'), false },
        { "space", juce::KeyPress (juce::KeyPress::spaceKey), false },
    };

    for (const auto& c : cases)
    {
        Host host;
        auto* panel = panelOf (host.top);
        ASSERT_NE (panel, nullptr);
        // Every key returns true, so no key reaches the components below; only unmodified Return
        // and Escape also close the panel.
        EXPECT_TRUE (panel->keyPressed (c.key)) << c.label << " is consumed";
        // The check follows a pump of the message loop, so a removal done from a posted message is
        // counted too.
        TrTest::pumpMessages (50);
        EXPECT_EQ (panelOf (host.top) == nullptr, c.dismisses) << c.label;
    }
}

TEST (MessagePanel, APressOnTheButtonOrOutsideTheCardDismissesOneInsideTheCardDoesNot)
{
    // Recomputed with the panel's 400 px text column, so these points fall on the same rectangles
    // the panel uses for the same text.
    auto layout = TrMessage::layoutFor (1440, 900, TrMessage::textHeightFor ("The file is not a plugin.", 400));
    const struct
    {
        const char* label;
        juce::Point<float> where;
        bool dismisses;
    } cases[] {
        { "on the button", layout.button.getCentre(), true },
        { "on the text", layout.text.getCentre(), false },
        { "on the card's corner", layout.card.getTopLeft() + juce::Point<float> (20, 20), false },
        { "outside the card", { 50, 50 }, true },
    };

    for (const auto& c : cases)
    {
        Host host;
        auto* panel = panelOf (host.top);
        ASSERT_NE (panel, nullptr);
        // mouseDown is called directly at each point in panel coordinates; the corner point is 20
        // px in from the card's top-left, inside the card but clear of the title (30 px in), the
        // text and the button.
        panel->mouseDown (TrTest::mouseAt (*panel, c.where));
        TrTest::pumpMessages (50);
        EXPECT_EQ (panelOf (host.top) == nullptr, c.dismisses) << c.label;
    }
}

TEST (MessagePanel, ShownInTheRealWindowAndDismissedWithReturnThroughTheWindow)
{
    UxFonts::initialize();
    UxLookAndFeel look;
    // The panel is drawn with the app's fonts and look. The default is set back to nullptr at the
    // end, after the window's scope has closed and before look is destroyed.
    juce::LookAndFeel::setDefaultLookAndFeel (&look);
    {
        TrMainWindow window ("TESTRIG");
        window.setBounds (40, 40, 1280, 800);
        auto* content = window.getContentComponent();
        TrTest::pumpMessages (200);
        // This snapshot, taken before the panel appears, is the reference for the dim check below.
        const auto before = window.createComponentSnapshot (window.getLocalBounds());
        TrMessage::show (content, "Plugin not loaded",
                         "TESTRIG could not load /usr/lib/vst3/Missing.vst3: the file does not exist. Choose another plugin "
                         "from the menu or drag a .vst3 or .lv2 onto a slot above.",
                         true);
        TrTest::pumpMessages (300);

        auto* panel = panelOf (window);
        ASSERT_NE (panel, nullptr) << "on the window, the content's top-level ancestor";
        EXPECT_EQ (panel->getBounds(), window.getLocalBounds());
        panel->grabKeyboardFocus(); // no window manager hands out focus under Xvfb
        TrTest::pumpMessages (100);

        const auto shot = window.createComponentSnapshot (window.getLocalBounds());
        ASSERT_TRUE (TrTest::keepForReview (shot, "message-panel"));

        // The accent bar along the card's top edge, 16 px in from its corners, in the alert colour.
        const auto card = panel->getLayout().card;
        // Sampled at the card's horizontal centre, 1 px below its top edge, which lies inside the
        // bar.
        const auto bar = shot.getPixelAt (juce::roundToInt (card.getCentreX()), juce::roundToInt (card.getY() + 1.0f));
        EXPECT_EQ (bar, UxPanelTheme::Colours::mute);

        // The dim: black at alpha 0x8c over the backdrop keeps (255 - 0x8c) / 255 of each channel.
        for (const auto& p : { juce::Point<int> (5, 5), juce::Point<int> (640, 60), juce::Point<int> (1270, 790) })
        {
            // The points are in content coordinates while the snapshots cover the whole window,
            // hence the content->getY() shift. As an example, 0x8c is 140, so each channel keeps
            // 115/255 of its value: a channel of 200 should read about 90.2, within 1.5.
            const auto was = before.getPixelAt (p.x, content->getY() + p.y);
            const auto now = shot.getPixelAt (p.x, content->getY() + p.y);
            EXPECT_NEAR (now.getRed(), was.getRed() * (255 - 0x8c) / 255.0, 1.5) << p.toString();
            EXPECT_NEAR (now.getGreen(), was.getGreen() * (255 - 0x8c) / 255.0, 1.5) << p.toString();
            EXPECT_NEAR (now.getBlue(), was.getBlue() * (255 - 0x8c) / 255.0, 1.5) << p.toString();
        }

        ASSERT_TRUE (window.getPeer() != nullptr);
        // The key enters through the peer like a real key press and reaches the panel because of
        // the focus grabbed above.
        window.getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));
        TrTest::pumpMessages (100);
        EXPECT_EQ (panelOf (window), nullptr);
    }
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}
