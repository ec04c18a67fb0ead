/*
 * Runs a one-second timer that, while no measurement is running, keeps the state of a plugin that
 * changed its own parameters and reports each new rebuild once. slotsChanged, called separately,
 * clears the stored path of a plugin that crashed within the restore probation after it loaded.
 */
#include "TrSlotWatch.h"

#include "hosting/TrSessionRestore.h"

TrSlotWatch::TrSlotWatch (TrSlotManager& s, TrSettings& st, std::function<bool()> isBusy)
    : slots (s), settings (st), busy (std::move (isBusy))
{
    startTimer (intervalMs);
}

void TrSlotWatch::slotsChanged()
{
    for (int i = 0; i < TrSlotManager::numSlots; ++i)
    {
        auto& slot = slots.slot (i);
        auto& judged = judgedCrash[static_cast<size_t> (i)];
        // judgedCrash remembers the generation last judged, so repeated calls judge each crashed
        // load only once.
        if (! slot.hasCrashed() || judged == slot.generation)
            continue;
        judged = slot.generation;
        if (juce::Time::getMillisecondCounterHiRes() - slot.loadedAtMs < TrSessionRestore::probationMs)
            settings.clearSlotPluginPath (i);
    }
}

void TrSlotWatch::timerCallback()
{
    if (busy())
        return;

    for (int i = 0; i < TrSlotManager::numSlots; ++i)
    {
        auto& slot = slots.slot (i);
        // Empty and crashed slots are not touched.
        if (! slot.isLoaded() || slot.hasCrashed())
            continue;

        if (slot.takeChangesByPlugin())
            slot.keepState();

        const auto now = slot.checkRebuilt();
        // rebuilt holds the last result, so onRebuilt fires once on the change to true, not on
        // every tick.
        if (now != rebuilt[static_cast<size_t> (i)])
        {
            rebuilt[static_cast<size_t> (i)] = now;
            if (now && onRebuilt)
                onRebuilt (i, settings.props->getBoolValue (TrSettings::followKey (i)));
        }
    }
}
