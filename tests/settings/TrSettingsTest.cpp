/*
 * Tests TrSettings, which keeps slot plugin paths, their saved states and other values in a
 * properties file under HOME/.config/TESTRIG. Every test runs under a TemporaryHome, so a fresh
 * HOME holds that file. A round trip is checked by letting one TrSettings go out of scope, which
 * writes the file, then reading it with a new TrSettings at the same HOME. Further tests cover
 * taking over the older TestRig file, refusing paths that are not regular files or not readable
 * settings XML, file permissions and the browse-folder fallback.
 */
#include "settings/TrSettings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
/** Points HOME at a fresh folder for the life of a test, so no test touches the user's settings. */
struct TemporaryHome
{
    // The folder is created before HOME points at it, and the old HOME is kept so the destructor
    // can put it back.
    TemporaryHome()
    {
        EXPECT_TRUE (folder.createDirectory());
        if (const auto* old = std::getenv ("HOME"))
            previous = old;
        setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
    }

    // Restores HOME, then removes the folder with everything the test wrote under it.
    ~TemporaryHome()
    {
        setenv ("HOME", previous.toRawUTF8(), 1);
        folder.deleteRecursively();
    }

    // The path TrSettings is expected to use under this home; the first test compares it with
    // props->getFile().
    juce::File settingsFile() const { return folder.getChildFile (".config/TESTRIG/TESTRIG.settings"); }

    // createTempFile only names a path in the temporary folder; its sibling, named with a random
    // number below 2^30, gives each home its own folder.
    const juce::File folder = juce::File::createTempFile ("").getSiblingFile ("testrig-home-" + juce::String (juce::Random().nextInt (1 << 30)));
    // Stays empty when HOME was unset.
    juce::String previous;
};

// Appends the first byte in memory of each int, which on a little-endian machine is the value
// itself for the 0..255 values used here.
juce::MemoryBlock blockOf (std::initializer_list<int> bytes)
{
    juce::MemoryBlock block;
    for (auto b : bytes)
        block.append (&b, 1);
    return block;
}
}

TEST (Settings, TheFileLivesInTheUsersConfigFolderAsXmlWithTheSlotKeys)
{
    TemporaryHome home;
    // Slot N keeps its path under "slotN.path" and its plugin state under "slotN.state".
    EXPECT_EQ (TrSettings::slotKey (0), "slot0.path");
    EXPECT_EQ (TrSettings::slotKey (1), "slot1.path");
    EXPECT_EQ (TrSettings::stateKey (1), "slot1.state");

    {
        // This TrSettings goes at the end of the block, which writes the file that is parsed below
        // as plain XML.
        TrSettings settings;
        EXPECT_EQ (settings.props->getFile(), home.settingsFile());
        settings.setSlotPluginPath (0, "/usr/lib/vst3/ZamEQ2.vst3");
        settings.props->setValue ("window.state", "100 100 1280 800");
    }

    const auto xml = juce::XmlDocument::parse (home.settingsFile());
    ASSERT_NE (xml, nullptr) << "written when the settings go";
    EXPECT_EQ (xml->getTagName(), "PROPERTIES");

    // A second start must read back both the slot path and a key set directly through props.
    TrSettings again;
    EXPECT_EQ (again.props->getValue (TrSettings::slotKey (0)), "/usr/lib/vst3/ZamEQ2.vst3");
    EXPECT_EQ (again.props->getValue ("window.state"), "100 100 1280 800");
}

TEST (Settings, APluginStateRoundTripsAndANewPluginInTheSlotDropsTheOldOnesState)
{
    TemporaryHome home;
    TrSettings settings;
    // Both slots get the same bytes so it shows that a new plugin path clears only its own slot's
    // state. Setting the same path again keeps the state.
    const auto state = blockOf ({ 0, 1, 2, 250, 255, 17, 42 });

    settings.setSlotPluginPath (0, "/plugins/X.vst3");
    settings.setSlotPluginState (0, state);
    settings.setSlotPluginPath (1, "/plugins/Z.vst3");
    settings.setSlotPluginState (1, state);
    EXPECT_EQ (settings.getSlotPluginState (0), state);

    settings.setSlotPluginPath (0, "/plugins/X.vst3");
    EXPECT_EQ (settings.getSlotPluginState (0), state) << "the same plugin keeps its state";

    settings.setSlotPluginPath (0, "/plugins/Y.vst3");
    EXPECT_EQ (settings.getSlotPluginState (0).getSize(), 0u) << "Y is never handed X's state";
    EXPECT_EQ (settings.getSlotPluginState (1), state) << "the other slot keeps its own";

    // Clearing a slot removes both its path key and its state key, and leaves the other slot's
    // path alone.
    settings.clearSlotPluginPath (1);
    EXPECT_FALSE (settings.props->containsKey (TrSettings::slotKey (1)));
    EXPECT_FALSE (settings.props->containsKey (TrSettings::stateKey (1)));
    EXPECT_EQ (settings.props->getValue (TrSettings::slotKey (0)), "/plugins/Y.vst3");
}

