/*
 * Keeps the window's settings in a per-user properties file, written by its own saver instead of
 * the framework's so that the file gets owner-only permissions. The constructor makes the folders,
 * lets TrSettingsFile copy a legacy file, moves aside a file it cannot read and then opens the
 * store. SettingsFile routes the framework's delayed save into TrSettings::save. Per-slot paths,
 * states and follow flags live under keys built from the slot index, and a stored state is checked
 * against its declared length before it is decoded.
 */
#include "TrSettings.h"

#include "TrSettingsFile.h"
#include "base/TrSafeFiles.h"

#include <sys/stat.h>

namespace
{
// The encoder's own 6-bit alphabet, in its order.
constexpr const char* stateAlphabet = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";

// The window's own properties file, whose delayed save is TrSettings::save.
class SettingsFile final : public juce::PropertiesFile
{
public:
    // The framework starts this object's timer after a change, waiting millisecondsBeforeSaving,
    // and this class overrides what happens when it fires.
    SettingsFile (const juce::File& where, const Options& how, TrSettings& s) : juce::PropertiesFile (where, how), owner (s) {}

private:
    void timerCallback() override
    {
        owner.save();
        // Writes nothing (doNotSave); it only stops the delayed-save timer.
        juce::PropertiesFile::save();
    }

    TrSettings& owner;
};
}

TrSettings::TrSettings()
{
    const auto opts = options();
    const auto file = opts.getDefaultFile();
    // Only this user may enter the folder, so nothing can be planted beside the file.
    mkdir (file.getParentDirectory().getParentDirectory().getFullPathName().toRawUTF8(), 0700);
    mkdir (file.getParentDirectory().getFullPathName().toRawUTF8(), 0700);

    // This runs before the readability check, so whatever lies at the path by then is what gets
    // checked.
    startNote = TrSettingsFile::copyLegacyFile (file);

    if (const auto why = TrSettingsFile::whyUnreadable (file); why.isNotEmpty())
    {
        // The timestamp in the name keeps an earlier bad file from being overwritten.
        const auto aside = file.getSiblingFile (file.getFileName() + ".bad-" + juce::Time::getCurrentTime().formatted ("%Y-%m-%d-%H%M%S"));
        const auto moved = rename (file.getFullPathName().toRawUTF8(), aside.getFullPathName().toRawUTF8()) == 0;
        startNote = "The settings file " + file.getFullPathName() + " could not be read: " + why + ". "
                  + (moved ? "It was moved aside as " + aside.getFileName() + "; TESTRIG starts with empty settings."
                           : juce::String ("It could not be moved aside either; TESTRIG starts with empty settings and will not save them."));
        // When this flag is set, save refuses to write, so the unread file is never replaced.
        unreadableLeftInPlace = ! moved;
    }

    // A file left in place unread is never opened: it may be a FIFO that would block the start.
    props = std::make_unique<SettingsFile> (unreadableLeftInPlace ? juce::File() : file, opts, *this);
}

TrSettings::~TrSettings()
{
    save();
}

bool TrSettings::save()
{
    const juce::ScopedLock hold (props->getLock());
    // With nothing pending this returns true, so the destructor and repeated calls cost nothing.
    if (! props->needsToBeSaved())
        return true;
    if (unreadableLeftInPlace)
    {
        lastSaveProblem = "the unreadable settings file is still in its place";
        return false;
    }

    // Every value as an attribute: a value that looks like XML would otherwise nest in the file.
    juce::XmlElement document ("PROPERTIES");
    const auto& all = props->getAllProperties();
    for (int i = 0; i < all.size(); ++i)
    {
        auto* e = document.createNewChildElement ("VALUE");
        e->setAttribute ("name", all.getAllKeys()[i]);
        e->setAttribute ("val", all.getAllValues()[i]);
    }
    const auto text = document.toString();
    const auto file = props->getFile();
    lastSaveProblem = TrSafeFiles::replaceWith (file, text.toRawUTF8(), text.getNumBytesAsUTF8(), 0600);
    // On failure the pending flag stays set, so a later call tries again and lastSaveProblem keeps
    // the reason.
    if (lastSaveProblem.isNotEmpty())
        return false;
    props->setNeedsToBeSaved (false);
    return true;
}

