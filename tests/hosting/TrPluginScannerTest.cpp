/*
 * Checks TrPluginScanner over VST3 bundle copies in a folder built for each test, with LV2 given
 * an empty search path. A bundle that crashes its scan is blacklisted while the others are listed,
 * and the list and blacklist outlive the scanner in TrSettings. A pedal file of crashed entries is
 * read, blacklisted and deleted, and the snapshot is sorted by name ignoring case. Slots can load
 * the same modules while a threaded scan runs, and bundles with a cut, missing or FIFO binary are
 * passed over. Each test deletes the default settings file first, so no list from an earlier run
 * is seen.
 */
#include "TrTestPaths.h"
#include "hosting/TrPluginScanner.h"
#include "hosting/TrSlotManager.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
/** A copy of a fixture bundle under another name (the module inside is named after its bundle). */
juce::File copyBundle (const juce::String& fixture, const juce::File& folder, const juce::String& name)
{
    const auto bundle = folder.getChildFile (name + ".vst3");
    // An existing copy is kept as it is, so repeated calls with one name reuse the same bundle.
    if (! bundle.exists())
    {
        TrTest::fixture (fixture).copyDirectoryTo (bundle);
        // For example, fixture "TestrigFixture" copied as "Wire" ends up with Wire.vst3 holding
        // Wire.so where TestrigFixture.so was.
        for (const auto& module : bundle.findChildFiles (juce::File::findFiles, true, fixture + ".so"))
            module.moveFileTo (module.getSiblingFile (name + ".so"));
    }
    return bundle;
}

juce::File scanFolder()
{
    const auto folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("scan-me");
    folder.createDirectory();
    copyBundle ("TestrigFixture", folder, "Wire");
    copyBundle ("TestrigCrashOnLoad", folder, "Crasher");
    copyBundle ("TestrigGain1dB", folder, "Gain");
    return folder;
}

std::map<juce::String, juce::FileSearchPath> onlyThere (const juce::File& folder)
{
    // An empty LV2 path keeps the scan to the VST3 bundles of this one folder.
    return { { "VST3", juce::FileSearchPath (folder.getFullPathName()) }, { "LV2", juce::FileSearchPath() } };
}

juce::StringArray namesOf (const std::vector<juce::PluginDescription>& types)
{
    juce::StringArray names;
    for (const auto& t : types)
        names.add (juce::File (t.fileOrIdentifier).getFileNameWithoutExtension());
    return names;
}
}

TEST (PluginScanner, APluginThatCrashesItsScanIsBlacklistedAndTheScanGoesOn)
{
    const auto folder = scanFolder();
    TrSettings::options().getDefaultFile().deleteFile();

    {
        TrSettings settings;
        TrPluginScanner scanner (settings, onlyThere (folder));
        // run() scans on this thread and returns when done; the third test uses startThread
        // instead.
        scanner.run();
        ASSERT_EQ (scanner.getBlacklist().size(), 1);
        EXPECT_TRUE (scanner.getBlacklist()[0].endsWith ("Crasher.vst3"));
        auto scanned = namesOf (scanner.getSnapshot());
        scanned.sort (true);
        EXPECT_EQ (scanned.joinIntoString (","), "Gain,Wire") << "the crasher is passed over";
        // Progress reaches 1 even though one bundle crashed.
        EXPECT_FLOAT_EQ (scanner.progress.load(), 1.0f);
        // The crash of the Crasher scan leaves nothing in the pedal file.
        EXPECT_EQ (TrPluginScanner::pedalFile (settings).loadFileAsString().trim(), "") << "no crash of this process to tell";
    }

    // The list and the blacklist are in the settings: the next start knows them without scanning.
    TrSettings again;
    TrPluginScanner next (again, onlyThere (folder));
    EXPECT_EQ (next.getSnapshot().size(), 2u);
    EXPECT_EQ (next.getBlacklist().size(), 1);
    folder.deleteRecursively();
}