TEST (Settings, AStateOfEveryShortLengthAndSomeLongOnesComesBackWhole)
{
    // Every remainder of the six-bit packing, and lengths past a line's or a page's worth, stored
    // in one start of the application and read in the next.
    std::vector<size_t> lengths { 0, 1, 2, 3, 4, 5, 6, 7, 1000, 4099, 65537, 1 << 20 };
    // A fixed seed gives the same random contents on every run.
    juce::Random random (19);
    std::vector<juce::MemoryBlock> states;
    for (const auto length : lengths)
    {
        juce::MemoryBlock state (length);
        for (size_t i = 0; i < length; ++i)
            state[i] = static_cast<char> (random.nextInt (256));
        states.push_back (state);
    }

    TemporaryHome home;
    // Each length gets its own cycle: set and save through one TrSettings (save() returns false
    // and leaves its reason in lastSaveProblem), then read through a new one.
    for (size_t i = 0; i < lengths.size(); ++i)
    {
        {
            TrSettings settings;
            settings.setSlotPluginPath (0, "/plugins/X.vst3");
            settings.setSlotPluginState (0, states[i]);
            EXPECT_EQ (settings.getSlotPluginState (0).toBase64Encoding(), states[i].toBase64Encoding()) << lengths[i] << " bytes, as set";
            ASSERT_TRUE (settings.save()) << settings.lastSaveProblem;
        }

        // Compared as text: JUCE's block comparison hands memcmp null pointers for empty blocks.
        TrSettings again;
        const auto read = again.getSlotPluginState (0);
        EXPECT_EQ (read.getSize(), lengths[i]) << lengths[i] << " bytes, read at the next start";
        EXPECT_EQ (read.toBase64Encoding(), states[i].toBase64Encoding()) << lengths[i] << " bytes, read at the next start";
        // decodeStateText is also fed JUCE's own "size.characters" encoding directly.
        EXPECT_EQ (decodeStateText (states[i].toBase64Encoding()).getSize(), lengths[i]) << lengths[i] << " bytes, decoded";
    }
}

TEST (Settings, StateTextTheApplicationCouldNotHaveWrittenDecodesToNothing)
{
    const auto state = blockOf ({ 1, 2, 3, 4, 5 });
    const auto written = state.toBase64Encoding();
    // The encoded characters after the dot; the cases put other counts in front of them. For these
    // 5 bytes, "6." claims one byte more than the characters hold.
    const auto characters = written.fromFirstOccurrenceOf (".", false, false);

    // Truncating drops two characters, too few for the count of 5; "/" at index 3 replaces one of
    // the encoded characters.
    const struct
    {
        const char* label;
        juce::String text;
        juce::MemoryBlock decoded;
    } cases[] {
        { "as written", written, state },
        { "an empty block", juce::MemoryBlock().toBase64Encoding(), {} },
        { "empty", "", {} },
        { "no count", "." + characters, {} },
        { "a negative count", "-5." + characters, {} },
        { "a huge count", "99999999999." + characters, {} },
        { "a count that does not match", "6." + characters, {} },
        { "truncated", written.dropLastCharacters (2), {} },
        { "a character outside the alphabet", written.replaceSection (3, 1, "/"), {} },
        { "no dot", "garbage", {} },
    };

    // Compared as text: JUCE's block comparison hands memcmp null pointers for empty blocks.
    for (const auto& c : cases)
        EXPECT_EQ (decodeStateText (c.text).toBase64Encoding(), c.decoded.toBase64Encoding()) << c.label << ": " << c.text;

    // The same refusal when a hand-edited file is read at start.
    TemporaryHome home;
    {
        // Two bad state texts written straight into props reach the file as a hand edit would; the
        // next start must decode both to empty blocks.
        TrSettings settings;
        settings.props->setValue (TrSettings::stateKey (0), "-1.ABCD");
        settings.props->setValue (TrSettings::stateKey (1), "99999999999.ABCD");
    }
    TrSettings settings;
    EXPECT_EQ (settings.getSlotPluginState (0).getSize(), 0u);
    EXPECT_EQ (settings.getSlotPluginState (1).getSize(), 0u);
}