juce::PropertiesFile::Options TrSettings::options()
{
    juce::PropertiesFile::Options o;
    o.applicationName = "TESTRIG";
    o.filenameSuffix = ".settings";
    o.folderName = ".config/TESTRIG";
    o.osxLibrarySubFolder = "Application Support";
    o.commonToAllUsers = false;
    o.ignoreCaseOfKeyNames = false;
    // TrSettings::save writes the file: the framework's writer would make it readable by everyone.
    o.doNotSave = true;
    o.millisecondsBeforeSaving = 3000;
    o.storageFormat = juce::PropertiesFile::storeAsXML;
    return o;
}

// Index 3 gives "slot3.path", and the sibling keys differ only in their suffix.
juce::String TrSettings::slotKey (int index)
{
    return "slot" + juce::String (index) + ".path";
}

juce::String TrSettings::stateKey (int index)
{
    return "slot" + juce::String (index) + ".state";
}

juce::String TrSettings::followKey (int index)
{
    return "slot" + juce::String (index) + ".followRebuilds";
}

juce::MemoryBlock TrSettings::getSlotPluginState (int index) const
{
    // A missing key reads as an empty string, which decodes to an empty block.
    return decodeStateText (props->getValue (stateKey (index)));
}

void TrSettings::setSlotPluginState (int index, const juce::MemoryBlock& state)
{
    props->setValue (stateKey (index), state.toBase64Encoding());
}

void TrSettings::setSlotPluginPath (int index, const juce::String& pathOrIdentifier)
{
    // A different plugin must not be handed the previous one's state, so its stored state is
    // dropped before the path changes.
    if (props->getValue (slotKey (index)) != pathOrIdentifier)
        props->removeValue (stateKey (index));

    props->setValue (slotKey (index), pathOrIdentifier);
    // A path change is written at once instead of waiting for the delayed save.
    save();
}

void TrSettings::clearSlotPluginPath (int index)
{
    props->removeValue (slotKey (index));
    props->removeValue (stateKey (index));
    save();
}

juce::File TrSettings::getLastBrowseDir() const
{
    const auto text = props->getValue ("browse.lastDir");
    // A relative path or a folder that is gone falls back to the default.
    if (text.isNotEmpty() && juce::File::isAbsolutePath (text) && juce::File (text).isDirectory())
        return juce::File (text);

    return defaultBrowseDir();
}

juce::File TrSettings::defaultBrowseDir()
{
    const auto own = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".vst3");
    if (own.isDirectory())
        return own;
    if (juce::File ("/usr/lib/vst3").isDirectory())
        return juce::File ("/usr/lib/vst3");
    // This last choice is returned without checking that it exists.
    return juce::File ("/usr/lib/lv2");
}

juce::MemoryBlock decodeStateText (const juce::String& text)
{
    // The text is read as the decimal byte count, a dot, then the characters, the form
    // toBase64Encoding writes.
    const auto dot = text.indexOfChar ('.');
    const auto count = text.substring (0, dot);
    const auto characters = text.substring (dot + 1);
    // A dot at index -1 (none) or at 0 (no count) is rejected, and at most 12 digits keeps bytes *
    // 8 inside 64 bits.
    if (dot < 1 || count.length() > 12 || ! count.containsOnly ("0123456789") || ! characters.containsOnly (stateAlphabet))
        return {};

    // The encoder writes exactly ceil (8 n / 6) characters for n bytes.
    const auto bytes = count.getLargeIntValue();
    // For 10 bytes, (80 + 5) / 6 gives 14 characters.
    if ((bytes * 8 + 5) / 6 != characters.length())
        return {};

    juce::MemoryBlock block;
    // The decoded size must also match the count, or the result is empty.
    if (! block.fromBase64Encoding (text) || static_cast<juce::int64> (block.getSize()) != bytes)
        return {};
    return block;
}
