#include "TrSlotManager.h"

#include "TrLv2Bundles.h"

TrSlotManager::TrSlotManager (bool hostApart)
{
    // The LV2 host reads every bundle's description when it is made: one it cannot read would
    // block it, and VST3 plugins with it. LV2 loads then say why (TrPluginSlot).
    if (TrLv2Bundles::unreadableDescriptions().isEmpty())
        formatManager.addFormat (new juce::LV2PluginFormat());
    formatManager.addFormat (new juce::VST3PluginFormat());

    for (int i = 0; i < numSlots; ++i)
    {
        auto* s = slots.add (std::make_unique<TrPluginSlot> (formatManager, i, hostApart));
        s->onChange = [this]
        {
            if (onSlotsChanged)
                onSlotsChanged();
        };
    }
}

TrSlotManager::~TrSlotManager()
{
    while (! slots.isEmpty())
        slots.removeLast();
}
