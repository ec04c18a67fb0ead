/*
 * Runs the main window. It wires the plugin scanner, the slot strip and watch, the idle pump and
 * the chart to the slot manager and the settings, and routes mouse, key and hover input to tabs,
 * chips, buttons and the audition. Slot changes, chip edits and tab switches end in rebuildChart
 * and a repaint, with live mode re-prepared or left as they need. Deferred callbacks (callAsync,
 * callAfterDelay, the async menu and file chooser) capture a SafePointer and return when the
 * component is gone. The destructor stops the audition, measurement, live stream, scanner and idle
 * pump before the parts they use are destroyed.
 */
#include "TrMainComponent.h"

#include "TrAuditionView.h"
#include "TrMessage.h"
#include "TrWindowButtons.h"
#include "base/TrConsole.h"
#include "base/TrCrashLog.h"
#include "hosting/TrSessionRestore.h"
#include "view/TrAnalyzerTabs.h"
#include "view/TrReadoutRows.h"

namespace
{
// Settings key of the onboarding flag. Once it is stored as true, onboardSeen starts out true at
// the next start.
constexpr auto onboardKey = "onboard.seen";

juce::String suffixFor (int kind)
{
    // Suffix for a chip tooltip's title: menus get "click to change", and toggles and every other
    // kind get "click to toggle".
    return kind == TrChips::menu ? " - click to change" : " - click to toggle";
}
}

TrMainComponent::TrMainComponent()
{
    // The scanner is made first because the slot strip takes a reference to it.
    scanner = std::make_unique<TrPluginScanner> (settings);
    // Scanner callbacks are posted to the message thread with callAsync. The SafePointer makes a
    // late callback do nothing once the component is gone.
    const auto repaintLater = [weak = juce::Component::SafePointer<TrMainComponent> (this)] {
        juce::MessageManager::callAsync ([weak] {
            if (weak != nullptr)
                weak->repaint();
        });
    };
    scanner->onProgress = repaintLater;
    scanner->onFinished = repaintLater;

    slotStrip = std::make_unique<TrSlotStrip> (slotManager, settings, *scanner);
    addAndMakeVisible (*slotStrip);
    for (int i = 0; i < slotStrip->numCards(); ++i)
    {
        slotStrip->card (i).isBusy = [this] { return engine.isBusy(); };
        slotStrip->card (i).onReload = [this, i] { reloadSlot (i); };
    }
    slotWatch = std::make_unique<TrSlotWatch> (slotManager, settings, [this] { return engine.isBusy(); });
    // A rebuilt plugin is reloaded when its slot follows rebuilds; otherwise only its card
    // repaints.
    slotWatch->onRebuilt = [this] (int index, bool follow) {
        if (follow)
            reloadSlot (index);
        else
            slotStrip->card (index).repaint();
    };
    for (int i = 0; i < slotStrip->numCards(); ++i)
        slotStrip->card (i).onHover = [this] (juce::Component& card, const juce::String& id, const juce::String& title,
                                              const juce::String& body, juce::Rectangle<float> area) {
            setHover (id, { title, body }, getLocalArea (&card, area));
        };

    addChildComponent (chartView);

    slotManager.onSlotsChanged = [weak = juce::Component::SafePointer<TrMainComponent> (this)] {
        // Loads and unloads happen on the message thread; a plugin may still report from elsewhere.
        if (juce::MessageManager::getInstance()->isThisTheMessageThread())
        {
            if (weak != nullptr)
                weak->slotsChanged();
            return;
        }
        juce::MessageManager::callAsync ([weak] {
            if (weak != nullptr)
                weak->slotsChanged();
        });
    };

    for (int i = 0; i < TrSlotManager::numSlots; ++i)
        slotManager.slot (i).loadPedal = TrPluginScanner::pedalFile (settings);
    // A measurement plays the plugins itself.
    idlePump = std::make_unique<TrIdlePump> (slotManager, [this] {
        // Pumping is allowed only while nothing else drives the plugins: no measurement, no live
        // stream and no audition.
        return ! engine.isBusy() && ! liveEngine.isStreaming() && ! audition.isPlaying();
    });
    idlePump->startThread();

    onboardSeen = settings.props->getBoolValue (onboardKey, false);

    // The first click anywhere closes the welcome, also one that a slot card or the chart handles.
    childClicks.onClick = [this] {
        if (! onboardSeen)
            dismissWelcome();
    };
    // Listening deeply means clicks on any descendant of the strip or the chart also reach
    // childClicks.
    slotStrip->addMouseListener (&childClicks, true);
    chartView.addMouseListener (&childClicks, true);
    setWantsKeyboardFocus (true);
    setSize (defaultWidth, defaultHeight);
    // Builds the first chart model before the first paint.
    rebuildChart();

    // After the window is shown, so that a panel has somewhere to appear.
    juce::MessageManager::callAsync ([weak = juce::Component::SafePointer<TrMainComponent> (this)] {
        if (weak != nullptr)
            weak->restoreSession();
    });
}

