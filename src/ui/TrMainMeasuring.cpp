/*
 * Runs measurement and checkup jobs on the measurement engine and publishes what they find. Both
 * start paths turn a press during a running job into a cancel request; otherwise they leave live
 * mode, clear pending and give a TrMeasurementRuns job to runJob. runJob prepares the slots and
 * starts the engine and the 33 ms timer. On completion, slots that crashed during the run are
 * marked as failed in pending before it is published into view.stores and the chart is rebuilt.
 * The timer serves a busy job first, then a playing audition, then live results.
 */
#include "TrMainComponent.h"

#include "TrMessage.h"
#include "base/TrCrashLog.h"
#include "engines/TrMeasurementRuns.h"
#include "results/TrBlockSize.h"
#include "view/TrHold.h"
#include "view/TrReadoutRows.h"

// The main component's measurement runs: MEASURE, CHECKUP, CANCEL and HOLD.

void TrMainComponent::timerCallback()
{
    // Runs while a job does: only the progress bar in the MEASURE button moves (the job's start
    // drew the rest), and drawing more would take a core from the measurement 30 times a second.
    if (engine.isBusy())
    {
        repaint (layout.measure);
        return;
    }
    if (audition.isPlaying())
    {
        pollAudition();
        return;
    }
    // With no job, no playback and no live mode, the timer has nothing left to do. It stops
    // itself, and one full repaint draws the idle state.
    if (! liveMode)
    {
        stopTimer();
        repaint();
        return;
    }
    TrLiveView::printCurveStarts (liveEngine, curveStartsPrinted);
    // copyResults says whether new results arrived. Only then does the grade hold advance and the
    // chart get rebuilt, so a quiet live engine causes no redraw.
    if (TrLiveView::copyResults (liveEngine, view))
    {
        gradeHold.advance (buildVerdictRows (view));
        rebuildChart();
        repaint (layout.content);
    }
}

void TrMainComponent::stopMeasuring()
{
    TrCrashLog::stopOrEndProcess (engine, 5000);
}

void TrMainComponent::runJob (std::function<void()> job, std::function<void()> onDone)
{
    audition.stop();
    // Records which slots were already down before the run, so the completion fails only the slots
    // that crashed during it.
    std::array<bool, TrSlotManager::numSlots> crashedBefore {};
    for (int i = 0; i < TrSlotManager::numSlots; ++i)
    {
        auto& slot = slotManager.slot (i);
        crashedBefore[static_cast<size_t> (i)] = slot.hasCrashed();
        if (! slot.isLoaded())
            continue;
        // What a RELOAD after a crash during the run brings back.
        slot.keepState();
        // Prepared at the working rate and TrBlock::size. The live path prepares at
        // TrLiveEngine::blockSize instead, so switching between the two prepares the slots again.
        slot.prepare (view.chips.sampleRate, TrBlock::size);
    }

    // If the component has gone by the time the job ends, nothing is published. failCrashed writes
    // into pending before onDone publishes it, so a crash shows up in the published results.
    auto done = [weak = juce::Component::SafePointer<TrMainComponent> (this), crashedBefore, onDone = std::move (onDone)] {
        if (weak == nullptr)
            return;
        for (int i = 0; i < TrSlotManager::numSlots; ++i)
            if (const auto& slot = weak->slotManager.slot (i); slot.hasCrashed() && ! crashedBefore[static_cast<size_t> (i)])
                TrMeasurementRuns::failCrashed (weak->pending, slot);
        onDone();
    };
    if (engine.start (std::move (job), std::move (done)))
        startTimer (33);
    repaint();
}

void TrMainComponent::startMeasurement()
{
    if (engine.isBusy())
    {
        // A press while a job runs is the CANCEL button: it only asks the thread to exit.
        engine.signalThreadShouldExit();
        return;
    }

    const auto loaded = loadedCount();
    // SCOPE has no offline measurement, so it returns silently, as does having no plugin loaded.
    if (loaded == 0 || view.tab == TrTab::scope)
        return;
    if (view.tab == TrTab::nullAb && loaded < 2)
    {
        TrMessage::show (this, "NULL / AB", "Load plugins into BOTH slots to compare them.", false);
        return;
    }
    if (liveMode)
        setLiveMode (false);
    // The PERF warning does not stop the run: the measurement still starts after the message.
    if (view.tab == TrTab::perf && scanner->isThreadRunning())
        TrMessage::show (this, "PERF",
                         "A plugin scan is running and competes for the processor: the cost read now comes out high. Measure again once the scan has finished.",
                         false);

    // pending is emptied before the job is built, because the job appends to it. The tab and
    // harmonics mode are captured now, so publish files the results under the settings the run
    // used, even if the tab changes in the meantime.
    pending = {};
    const auto tab = view.tab;
    const auto mode = view.chips.harmonicsMode;
    auto job = TrMeasurementRuns::jobFor (view, slotManager, pending, &engine.progress, [this] { return engine.threadShouldExit(); });
    runJob (std::move (job), [weak = juce::Component::SafePointer<TrMainComponent> (this), tab, mode] {
        if (weak == nullptr)
            return;
        TrMeasurementRuns::publish (tab, mode, weak->pending, weak->view.stores);
        weak->rebuildChart();
        weak->repaint();
    });
}

void TrMainComponent::startCheckup()
{
    if (engine.isBusy())
    {
        engine.signalThreadShouldExit();
        return;
    }
    if (loadedCount() == 0)
        return;

    if (liveMode)
        setLiveMode (false);
    // The old overlay is hidden while the checkup runs, and the completion shows it again with the
    // new results.
    showCheckup (false);
    pending = {};
    auto job = TrMeasurementRuns::checkupJob (view, slotManager, pending, &engine.progress, [this] { return engine.threadShouldExit(); });
    runJob (std::move (job), [weak = juce::Component::SafePointer<TrMainComponent> (this)] {
        if (weak == nullptr)
            return;
        TrMeasurementRuns::publishCheckup (weak->pending, weak->view.stores);
        weak->showCheckup (true);
        weak->rebuildChart();
        weak->repaint();
    });
}

void TrMainComponent::showCheckup (bool shown)
{
    // The overlay takes every click, also those over the chart and the slot cards.
    checkupShown = shown;
    for (auto* child : { static_cast<juce::Component*> (slotStrip.get()), static_cast<juce::Component*> (&chartView) })
        child->setInterceptsMouseClicks (! shown, ! shown);
    repaint();
}

void TrMainComponent::reloadSlot (int index)
{
    auto& slot = slotManager.slot (index);
    if (engine.isBusy() || ! slot.isLoaded())
        return;

    // Only a rebuilt plugin that has not crashed counts as a new build. A crashed plugin is
    // reloaded without holding its results.
    const auto newBuild = slot.isRebuilt() && ! slot.hasCrashed();
    // Decided before the reload: the unload in between drops the plugin's results.
    const auto measureAgain = newBuild && ! liveMode && tabHasResults (view);
    slot.keepState();
    if (newBuild)
        TrHold::holdPreviousBuild (view, chartView.getModel(), index, slot.description.name);

    juce::String error;
    const auto reloaded = slot.reload (error);
    // Any unload problem is reported on the card even when the reload then fails.
    slotStrip->card (index).reportUnloadProblem();
    if (! reloaded)
    {
        TrMessage::show (this, "Could not reload plugin", error, true);
        return;
    }
    if (measureAgain)
        startMeasurement();
    rebuildChart();
    repaint();
}

void TrMainComponent::toggleHold()
{
    TrHold::toggle (view, chartView.getModel());
    rebuildChart();
    repaint();
}
