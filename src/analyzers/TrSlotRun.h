#pragma once

#include "hosting/TrPluginSlot.h"
#include "results/TrErrorTexts.h"
#include "results/TrSlotRecord.h"

/** The identifying fields every single-slot measurement copies first; false (with the record's
    error set) when the slot is empty or crashed or the channel mode cannot be measured on its
    layout. */
inline bool beginSlotRecord (const TrPluginSlot& slot, TrChannelMode channel, TrSlotRecord& record,
                             juce::String& channelName)
{
    record.slotIndex = slot.index;
    record.pluginName = slot.description.name;
    channelName = channelModeName (channel);

    if (slot.instance == nullptr)
    {
        record.error = TrErrorText::noPlugin;
        return false;
    }

    if (slot.hasCrashed())
    {
        record.error = slot.crashText();
        return false;
    }

    record.error = channelModeProblem (channel, mainChannelsOf (*slot.instance));
    return record.error.isEmpty();
}

/** Why a slot cannot be measured at this rate: it was prepared at another one, and its settling
    and the analysis would run at different rates. Empty when they agree. */
inline juce::String rateProblem (const TrPluginSlot& slot, double sampleRate)
{
    return slot.sampleRate == sampleRate ? juce::String() : TrErrorText::preparedElsewhere (slot.sampleRate, sampleRate);
}
