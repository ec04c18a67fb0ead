#pragma once

#include "hosting/TrSlotManager.h"
#include "settings/TrSettings.h"

#include <juce_events/juce_events.h>

/** Looks after the loaded plugins once a second while the window is open: keeps the state of a
    plugin whose parameters changed by themselves (its editor) for a RELOAD after a crash, notices a
    new build of a plugin on disk, and forgets a plugin that crashed in its first seconds so that
    the next start does not restore it. */
class TrSlotWatch final : private juce::Timer
{
public:
    /** Nothing is reloaded or read from a plugin while busy() says a measurement uses them. */
    TrSlotWatch (TrSlotManager& slots, TrSettings& settings, std::function<bool()> busy);

    /** To call when a slot changed: a plugin that crashed now is judged by the restore's probation. */
    void slotsChanged();

    /** A slot's plugin was rebuilt (its card has changed), and whether the slot follows rebuilds. */
    std::function<void (int slot, bool follow)> onRebuilt;

    static constexpr int intervalMs = 1000;

private:
    void timerCallback() override;

    TrSlotManager& slots;
    TrSettings& settings;
    std::function<bool()> busy;
    std::array<juce::uint64, TrSlotManager::numSlots> judgedCrash {};
    std::array<bool, TrSlotManager::numSlots> rebuilt {};
};
