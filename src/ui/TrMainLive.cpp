/*
 * Switches the live preview on and off, and decides when it follows a tab change. Going live
 * prepares each loaded slot that has not crashed for the live engine's block size, resets it,
 * passes the tab's settings and starts the 50 ms timer that timerCallback uses to copy results.
 * Going off empties the engine's settings and the held grades.
 */
#include "TrMainComponent.h"

#include "TrMessage.h"

// The main component's live preview: LIVE, automatic live, and what follows the active tab.

void TrMainComponent::setLiveMode (bool on)
{
    if (on && engine.isBusy())
    {
        TrMessage::show (this, "LIVE", "A measurement is running. Switch LIVE on once it has finished.", false);
        return;
    }

    liveMode = on;
    if (! on)
    {
        liveEngine.setSettings ({});
        gradeHold = {};
        // The timer also drives the measurement progress bar, so it keeps running while a job is
        // busy.
        if (! engine.isBusy())
            stopTimer();
        repaint();
        return;
    }

    audition.stop();
    const auto rate = view.chips.sampleRate;
    for (int i = 0; i < TrSlotManager::numSlots; ++i)
    {
        auto& slot = slotManager.slot (i);
        if (! slot.isLoaded() || slot.hasCrashed())
            continue;
        // Preparing again costs an LV2 plugin its instance and editor view: only when needed.
        if (slot.sampleRate != rate || slot.blockSize != TrLiveEngine::blockSize)
            slot.prepare (rate, TrLiveEngine::blockSize);
        // The instance is touched only under the slot's lock. It is switched to realtime
        // processing and reset before the live stream reaches it.
        const juce::ScopedLock sl (slot.lock);
        if (slot.instance != nullptr)
        {
            slot.instance->setNonRealtime (false);
            slot.instance->reset();
        }
    }
    applyLiveParams();
    startTimer (liveTimerMs);
    repaint();
}

void TrMainComponent::applyLiveParams()
{
    if (liveMode)
        liveEngine.setSettings (TrLiveView::settingsFor (view));
}

void TrMainComponent::maybeAutoLive()
{
    if (liveMode || engine.isBusy() || audition.isPlaying() || ! TrLiveView::tabCanGoLive (view.tab) || loadedCount() == 0
        || tabHasResults (view))
        return;
    setLiveMode (true);
}

void TrMainComponent::railClicked (TrTab tab)
{
    selectTab (tab);
    // Once live, every tab switch stays live with the new tab's analysis, and SCOPE turns live on
    // even when it was off.
    if (liveMode || tab == TrTab::scope)
        setLiveMode (true);
    else
        maybeAutoLive();
}