TEST (PluginScanner, APedalWithBlankLinesBlacklistsItsEntriesAndTheSnapshotSortsByNameIgnoringCase)
{
    TrSettings::options().getDefaultFile().deleteFile();
    {
        TrSettings settings;
        // Three entries stored out of order; sorting ignoring case gives alpha, Alpha two, beta.
        settings.props->setValue ("scannedPlugins",
                                  "<KNOWNPLUGINS><PLUGIN name=\"beta\" format=\"VST3\" file=\"/b.vst3\" uniqueId=\"1\"/>"
                                  "<PLUGIN name=\"Alpha two\" format=\"VST3\" file=\"/a2.vst3\" uniqueId=\"2\"/>"
                                  "<PLUGIN name=\"alpha\" format=\"VST3\" file=\"/a.vst3\" uniqueId=\"3\"/></KNOWNPLUGINS>");
        settings.save();
        // As the framework writes it: UTF-16 with a byte-order mark.
        ASSERT_TRUE (TrPluginScanner::pedalFile (settings).replaceWithText ("/x.vst3\n\n  \n/y.vst3\n", true, true));
    }

    TrSettings settings;
    TrPluginScanner scanner (settings);
    juce::StringArray names;
    for (const auto& t : scanner.getSnapshot())
        names.add (t.name);
    EXPECT_EQ (names.joinIntoString (","), "alpha,Alpha two,beta");
    EXPECT_EQ (scanner.getBlacklist().joinIntoString (","), "/x.vst3,/y.vst3");
    // Once read, the pedal file is deleted.
    EXPECT_FALSE (TrPluginScanner::pedalFile (settings).exists());
    EXPECT_TRUE (settings.props->getValue ("scannedPlugins").contains ("BLACKLISTED")) << "persisted at once";

    TrSettings garbled;
    garbled.props->setValue ("scannedPlugins", "<not xml");
    // Settings that do not parse as XML give an empty snapshot rather than a failure.
    EXPECT_TRUE (TrPluginScanner (garbled).getSnapshot().empty());
}

TEST (PluginScanner, SlotsLoadAndUnloadWhileAScanExaminesTheSameModules)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("scan-while-loading");
    folder.createDirectory();
    juce::StringArray bundles;
    // Six copies alternating between two fixtures, named Copy0 to Copy5, so that each module file
    // has its own name.
    for (int i = 0; i < 6; ++i)
        bundles.add (copyBundle (i % 2 == 0 ? "TestrigFixture" : "TestrigGain1dB", folder, "Copy" + juce::String (i)).getFullPathName());
    TrSettings::options().getDefaultFile().deleteFile();

    TrSettings settings;
    TrPluginScanner scanner (settings, onlyThere (folder));
    TrSlotManager slots;
    // The scan runs on its own thread while this thread loads and unloads the same bundles.
    scanner.startThread();

    // Loads of the very bundles being scanned, on this thread, until the scan is done.
    int loads = 0;
    juce::StringArray errors;
    // At least six loads happen even if the scan ends first, so each bundle is loaded once.
    while (scanner.isThreadRunning() || loads < 6)
    {
        juce::String error;
        // Loads alternate between slots 0 and 1 and cycle through the six bundles; an error is
        // kept for the report rather than stopping the loop.
        if (slots.slot (loads % 2).loadFromFile (juce::File (bundles[loads % bundles.size()]), error))
            slots.slot (loads % 2).unload();
        else
            errors.add (error);
        ++loads;
    }

    EXPECT_TRUE (errors.isEmpty()) << errors.joinIntoString ("\n");
    // All six copies are listed and none blacklisted, so the loads did not disturb the scan.
    EXPECT_EQ (scanner.getSnapshot().size(), 6u);
    EXPECT_TRUE (scanner.getBlacklist().isEmpty());
    folder.deleteRecursively();
}

TEST (PluginScanner, BundlesWhoseBinaryIsDamagedOrMissingArePassedOverWithoutLoadingThem)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("scan-damaged");
    folder.deleteRecursively();
    ASSERT_TRUE (folder.createDirectory());
    copyBundle ("TestrigFixture", folder, "Wire");
    const auto cut = copyBundle ("TestrigFixture", folder, "Cut").getChildFile ("Contents/x86_64-linux/Cut.so");
    // The module is cut to its first 4096 bytes.
    ASSERT_EQ (truncate (cut.getFullPathName().toRawUTF8(), 4096), 0);
    const auto fifo = copyBundle ("TestrigFixture", folder, "Fifo").getChildFile ("Contents/x86_64-linux/Fifo.so");
    ASSERT_TRUE (fifo.deleteFile());
    // A FIFO stands where the module should be; a plain open of it for reading would wait for a
    // writer that never comes.
    ASSERT_EQ (mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    // A bundle with no Contents folder and no binary at all.
    ASSERT_TRUE (folder.getChildFile ("Empty.vst3").createDirectory());

    TrSettings::options().getDefaultFile().deleteFile();
    TrSettings settings;
    TrPluginScanner scanner (settings, onlyThere (folder));
    scanner.run();
    // Only the intact copy is listed.
    EXPECT_EQ (namesOf (scanner.getSnapshot()).joinIntoString (","), "Wire");
    EXPECT_FLOAT_EQ (scanner.progress.load(), 1.0f);
    folder.deleteRecursively();
}
