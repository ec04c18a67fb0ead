#include "TrLv2ProbeCache.h"

#include "base/TrSafeFiles.h"

#include <sys/stat.h>
#include <unistd.h>

namespace TrLv2ProbeCache
{
namespace
{
constexpr size_t largestEntry = 64 * 1024;

/** An entry's file name: a hash of its key (FNV-1a, 64 bits). Two keys sharing a name only cost
    a probe, since the key is checked. */
juce::String fileNameOf (const juce::String& key)
{
    std::uint64_t hash = 14695981039346656037ull;
    for (const auto* c = key.toRawUTF8(); *c != 0; ++c)
        hash = (hash ^ static_cast<unsigned char> (*c)) * 1099511628211ull;
    return juce::String::toHexString (static_cast<juce::int64> (hash)).paddedLeft ('0', 16);
}

/** A folder of this user's own, made private where missing; false when it is anything else (a
    link, another user's folder). */
bool ownFolder (const juce::File& path)
{
    const auto name = path.getFullPathName();
    mkdir (name.toRawUTF8(), 0700);
    struct stat info {};
    return lstat (name.toRawUTF8(), &info) == 0 && S_ISDIR (info.st_mode) && info.st_uid == getuid();
}

bool usableFolder()
{
    const auto entries = folder();
    return ownFolder (entries.getParentDirectory().getParentDirectory()) && ownFolder (entries.getParentDirectory())
        && ownFolder (entries);
}
}

juce::File folder()
{
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".cache/TESTRIG/lv2-probe");
}

juce::String keyOf (const juce::String& uri, const juce::File& binary)
{
    struct stat info {};
    if (stat (binary.getFullPathName().toRawUTF8(), &info) != 0 || ! S_ISREG (info.st_mode))
        return {};
    return "TESTRIG " TESTRIG_VERSION "\n" + uri + "\n" + binary.getFullPathName() + "\n" + juce::String (static_cast<juce::int64> (info.st_size))
         + "\n" + juce::String (static_cast<juce::int64> (info.st_mtim.tv_sec)) + "." + juce::String (static_cast<juce::int64> (info.st_mtim.tv_nsec));
}

std::optional<juce::String> find (const juce::String& key)
{
    if (key.isEmpty() || ! usableFolder())
        return std::nullopt;
    juce::MemoryBlock bytes;
    if (TrSafeFiles::readRegular (folder().getChildFile (fileNameOf (key)), largestEntry, bytes, true).isNotEmpty())
        return std::nullopt;
    // The key, a blank line, then the verdict.
    const auto text = bytes.toString();
    const auto head = key + "\n\n";
    if (! text.startsWith (head))
        return std::nullopt;
    return text.substring (head.length());
}

void keep (const juce::String& key, const juce::String& verdict)
{
    if (key.isEmpty() || ! usableFolder())
        return;
    const auto text = key + "\n\n" + verdict;
    TrSafeFiles::replaceWith (folder().getChildFile (fileNameOf (key)), text.toRawUTF8(), text.getNumBytesAsUTF8(), 0600);
}
}