TrMainComponent::~TrMainComponent()
{
    // Before anything a running job, the live stream or the audio device uses goes.
    audition.stop();
    stopMeasuring();
    // The live stream gets three seconds to stop before the process is ended.
    TrCrashLog::stopOrEndProcess (liveEngine, 3000);
    // Cleared so that a slot change during the rest of the teardown does not call back into this
    // component.
    slotManager.onSlotsChanged = nullptr;
    stopTimer();
    slotWatch.reset();
    // childClicks is detached from the chart explicitly; the strip's listener goes away with the
    // strip when it is reset.
    chartView.removeMouseListener (&childClicks);
    slotStrip.reset();

    // The framework kills a thread that overruns its wait, which can leave a slot lock held and
    // hang the slots' destruction: a thread that does not stop ends the process instead.
    TrCrashLog::stopOrEndProcess (*scanner, 10000);
    scanner.reset();
    TrCrashLog::stopOrEndProcess (*idlePump, 10000);
    idlePump.reset();
}

void TrMainComponent::restoreSession()
{
    // Restore works from the scanner's snapshot as it stands at this moment.
    const auto outcome = TrSessionRestore::begin (settings, slotManager, scanner->getSnapshot());
    for (const auto& line : outcome.lines)
        TrConsole::print (line + "\n");
    if (outcome.title.isNotEmpty())
        TrMessage::show (this, outcome.title, outcome.text, outcome.error);

    // The flag stays on disk while restored plugins first play: one that crashes while processing
    // is then not restored at the next start either.
    if (outcome.restored == 0)
    {
        // With nothing restored there is nothing to watch, so the flag is cleared at once.
        TrSessionRestore::finish (settings);
        return;
    }
    // Otherwise finish runs after the probation delay, provided the window still exists.
    juce::Timer::callAfterDelay (TrSessionRestore::probationMs, [weak = juce::Component::SafePointer<TrMainComponent> (this)] {
        if (weak != nullptr)
            TrSessionRestore::finish (weak->settings);
    });
}

int TrMainComponent::loadedCount() const
{
    int count = 0;
    for (int i = 0; i < TrSlotManager::numSlots; ++i)
        count += slotManager.slot (i).isLoaded() ? 1 : 0;
    return count;
}

std::array<juce::String, 2> TrMainComponent::loadedNames() const
{
    std::array<juce::String, 2> names;
    for (int i = 0; i < TrSlotManager::numSlots; ++i)
    {
        const auto& slot = slotManager.slot (i);
        // An unloaded slot yields an empty name at its index.
        names[static_cast<size_t> (i)] = slot.isLoaded() ? slot.description.name : juce::String();
    }
    return names;
}