TEST (Settings, ALegacyFileIsCopiedOnceAndLeftInPlace)
{
    TemporaryHome home;
    // The older path differs from the current one only in letter case.
    const auto legacy = home.folder.getChildFile (".config/TestRig/TestRig.settings");
    ASSERT_TRUE (legacy.getParentDirectory().createDirectory());
    ASSERT_TRUE (legacy.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n  <VALUE name=\"onboard.seen\" val=\"1\"/>\n</PROPERTIES>\n"));

    {
        // The first start takes the legacy value and leaves the legacy file in place. Setting the
        // value to false then writes the current file.
        TrSettings settings;
        EXPECT_TRUE (settings.props->getBoolValue ("onboard.seen"));
        EXPECT_TRUE (legacy.existsAsFile());
        settings.props->setValue ("onboard.seen", false);
    }

    TrSettings again;
    // A second copy of the legacy file would bring back true; the default of true also makes a
    // missing key fail here.
    EXPECT_FALSE (again.props->getBoolValue ("onboard.seen", true)) << "an existing file is never overwritten by the legacy one";
}

TEST (Settings, TheBrowseFolderFallsBackWhenItIsGone)
{
    TemporaryHome home;
    // The fallback order shown: browse.lastDir while it is a folder, then HOME/.vst3, then
    // /usr/lib/vst3.
    TrSettings settings;
    ASSERT_TRUE (juce::File ("/usr/lib/vst3").isDirectory()) << "the test scripts install zam-plugins";
    EXPECT_EQ (settings.getLastBrowseDir(), juce::File ("/usr/lib/vst3")) << "no plugin folder of the user's own";

    const auto own = home.folder.getChildFile (".vst3");
    ASSERT_TRUE (own.createDirectory());
    EXPECT_EQ (settings.getLastBrowseDir(), own);

    const auto folder = home.folder.getChildFile ("plugins");
    ASSERT_TRUE (folder.createDirectory());
    settings.props->setValue ("browse.lastDir", folder.getFullPathName());
    EXPECT_EQ (settings.getLastBrowseDir(), folder);

    // With the stored folder gone, the lookup goes back to HOME/.vst3, not to /usr/lib/vst3.
    ASSERT_TRUE (folder.deleteRecursively());
    EXPECT_EQ (settings.getLastBrowseDir(), own);
}

