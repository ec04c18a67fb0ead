#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace TrTest
{
/** Things at a path that are not a regular file, as a writer may find them where its output
    should go: each with how messages name it, how to make it (false when this user may not: a
    device needs root) and its file type. */
struct NotAFile
{
    const char* kind;
    std::function<bool (const juce::File&)> make;
    mode_t type;
};

inline const NotAFile notAFile[] {
    { "a device", [] (const juce::File& f) { return mknod (f.getFullPathName().toRawUTF8(), S_IFCHR | 0666, makedev (1, 3)) == 0; }, S_IFCHR },
    { "a FIFO", [] (const juce::File& f) { return mkfifo (f.getFullPathName().toRawUTF8(), 0600) == 0; }, S_IFIFO },
    { "a folder", [] (const juce::File& f) { return f.createDirectory().wasOk(); }, S_IFDIR },
};
}