void TrMainComponent::slotsChanged()
{
    for (int i = 0; i < TrSlotManager::numSlots; ++i)
        view.slots[static_cast<size_t> (i)] = { slotManager.slot (i).isLoaded(), slotManager.slot (i).visible };
    dropStaleResults (view.stores, loadedNames());
    if (slotWatch != nullptr)
        slotWatch->slotsChanged();
    // Restarts playback if the slots changed under it, before the chart and live mode are rebuilt.
    followSlotsWhileAuditioning();
    rebuildChart();
    // A plugin loaded while live is prepared for live playback as the others were.
    if (liveMode)
        setLiveMode (true);
    else
        maybeAutoLive();
    if (slotStrip != nullptr)
        slotStrip->repaint();
    repaint();
}

void TrMainComponent::rebuildChart()
{
    // chartMemory is passed by pointer so the rebuild can read and update it; selectTab clears it.
    chartView.setModel (::rebuildChart (view, &chartMemory));
    // The chart component is hidden while the tab has no results.
    chartView.setVisible (tabHasResults (view));
}

void TrMainComponent::selectTab (TrTab tab)
{
    view.tab = tab;
    // A new tab starts with no chart memory and no zoom carried over from the previous one.
    chartMemory = {};
    chartView.resetZoom();
    rebuildChart();
    repaint();
}

void TrMainComponent::resized()
{
    layout = TrMainLayout::forSize (getWidth(), getHeight());
    slotStrip->setBounds (layout.slotStrip);
    chartView.setBounds (layout.chart);
}

std::vector<TrMainComponent::Chip> TrMainComponent::currentChips()
{
    std::vector<Chip> chips;
    // While audio plays, the faces reflect the audition mode; otherwise they are built as silent.
    for (const auto& face : TrChips::facesFor (view, audition.isPlaying() ? audition.mode.load() : TrChips::silent))
    {
        Chip chip { face.label, face.value, {}, face.kind };
        if (face.kind == TrChips::toggle)
            chip.action = [this, label = face.label] {
                // toggle returns true only when it changed a chip. Only then is the chart memory
                // dropped and the change propagated.
                if (TrChipMenus::toggle (label, view))
                {
                    chartMemory = {};
                    // The live preview covers the dynamics transfer curve only.
                    if (liveMode && view.tab == TrTab::dynamics && view.chips.dynamicsView != 0)
                        setLiveMode (false);
                    settingsChanged();
                }
            };
        else if (face.kind == TrChips::menu)
        {
            // A menu chip whose menuFor gives nothing gets no action: clicks on it are skipped and
            // its tooltip gets no suffix.
            if (auto menu = TrChipMenus::menuFor (face.label, view))
                chip.action = [this, m = *menu] { showChipMenu (m); };
        }
        else
        {
            // Every other kind of chip starts or stops the audition.
            chip.action = [this] { toggleAudition(); };
        }
        chips.push_back (std::move (chip));
    }
    return chips;
}

void TrMainComponent::showChipMenu (const TrChipMenus::Menu& menu)
{
    juce::PopupMenu popup;
    popup.setLookAndFeel (&menuLook);
    popup.addSectionHeader (menu.title);
    // Item ids start at 1 because 0 is the result of a dismissed menu, and result - 1 maps back to
    // the index.
    for (size_t i = 0; i < menu.items.size(); ++i)
        popup.addItem (static_cast<int> (i) + 1, menu.items[i].text, true, menu.items[i].ticked);

    popup.showMenuAsync (juce::PopupMenu::Options().withMousePosition(),
                         [weak = juce::Component::SafePointer<TrMainComponent> (this), menu] (int result) {
                             // The menu is captured by copy so its items outlive this call. Zero
                             // and out-of-range results are ignored.
                             if (weak == nullptr || result < 1 || result > static_cast<int> (menu.items.size()))
                                 return;
                             const auto& item = menu.items[static_cast<size_t> (result - 1)];
                             // An item without a choose function opens the test-signal file
                             // chooser instead of editing the chips.
                             if (item.choose == nullptr)
                             {
                                 weak->chooseTestSignal();
                                 return;
                             }
                             item.choose (weak->view.chips);
                             weak->settingsChanged();
                         });
}

