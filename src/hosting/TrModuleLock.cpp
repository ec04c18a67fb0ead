/*
 * Keeps one process-wide lock for module work and names a plugin in the dead man's pedal file for
 * as long as a PedalEntry lives. readPedal turns the file into trimmed, non-empty lines. rewrite
 * reads those lines, edits them, and writes them back. The constructor and destructor hold lock()
 * around each rewrite, so concurrent entries do not overwrite each other's lines.
 */
#include "TrModuleLock.h"

#include "base/TrSafeFiles.h"

#include <unistd.h>

namespace
{
// The framework writes the pedal as UTF-16 with a byte-order mark; so does this, so that either
// reader takes the other's entries.
void rewrite (const juce::File& pedal, const std::function<void (juce::StringArray&)>& change)
{
    // Read, change and write back is not atomic on its own; both callers hold lock() around it.
    auto lines = TrModuleLock::readPedal (pedal);
    change (lines);
    // An empty list deletes the file, so a missing pedal reads as no entries.
    if (lines.isEmpty())
        pedal.deleteFile();
    else if (pedal.getParentDirectory().createDirectory())
        pedal.replaceWithText (lines.joinIntoString ("\n"), true, true);
}
}

juce::StringArray TrModuleLock::readPedal (const juce::File& pedal)
{
    juce::StringArray lines;
    // A dangling symbolic link does not count as existing, so it goes on to the read below, fails
    // it and is unlinked.
    if (! pedal.exists() && ! pedal.isSymbolicLink())
        return lines;

    juce::MemoryBlock bytes;
    // A non-empty result from readRegular is taken as a failed read.
    if (TrSafeFiles::readRegular (pedal, 1 << 20, bytes).isNotEmpty())
    {
        if (! pedal.isDirectory())
            unlink (pedal.getFullPathName().toRawUTF8());
        return lines;
    }
    lines.addLines (juce::String::createStringFromData (bytes.getData(), static_cast<int> (bytes.getSize())));
    for (auto& line : lines)
        line = line.trim();
    lines.removeEmptyStrings();
    return lines;
}

juce::CriticalSection& TrModuleLock::lock()
{
    // A function-local static is built on first use, and the language makes that first
    // construction thread-safe.
    static juce::CriticalSection modules;
    return modules;
}

TrModuleLock::PedalEntry::PedalEntry (const juce::File& pedalFile, const juce::String& pathOrIdentifier)
    : pedal (pedalFile), entry (pathOrIdentifier)
{
    // A default file or empty entry writes nothing, and the destructor checks the same condition,
    // so only an entry that was added gets removed.
    if (pedal == juce::File() || entry.isEmpty())
        return;
    const juce::ScopedLock hold (lock());
    // An entry already in the file is not added a second time.
    rewrite (pedal, [this] (juce::StringArray& lines) { lines.addIfNotAlreadyThere (entry); });
}

TrModuleLock::PedalEntry::~PedalEntry()
{
    if (pedal == juce::File() || entry.isEmpty())
        return;
    const juce::ScopedLock hold (lock());
    rewrite (pedal, [this] (juce::StringArray& lines) { lines.removeString (entry); });
}