TEST (Settings, TheFileAndItsFolderAreTheUsersAlone)
{
    TemporaryHome home;
    {
        TrSettings settings;
        settings.props->setValue ("onboard.seen", true);
    }
    // Masking with 0777 drops the file-type bits so only permissions are compared: 0600 for the
    // file, 0700 for its folder.
    struct stat info {};
    ASSERT_EQ (stat (home.settingsFile().getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ (info.st_mode & 0777, 0600u);
    ASSERT_EQ (stat (home.settingsFile().getParentDirectory().getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ (info.st_mode & 0777, 0700u);
}

TEST (Settings, ALegacyFileThatIsNotTheUsersOwnRegularFileIsNeverCopied)
{
    // A readable file outside the home, the target of the symbolic-link case.
    const auto secret = juce::File::createTempFile ("secret");
    ASSERT_TRUE (secret.replaceWithText ("<PROPERTIES><VALUE name=\"stolen\" val=\"root:x:0:0\"/></PROPERTIES>"));
    const struct
    {
        const char* label;
        std::function<void (const juce::File&)> make;
        const char* note;
    } cases[] {
        { "a link to a file the user may read", [&] (const juce::File& at) { ASSERT_EQ (symlink (secret.getFullPathName().toRawUTF8(), at.getFullPathName().toRawUTF8()), 0); }, "a symbolic link" },
        { "a FIFO", [] (const juce::File& at) { ASSERT_EQ (mkfifo (at.getFullPathName().toRawUTF8(), 0600), 0); }, "a FIFO" },
        { "a folder", [] (const juce::File& at) { ASSERT_TRUE (at.createDirectory()); }, "a folder" },
    };
    // Each kind gets its own home. The code must take nothing from it, write no current file, and
    // leave a start note naming what it found.
    for (const auto& c : cases)
    {
        TemporaryHome home;
        const auto legacy = home.folder.getChildFile (".config/TestRig/TestRig.settings");
        ASSERT_TRUE (legacy.getParentDirectory().createDirectory());
        c.make (legacy);

        TrSettings settings;
        EXPECT_FALSE (settings.props->containsKey ("stolen")) << c.label;
        EXPECT_FALSE (home.settingsFile().exists()) << c.label;
        EXPECT_EQ (settings.startNote, "The settings of an older version at " + legacy.getFullPathName() + " were not taken over: it is "
                                           + c.note + ".") << c.label;
    }
    secret.deleteFile();
}

TEST (Settings, AFileThatCannotBeReadIsMovedAsideAndTheStartGoesOnEmpty)
{
    // For every case the unreadable file must be moved aside as TESTRIG.settings.bad-* and the
    // start must go on with no properties. The note must start with the file's path, give the
    // reason and end with the empty-settings sentence.
    const auto nested = juce::String::repeatedString ("<a>", 200000) + juce::String::repeatedString ("</a>", 200000);
    const auto good = juce::String ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n  <VALUE name=\"slot0.path\" val=\"/x.vst3\"/>\n</PROPERTIES>\n");
    // In the second case each <a b="/>"> opens an element whose attribute holds "/>", so a scan
    // that takes that for a self-closing end would miss the 100-deep nesting.
    const struct
    {
        const char* label;
        juce::String content;  // empty: a FIFO
        const char* why;
    } cases[] {
        { "200,000 nested elements", "<PROPERTIES>" + nested + "</PROPERTIES>", "its elements nest more than 64 deep" },
        { "nesting hidden behind quoted tag ends", "<PROPERTIES>" + juce::String::repeatedString ("<a b=\"/>\">", 100) + "</PROPERTIES>", "its elements nest more than 64 deep" },
        { "a truncated file", good.dropLastCharacters (20), "it is not complete XML" },
        { "another program's XML", "<html/>", "it is not a settings file" },
        { "a FIFO", {}, "is a FIFO, not a file" },
    };
    for (const auto& c : cases)
    {
        TemporaryHome home;
        const auto file = home.settingsFile();
        ASSERT_TRUE (file.getParentDirectory().createDirectory());
        // Empty content selects the FIFO case, made with mkfifo instead of written.
        if (c.content.isEmpty())
        {
            ASSERT_EQ (mkfifo (file.getFullPathName().toRawUTF8(), 0600), 0);
        }
        else
        {
            // No unicode conversion, no byte-order mark and \n line ends, so the moved-aside copy
            // can be compared byte for byte.
            ASSERT_TRUE (file.replaceWithText (c.content, false, false, "\n"));
        }

        {
            TrSettings settings;
            EXPECT_TRUE (settings.startNote.startsWith ("The settings file " + file.getFullPathName() + " could not be read: ")) << c.label << ": " << settings.startNote;
            EXPECT_TRUE (settings.startNote.contains (c.why)) << c.label << ": " << settings.startNote;
            EXPECT_TRUE (settings.startNote.endsWith ("; TESTRIG starts with empty settings.")) << settings.startNote;
            EXPECT_EQ (settings.props->getAllProperties().size(), 0) << c.label;
            // A value set here is written to a new file at the old path, which the next start must
            // read with no note.
            settings.props->setValue ("onboard.seen", true);
        }

        // Exactly one entry is moved aside; its contents are compared only for written files,
        // since reading a FIFO with no writer would block.
        const auto aside = file.getParentDirectory().findChildFiles (juce::File::findFilesAndDirectories, false, "TESTRIG.settings.bad-*");
        ASSERT_EQ (aside.size(), 1) << c.label;
        if (c.content.isNotEmpty())
        {
            EXPECT_EQ (aside[0].loadFileAsString(), c.content) << c.label << ": kept byte for byte";
        }
        TrSettings again;
        EXPECT_TRUE (again.props->getBoolValue ("onboard.seen")) << c.label << ": the new file is written";
        EXPECT_EQ (again.startNote, "");
    }

    // A good file is read as it is.
    TemporaryHome home;
    ASSERT_TRUE (home.settingsFile().getParentDirectory().createDirectory());
    ASSERT_TRUE (home.settingsFile().replaceWithText (good));
    TrSettings settings;
    EXPECT_EQ (settings.startNote, "");
    EXPECT_EQ (settings.props->getValue ("slot0.path"), "/x.vst3");
}