void TrMainComponent::chooseTestSignal()
{
    // The chooser is kept in a member because it must outlive this call while it is open.
    signalChooser = std::make_unique<juce::FileChooser> ("Choose a test signal", settings.getLastBrowseDir(),
                                                         "*.wav;*.aif;*.aiff;*.flac;*.mp3");
    signalChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                                [weak = juce::Component::SafePointer<TrMainComponent> (this)] (const juce::FileChooser& fc) {
                                    const auto chosen = fc.getResult();
                                    // A cancelled chooser returns an empty File, which leaves the
                                    // signal unchanged.
                                    if (weak == nullptr || chosen == juce::File())
                                        return;
                                    weak->view.chips.nullSignalFile = chosen.getFullPathName();
                                    weak->settingsChanged();
                                });
}

void TrMainComponent::settingsChanged()
{
    // Live follows: a new rate prepares the plugins again, anything else only re-targets.
    if (liveMode)
        setLiveMode (true);
    rebuildChart();
    repaint();
}

void TrMainComponent::dismissWelcome()
{
    onboardSeen = true;
    // Saved at once rather than waiting for the delayed save.
    settings.props->setValue (onboardKey, true);
    settings.save();
    repaint();
}

void TrMainComponent::mouseUp (const juce::MouseEvent& event)
{
    // Bumping the generation cancels any tooltip still waiting on its delay.
    ++tooltipGeneration;
    hover.key = {};
    hideTooltip();

    const auto p = event.position;
    // While the checkup is shown, any click closes it. If the click hit a target, it first
    // switches to that target's tab.
    if (checkupShown)
    {
        for (const auto& [area, tab] : checkupTargets)
            if (area.contains (p))
            {
                selectTab (tab);
                break;
            }
        showCheckup (false);
        return;
    }

    // Any other click closes the welcome and then still acts on what it hit.
    if (! onboardSeen)
        dismissWelcome();

    if (layout.checkup.toFloat().contains (p))
    {
        startCheckup();
        return;
    }

    for (int i = 0; i < trTabCount; ++i)
        if (layout.railEntry (i).toFloat().contains (p))
        {
            railClicked (static_cast<TrTab> (i));
            return;
        }

    if (layout.measure.toFloat().contains (p))
    {
        startMeasurement();
        return;
    }
    if (layout.hold.toFloat().contains (p))
    {
        toggleHold();
        return;
    }
    if (layout.live.toFloat().contains (p))
    {
        // SCOPE is always live; PERF and CHECKS run offline only.
        if (view.tab != TrTab::scope && TrLiveView::tabCanGoLive (view.tab) && loadedCount() > 0)
            setLiveMode (! liveMode);
        return;
    }
    if (layout.exportButton.toFloat().contains (p))
    {
        if (tabHasResults (view))
            showExportMenu();
        return;
    }

    // Chips are hit-tested last. Chip i occupies layout.chip(i), and a hit chip without an action
    // is skipped.
    auto chips = currentChips();
    for (size_t i = 0; i < chips.size(); ++i)
        if (layout.chip (static_cast<int> (i)).toFloat().contains (p) && chips[i].action != nullptr)
        {
            chips[i].action();
            return;
        }
}

bool TrMainComponent::keyPressed (const juce::KeyPress& key)
{
    // Command+C is consumed even without results, so it never falls through to other handlers.
    if (key.getModifiers().isCommandDown() && (key.getKeyCode() == 'C' || key.getKeyCode() == 'c'))
    {
        if (tabHasResults (view))
            copyReportCard();
        return true;
    }

    // The audition keys act only while something plays: Space never starts playback.
    if (! audition.isPlaying())
        return false;
    if (TrAuditionView::isStopKey (key))
    {
        toggleAudition();
        return true;
    }
    // Mode keys switch the audition in place without restarting it.
    if (const auto mode = TrAuditionView::modeForKey (key))
    {
        audition.mode = *mode;
        repaint();
        return true;
    }
    return false;
}

