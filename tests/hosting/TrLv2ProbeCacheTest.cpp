/*
 * Checks that a verdict from TrLv2Probe::whyUnhostable is stored in TrLv2ProbeCache under a key
 * built from the plugin URI and its binary. A kept verdict is returned without probing until that
 * binary changes size or modification time. An entry is served only when the key written inside it
 * matches, and is neither read nor written through a symbolic link. Each test works on its own
 * temporary SetCopy of the fixture set and first deletes the cache folder, so the first
 * whyUnhostable call really runs a probe.
 */
#include "hosting/TrLv2Probe.h"
#include "hosting/TrLv2ProbeCache.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
const juce::String fragile = "urn:testrig:fixtures:lv2-fragile";
const juce::String fragileName = "TESTRIG LV2 Fragile";

/** A copy of the fixture set that a test may rebuild (change) at will. */
struct SetCopy
{
    // Runs after the default member initialisers below, so folder and bundle already hold their
    // paths here; the declaration order of the three fields matters for the same reason.
    SetCopy()
    {
        folder.createDirectory();
        juce::File (TESTRIG_FIXTURES_DIR).getChildFile ("TestrigLv2Set.lv2").copyDirectoryTo (bundle);
    }
    ~SetCopy() { folder.deleteRecursively(); }

    // A random number in the name keeps one copy's folder apart from another's, beside the
    // system's temporary files.
    const juce::File folder = juce::File::createTempFile ("").getSiblingFile ("testrig-probe-cache-" + juce::String (juce::Random().nextInt (1 << 30)));
    const juce::File bundle = folder.getChildFile ("TestrigLv2Set.lv2");
    const juce::File binary = bundle.getChildFile ("TestrigLv2Set.so");
};

// Gives an empty File unless the cache folder holds exactly one file, so a later existsAsFile
// check fails instead of testing some other entry.
juce::File onlyEntry()
{
    const auto entries = TrLv2ProbeCache::folder().findChildFiles (juce::File::findFiles, false);
    return entries.size() == 1 ? entries.getFirst() : juce::File();
}
}

TEST (Lv2ProbeCache, AVerdictIsKeptForOneBuildOfAPluginAndANewBuildIsProbedAgain)
{
    SetCopy set;
    // An empty cache forces the call below to run the probe rather than read a kept verdict.
    TrLv2ProbeCache::folder().deleteRecursively();

    const auto probed = TrLv2Probe::whyUnhostable (fragileName, fragile, set.bundle);
    ASSERT_TRUE (probed.startsWith (fragileName + " crashes (")) << probed;
    // The probe's text is what was stored under this plugin's key for this binary.
    EXPECT_EQ (TrLv2ProbeCache::find (TrLv2ProbeCache::keyOf (fragile, set.binary)), std::optional<juce::String> (probed));

    // A hostable plugin's verdict is kept too: an empty one.
    const juce::String mono = "urn:testrig:fixtures:lv2-mono";
    ASSERT_EQ (TrLv2Probe::whyUnhostable ("TESTRIG LV2 Mono", mono, set.bundle), "");
    EXPECT_EQ (TrLv2ProbeCache::find (TrLv2ProbeCache::keyOf (mono, set.binary)), std::optional<juce::String> (""));

    // Each way of rebuilding changes one thing the key depends on: the binary's size, or its
    // modification time with the size left alone.
    const struct
    {
        const char* change;
        std::function<void()> rebuild;
    } builds[] {
        { "a byte longer", [&set] { ASSERT_TRUE (set.binary.appendData ("\0", 1)); } },
        { "newer, of the same size",
          [&set] { ASSERT_TRUE (set.binary.setLastModificationTime (set.binary.getLastModificationTime() + juce::RelativeTime::seconds (5))); } },
    };
    // A made-up verdict is kept first, so a rebuild that still hit the old entry would return that
    // text rather than the probe's.
    for (const auto& build : builds)
    {
        // What is kept for this build is what a load is told, with no probe run.
        TrLv2ProbeCache::keep (TrLv2ProbeCache::keyOf (fragile, set.binary), "kept for this build");
        EXPECT_EQ (TrLv2Probe::whyUnhostable (fragileName, fragile, set.bundle), "kept for this build");

        build.rebuild();
        // After the rebuild the key differs, the kept text is not found, and the fresh probe gives
        // the same crash text as before.
        EXPECT_EQ (TrLv2Probe::whyUnhostable (fragileName, fragile, set.bundle), probed) << build.change;
    }
}

TEST (Lv2ProbeCache, AnEntryServesOnlyItsOwnKeyAndIsNeverReadThroughALink)
{
    SetCopy set;
    TrLv2ProbeCache::folder().deleteRecursively();
    const auto key = TrLv2ProbeCache::keyOf (fragile, set.binary);
    ASSERT_TRUE (key.contains (set.binary.getFullPathName())) << key;
    // A binary that does not exist yields an empty key.
    EXPECT_EQ (TrLv2ProbeCache::keyOf (fragile, set.folder.getChildFile ("missing.so")), "") << "nothing is kept for a missing binary";

    TrLv2ProbeCache::keep (key, "kept");
    const auto entry = onlyEntry();
    ASSERT_TRUE (entry.existsAsFile());

    // Another key that came to the same file name.
    ASSERT_TRUE (entry.replaceWithText (key.replace (fragile, "urn:other") + "\n\nkept"));
    EXPECT_EQ (TrLv2ProbeCache::find (key), std::nullopt);

    const auto elsewhere = set.folder.getChildFile ("planted");
    ASSERT_TRUE (elsewhere.replaceWithText (key + "\n\nplanted"));
    ASSERT_TRUE (entry.deleteFile());
    // The entry becomes a link to a file elsewhere whose contents match the key exactly, so only
    // the link itself can cause the refusal.
    ASSERT_TRUE (elsewhere.createSymbolicLink (entry, true));
    EXPECT_EQ (TrLv2ProbeCache::find (key), std::nullopt);

    // A folder in the entries' place that is a link is not written through either.
    TrLv2ProbeCache::folder().deleteRecursively();
    ASSERT_TRUE (set.folder.createSymbolicLink (TrLv2ProbeCache::folder(), true));
    TrLv2ProbeCache::keep (key, "kept");
    EXPECT_EQ (TrLv2ProbeCache::find (key), std::nullopt);
    // set.folder also holds the bundle directory, but only plain files are counted here, so the
    // count of one means keep wrote no entry through the link.
    EXPECT_EQ (set.folder.findChildFiles (juce::File::findFiles, false).size(), 1) << "only the planted file";
    // Removes the link, not the folder it points to.
    TrLv2ProbeCache::folder().deleteFile();
}
