/*
 * Checks the slot's popup menu and the mapping from a chosen file to its plugin bundle. TrSlotMenu
 * is built from a snapshot of scanned plugins, the identifiers of plugins that crashed TESTRIG,
 * the scanning flag and the scan progress. build returns a juce::PopupMenu, which describe
 * flattens to text for comparison, and pluginFor maps a chosen item id back to its snapshot entry.
 * TrPluginFiles::bundleFor is tested separately on a table of paths.
 */
#include "hosting/TrPluginFiles.h"
#include "ui/TrSlotMenu.h"

#include <gtest/gtest.h>

namespace
{
// Fills only the name, format and identifier, the fields the menu reads in these tests.
juce::PluginDescription plugin (const juce::String& name, const juce::String& format, const juce::String& id)
{
    juce::PluginDescription d;
    d.name = name;
    d.pluginFormatName = format;
    d.fileOrIdentifier = id;
    return d;
}

/** The menu as text: "header|id:text|>sub{...}|-|" with "(off)" for disabled items and "(ticked)"
    for ticked ones. */
juce::String describe (const juce::PopupMenu& menu)
{
    juce::StringArray parts;
    // Walks the items in order and recurses into submenus, so the nesting shows up as braces
    // within one string.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        if (item.isSectionHeader)
            parts.add ("#" + item.text);
        else if (item.isSeparator)
            parts.add ("-");
        else if (item.subMenu != nullptr)
            parts.add (item.text + "{" + describe (*item.subMenu) + "}");
        else
            parts.add (juce::String (item.itemID) + ":" + item.text + (item.isEnabled ? "" : "(off)") + (item.isTicked ? "(ticked)" : ""));
    }
    return parts.joinIntoString ("|");
}

// Plugin ids follow this list's order from 100 (a-comp 100, Delay 101, eq 102, ZamEQ2 103),
// whichever format group each plugin lands in.
const std::vector<juce::PluginDescription> scanned {
    plugin ("a-comp", "LV2", "http://lsp-plug.in/plugins/lv2/comp"),
    plugin ("Delay", "VST3", "/usr/lib/vst3/Delay.vst3"),
    plugin ("eq", "LV2", "urn:eq"),
    plugin ("ZamEQ2", "VST3", "/usr/lib/vst3/ZamEQ2.vst3"),
};
}

TEST (SlotMenu, ListsScannedPluginsByFormatWithTheScanItemLast)
{
    const struct
    {
        const char* label;
        std::vector<juce::PluginDescription> snapshot;
        juce::StringArray crashed;
        bool scanning;
        // The percentage is cut rather than rounded: 0.427 shows as 42 %.
        float progress;
        // The expected text has the SLOT header built from build's argument and VST3 before LV2,
        // with a format that has no plugins left out. A crashed identifier is marked in its item's
        // text, and the scan item is disabled while a scan runs.
        const char* menu;
        // Left at -1, offerFollowRebuilds is not called and item 3 does not appear.
        int follow = -1; // the slot is loaded and follows rebuilds (1) or not (0); -1: empty
    } cases[] {
        { "nothing scanned yet", {}, {}, false, 0.0f, "#SLOT B|1:browse files...|-|2:scan installed plugins" },
        { "scanned, in list order", scanned, {}, false, 1.0f,
          "#SLOT B|1:browse files...|VST3{101:Delay|103:ZamEQ2}|LV2{100:a-comp|102:eq}|-|2:rescan plugins" },
        { "scanning", scanned, {}, true, 0.427f,
          "#SLOT B|1:browse files...|VST3{101:Delay|103:ZamEQ2}|LV2{100:a-comp|102:eq}|-|2:scanning... 42 %(off)" },
        { "a plugin that crashed TESTRIG is marked", scanned, { "urn:eq" }, false, 1.0f,
          "#SLOT B|1:browse files...|VST3{101:Delay|103:ZamEQ2}|LV2{100:a-comp|102:eq  (crashed TESTRIG)}|-|2:rescan plugins" },
        { "only LV2", { scanned[0] }, {}, false, 1.0f, "#SLOT B|1:browse files...|LV2{100:a-comp}|-|2:rescan plugins" },
        { "a loaded slot that does not follow rebuilds", {}, {}, false, 0.0f,
          "#SLOT B|1:browse files...|-|2:scan installed plugins|3:follow rebuilds", 0 },
        { "a loaded slot that follows rebuilds", {}, {}, false, 0.0f,
          "#SLOT B|1:browse files...|-|2:scan installed plugins|3:follow rebuilds(ticked)", 1 },
    };

    for (const auto& c : cases)
    {
        TrSlotMenu menu (c.snapshot, c.crashed, c.scanning, c.progress);
        if (c.follow >= 0)
            menu.offerFollowRebuilds (c.follow == 1);
        EXPECT_EQ (describe (menu.build ("B")), c.menu) << c.label;
    }
}

TEST (SlotMenu, AChoiceIsTheEntryTheUserSawWhateverTheScanDidSince)
{
    // The menu is built from the list as it was; a scan finishing meanwhile re-sorts the live list.
    const TrSlotMenu menu (scanned, {}, true, 0.5f);
    EXPECT_EQ (menu.pluginFor (103)->name, "ZamEQ2");
    EXPECT_EQ (menu.pluginFor (100)->fileOrIdentifier, "http://lsp-plug.in/plugins/lv2/comp");
    // Only ids 100 to 103 map to plugins; browse, scan, 0 and anything outside that range yield no
    // value.
    for (const int other : { 0, TrSlotMenu::browseId, TrSlotMenu::scanId, 99, 104, -5 })
        EXPECT_FALSE (menu.pluginFor (other).has_value()) << other;
}

TEST (PluginFiles, AChosenFileStandsForTheBundleAroundIt)
{
    const struct
    {
        const char* chosen;
        // A .vst3 or .lv2 path, in any letter case, stands for itself. The binary inside a VST3's
        // Contents, or an LV2's manifest.ttl or .so, gives the enclosing bundle. Other .ttl files,
        // loose libraries, unrelated files and plain folders give no bundle.
        const char* bundle;
    } cases[] {
        { "/usr/lib/vst3/ZamEQ2.vst3", "/usr/lib/vst3/ZamEQ2.vst3" },
        { "/home/u/My Plugin.VST3", "/home/u/My Plugin.VST3" },
        { "/usr/lib/lv2/x42-eq.lv2", "/usr/lib/lv2/x42-eq.lv2" },
        { "/usr/lib/vst3/ZamEQ2.vst3/Contents/x86_64-linux/ZamEQ2.so", "/usr/lib/vst3/ZamEQ2.vst3" },
        { "/usr/lib/lv2/x42-eq.lv2/manifest.ttl", "/usr/lib/lv2/x42-eq.lv2" },
        { "/usr/lib/lv2/x42-eq.lv2/fil4.so", "/usr/lib/lv2/x42-eq.lv2" },
        { "/usr/lib/lv2/x42-eq.lv2/fil4.ttl", "" },
        { "/usr/lib/libfoo.so", "" },
        { "/home/u/manifest.ttl", "" },
        { "/home/u/song.wav", "" },
        { "/home/u/plugins", "" },
    };

    for (const auto& c : cases)
    {
        const auto bundle = TrPluginFiles::bundleFor (juce::File (c.chosen));
        // A default juce::File is the "no bundle" result and is compared as an empty string.
        EXPECT_EQ (bundle == juce::File() ? juce::String() : bundle.getFullPathName(), c.bundle) << c.chosen;
    }
}