std::tuple<juce::String, Tooltip, juce::Rectangle<float>> TrMainComponent::hoverAt (juce::Point<float> p)
{
    // Window buttons are tested before everything else. Each one names a rectangle of the layout
    // through a pointer to member.
    for (const auto& b : TrWindowButtons::all())
        if (auto area = (layout.*(b.area)).toFloat(); area.contains (p))
            return { b.name, TrWindowButtons::tooltipFor (b.name), area };

    for (int i = 0; i < trTabCount; ++i)
        if (auto area = layout.railEntry (i).toFloat(); area.contains (p))
            return { "tab" + juce::String (i), railTooltip (static_cast<TrTab> (i)), area };

    for (const auto& [area, label] : readoutAreas)
        if (area.contains (p))
            return { "readout" + label, readoutTooltip (label), area };

    // Keys are prefixed ("tab", "readout", "chip") so that areas of different kinds never share a
    // hover key.
    auto chips = currentChips();
    for (size_t i = 0; i < chips.size(); ++i)
        if (auto area = layout.chip (static_cast<int> (i)).toFloat(); area.contains (p))
        {
            auto tip = TrChips::tooltipFor (chips[i].label, view);
            if (chips[i].action != nullptr)
                tip.title << suffixFor (chips[i].kind);
            return { "chip" + chips[i].label, tip, area };
        }
    // Hitting nothing gives an empty key, which setHover treats the same as leaving the window.
    return {};
}

void TrMainComponent::mouseMove (const juce::MouseEvent& event)
{
    const auto p = event.position;
    auto [key, tip, anchor] = hoverAt (p);

    int tab = -1, chip = -1;
    for (int i = 0; i < trTabCount; ++i)
        if (layout.railEntry (i).toFloat().contains (p))
            tab = i;
    const auto chipCount = static_cast<int> (TrChips::facesFor (view).size());
    for (int i = 0; i < chipCount; ++i)
        if (layout.chip (i).toFloat().contains (p))
            chip = i;
    // Any hover key that is not a tab or a chip, readouts included, counts as the hovered button.
    const auto button = key.startsWith ("tab") || key.startsWith ("chip") ? juce::String() : key;

    // Repaints only when one of the three hover markers changed, not on every move.
    if (tab != hoveredTab || chip != hoveredChip || button != hoveredButton)
    {
        hoveredTab = tab;
        hoveredChip = chip;
        hoveredButton = button;
        repaint();
    }
    setHover (key, tip, anchor);
}

void TrMainComponent::mouseExit (const juce::MouseEvent&)
{
    hoveredTab = hoveredChip = -1;
    hoveredButton = {};
    setHover ({}, {}, {});
    repaint();
}

void TrMainComponent::setHover (const juce::String& key, const Tooltip& tip, juce::Rectangle<float> anchor)
{
    // Moving within the same area keeps the pending or shown tooltip instead of restarting the
    // delay.
    if (key == hover.key)
        return;

    hover.key = key;
    // Trace: hovering A stamps generation 7. Moving to B before the delay stamps 8, so A's
    // callback sees 7 ≠ 8 and does nothing.
    const auto generation = ++tooltipGeneration;
    hideTooltip();
    // An empty tooltip still updates the key and hides the old one, but schedules nothing.
    if (tip.title.isEmpty() && tip.body.isEmpty())
        return;

    hover.tip = tip;
    hover.anchor = anchor;
    juce::Timer::callAfterDelay (tooltipDelayMs, [weak = juce::Component::SafePointer<TrMainComponent> (this), generation] {
        if (weak == nullptr || weak->tooltipGeneration != generation)
            return;
        weak->hover.visible = true;
        weak->repaint();
    });
}

void TrMainComponent::hideTooltip()
{
    // Repaints only when a tooltip was actually showing.
    if (! hover.visible)
        return;
    hover.visible = false;
    repaint();
}
