/*
 * Makes one private temporary folder per process on first use, under TMPDIR or /tmp, and points
 * TMPDIR at it. The folder is a function-local static, so open() and folder() both create it:
 * open() gives the error text, empty on success, and folder() gives the folder, or a default File
 * on failure.
 */
#include "TrPrivateTemp.h"

#include "base/TrSafeFiles.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace TrPrivateTemp
{
namespace
{
const juce::String namePrefix ("TESTRIG-");

struct Folder
{
    juce::File file;
    juce::String error;

    Folder()
    {
        const auto* fromEnvironment = std::getenv ("TMPDIR");
        // An empty TMPDIR is refused, not treated as unset.
        if (fromEnvironment != nullptr && *fromEnvironment == '\0')
        {
            error = "TMPDIR is set but empty - point it at a writable folder or unset it";
            return;
        }

        const juce::String parent (fromEnvironment != nullptr ? fromEnvironment : "/tmp");
        // The process id in the name lets a later run remove what a killed one left.
        TrSafeFiles::removeLeftovers (juce::File::getCurrentWorkingDirectory().getChildFile (parent), namePrefix);
        // mkdtemp fills the trailing XXXXXX in place, so pattern afterwards holds the path it
        // made.
        auto pattern = (parent.trimCharactersAtEnd ("/") + "/" + namePrefix + juce::String (static_cast<int> (getpid())) + "-XXXXXX").toStdString();
        if (mkdtemp (pattern.data()) == nullptr)
        {
            error = "cannot make a private temporary folder in " + parent + ": " + juce::String (std::strerror (errno))
                  + " - point TMPDIR at a writable folder";
            return;
        }

        file = juce::File (juce::String::fromUTF8 (pattern.c_str()));
        setenv ("TMPDIR", pattern.c_str(), 1);
    }

    ~Folder()
    {
        // A default File means creation failed, so there is nothing to delete.
        if (file != juce::File() && owner == getpid())
            file.deleteRecursively (false);
    }

    // A forked child (the LV2 probe's) whose plugin calls exit() must not take the folder along.
    const pid_t owner = getpid();
};

Folder& instance()
{
    static Folder folder;
    return folder;
}
}

juce::String open()
{
    return instance().error;
}

juce::File folder()
{
    return instance().file;
}
}
