#include "TrSettingsFile.h"

#include "base/TrSafeFiles.h"

#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace TrSettingsFile
{
namespace
{
// Far above what the window writes (two plugin states and a scan list), far below what could
// take the start-up down.
constexpr size_t maxFileBytes = 64 * 1024 * 1024;
constexpr int maxDepth = 64;

/** The file's deepest element nesting, counted without building anything: the XML reader
    recurses per level, so a deep file would overflow its stack. Quotes inside tags are skipped,
    so no attribute can hide a level. */
int xmlDepth (const char* text, size_t size)
{
    int depth = 0, deepest = 0;
    const auto startsWith = [&] (size_t at, const char* what) {
        return size - at >= std::strlen (what) && std::memcmp (text + at, what, std::strlen (what)) == 0;
    };
    const auto skipPast = [&] (size_t at, const char* what) {
        for (; at < size; ++at)
            if (startsWith (at, what))
                return at + std::strlen (what);
        return size;
    };

    for (size_t i = 0; i < size;)
    {
        if (text[i] != '<')
        {
            ++i;
            continue;
        }
        if (startsWith (i, "<!--"))
            i = skipPast (i, "-->");
        else if (startsWith (i, "<![CDATA["))
            i = skipPast (i, "]]>");
        else if (startsWith (i, "<?") || startsWith (i, "<!"))
            i = skipPast (i, ">");
        else if (startsWith (i, "</"))
        {
            --depth;
            i = skipPast (i, ">");
        }
        else
        {
            deepest = std::max (deepest, ++depth);
            char quote = 0;
            auto selfClosing = false;
            for (++i; i < size; ++i)
            {
                const auto c = text[i];
                if (quote != 0)
                    quote = c == quote ? 0 : quote;
                else if (c == '"' || c == '\'')
                    quote = c;
                else if (c == '>')
                    break;
                selfClosing = quote == 0 && c == '/';
            }
            if (selfClosing)
                --depth;
            ++i;
        }
    }
    return deepest;
}
}

juce::String whyUnreadable (const juce::File& file)
{
    if (! file.exists() && ! file.isSymbolicLink())
        return {};

    juce::MemoryBlock bytes;
    if (const auto problem = TrSafeFiles::readRegular (file, maxFileBytes, bytes); problem.isNotEmpty())
        return problem;
    if (xmlDepth (static_cast<const char*> (bytes.getData()), bytes.getSize()) > maxDepth)
        return "its elements nest more than " + juce::String (maxDepth) + " deep";

    juce::XmlDocument document (bytes.toString());
    const auto root = document.getDocumentElement();
    if (root == nullptr)
        return "it is not complete XML (" + document.getLastParseError() + ")";
    if (! root->hasTagName ("PROPERTIES"))
        return "it is not a settings file";
    return {};
}

// Only a regular file of this user's own is copied: a link could point at anything the user may read.
juce::String copyLegacyFile (const juce::File& file)
{
    if (file.exists() || file.isSymbolicLink())
        return {};

    const auto legacy = file.getParentDirectory().getParentDirectory().getChildFile ("TestRig").getChildFile ("TestRig.settings");
    struct stat info {};
    if (lstat (legacy.getFullPathName().toRawUTF8(), &info) != 0)
        return {};
    if (! S_ISREG (info.st_mode) || info.st_uid != getuid())
        return "The settings of an older version at " + legacy.getFullPathName() + " were not taken over: it is "
             + (S_ISREG (info.st_mode) ? juce::String ("another user's file") : TrSafeFiles::describeType (info.st_mode)) + ".";

    juce::MemoryBlock bytes;
    if (const auto problem = TrSafeFiles::readRegular (legacy, maxFileBytes, bytes, true); problem.isNotEmpty())
        return "The settings of an older version were not taken over: " + problem + ".";
    if (const auto problem = TrSafeFiles::replaceWith (file, bytes.getData(), bytes.getSize(), 0600); problem.isNotEmpty())
        return "The settings of an older version were not taken over: " + problem + ".";
    return {};
}
}
