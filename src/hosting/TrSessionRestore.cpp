/*
 * Restores the last session's plugins into the slots behind a crash flag kept on disk. begin()
 * refuses to load anything if the flag is still set from a previous run. Otherwise it sets and
 * saves the flag, loads each stored slot by path, scanned identifier or LV2 URI, and applies the
 * saved state. finish() clears the flag once the restored plugins have survived.
 */
#include "TrSessionRestore.h"

#include "TrLv2Bundles.h"

namespace
{
constexpr const char* flagKey = "restore.inProgress";

juce::File existingPath (const juce::String& value)
{
    // Only values starting with "~" or "/" are treated as paths. Anything else is an identifier,
    // matched against the scan or taken as an LV2 URI.
    if (! value.startsWith ("~") && ! value.startsWith ("/"))
        return {};
    // substring (2) drops the leading "~/", so "~/x.vst3" becomes x.vst3 inside the home
    // directory.
    const auto file = value.startsWith ("~")
                          ? juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (value.substring (2))
                          : juce::File (value);
    return file.exists() ? file : juce::File();
}
}

TrSessionRestore::Outcome TrSessionRestore::begin (TrSettings& settings, TrSlotManager& slots,
                                                   const std::vector<juce::PluginDescription>& scanned)
{
    Outcome outcome;
    auto& props = *settings.props;
    if (settings.startNote.isNotEmpty())
    {
        outcome.title = "Settings not read";
        outcome.text = settings.startNote;
    }

    // A flag still set means the previous start died mid-restore, so every slot's stored path is
    // cleared and saved before returning.
    if (props.getBoolValue (flagKey))
    {
        for (int i = 0; i < TrSlotManager::numSlots; ++i)
            settings.clearSlotPluginPath (i);
        props.setValue (flagKey, false);
        settings.save();
        outcome.title = "Session not restored";
        outcome.text = "A plugin crashed TESTRIG while the last session was loading. The slots were cleared - reload plugins manually.";
        return outcome;
    }

    // On disk before any plugin code runs: without it a plugin that crashes while loading would
    // crash every start.
    auto anyStored = false;
    for (int i = 0; i < TrSlotManager::numSlots; ++i)
        anyStored = anyStored || props.getValue (TrSettings::slotKey (i)).isNotEmpty();
    if (! anyStored)
        return outcome;
    props.setValue (flagKey, true);
    // If the flag cannot be saved, it is reset in memory and marked as not needing a save. Loading
    // then stops, because a crash could not be detected.
    if (! settings.save())
    {
        props.setValue (flagKey, false);
        props.setNeedsToBeSaved (false);
        outcome.title = "Session not restored";
        outcome.text = "TESTRIG cannot write its settings (" + settings.lastSaveProblem
                     + "), so it could not notice a plugin that crashes while loading. The last session's plugins were not loaded.";
        return outcome;
    }

    for (int i = 0; i < TrSlotManager::numSlots; ++i)
    {
        const auto value = props.getValue (TrSettings::slotKey (i));
        if (value.isEmpty())
            continue;

        auto& slot = slots.slot (i);
        juce::String error;
        if (const auto file = existingPath (value); file != juce::File())
        {
            if (! slot.loadFromFile (file, error))
                outcome.lines.add ("TESTRIG: could not restore slot " + juce::String (i) + ": " + error);
        }
        else
        {
            const auto match = std::find_if (scanned.begin(), scanned.end(), [&value] (const auto& d) { return d.fileOrIdentifier == value; });
            // An LV2 URI loads without a scan: the slot's loader finds it in the system's bundles.
            const auto loaded = match != scanned.end() ? slot.loadFromDescription (*match, error)
                                : TrLv2Bundles::looksLikeIdentifier (value) ? slot.loadFromArgument (value, error)
                                                                            : true;
            if (! loaded)
            {
                outcome.title = "Could not load plugin";
                outcome.text = error;
            }
        }

        // A plugin that took its own host down while loading is not tried at the next start.
        if (slot.loadCrashed)
            settings.clearSlotPluginPath (i);
        if (! slot.isLoaded())
            continue;

        ++outcome.restored;
        if (const auto state = settings.getSlotPluginState (i); ! state.isEmpty())
        {
            // The slot's lock is held while the state is set, so nothing else uses the instance
            // mid-change.
            const juce::ScopedLock hold (slot.lock);
            slot.instance->setStateInformation (state.getData(), static_cast<int> (state.getSize()));
        }
        // Called for each loaded slot, whether or not a saved state was applied.
        slot.keepState();
    }
    return outcome;
}

void TrSessionRestore::finish (TrSettings& settings)
{
    // The save's result is ignored; a failed save leaves the flag set on disk.
    settings.props->setValue (flagKey, false);
    settings.save();
}
