/*
 * Builds a slot's popup menu from a snapshot of the scanned plugins and the blacklist, both taken
 * at construction, and turns a chosen result back into an entry of that same snapshot. Plugin
 * items get the id firstPluginId plus their index in the snapshot, so pluginFor only subtracts and
 * checks bounds.
 */
#include "TrSlotMenu.h"

TrSlotMenu::TrSlotMenu (std::vector<juce::PluginDescription> snapshot, const juce::StringArray& blacklist, bool isScanning,
                        float scanProgress)
    : plugins (std::move (snapshot)), crashed (blacklist), scanning (isScanning), progress (scanProgress)
{
}

juce::String TrSlotMenu::crashedMark()
{
    return "  (crashed TESTRIG)";
}

juce::PopupMenu TrSlotMenu::build (const juce::String& slotLetter, juce::LookAndFeel* look) const
{
    juce::PopupMenu menu, vst3, lv2;
    // Sub-menus take their own look-and-feel, so all three menus get it.
    for (auto* m : { &menu, &vst3, &lv2 })
        m->setLookAndFeel (look);

    menu.addSectionHeader ("SLOT " + slotLetter);
    menu.addItem (browseId, "browse files...");

    for (size_t i = 0; i < plugins.size(); ++i)
    {
        const auto& d = plugins[i];
        // The blacklist is matched on fileOrIdentifier. Any format other than "LV2" goes to the
        // VST3 sub-menu, and the item id is the index plus 100, so the fourth plugin gets id 103.
        const auto name = crashed.contains (d.fileOrIdentifier) ? d.name + crashedMark() : d.name;
        (d.pluginFormatName == "LV2" ? lv2 : vst3).addItem (firstPluginId + static_cast<int> (i), name);
    }
    // An empty sub-menu is left out of the menu.
    if (vst3.getNumItems() > 0)
        menu.addSubMenu ("VST3", vst3);
    if (lv2.getNumItems() > 0)
        menu.addSubMenu ("LV2", lv2);

    menu.addSeparator();
    // Progress is clamped to 0..1 and truncated, so 0.456 reads "scanning... 45 %", and the item
    // is disabled.
    if (scanning)
        menu.addItem (scanId, "scanning... " + juce::String (static_cast<int> (100.0f * juce::jlimit (0.0f, 1.0f, progress))) + " %", false);
    else
        menu.addItem (scanId, plugins.empty() ? "scan installed plugins" : "rescan plugins");
    // follow stays -1 until offerFollowRebuilds is called, so only then does the switch appear,
    // ticked when it is 1.
    if (follow >= 0)
        menu.addItem (followId, "follow rebuilds", true, follow == 1);
    return menu;
}

std::optional<juce::PluginDescription> TrSlotMenu::pluginFor (int result) const
{
    const auto i = result - firstPluginId;
    // The browse, scan and follow ids give a negative index, and ids past the snapshot fail the
    // size check; both yield nothing.
    if (i < 0 || i >= static_cast<int> (plugins.size()))
        return std::nullopt;
    return plugins[static_cast<size_t> (i)];
}
