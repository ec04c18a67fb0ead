#pragma once

#include <juce_core/juce_core.h>

#include <sys/types.h>

/** How TESTRIG touches files a user names or another user could plant: new files are created
    exclusively under random names (never through a link), targets are replaced only when they are
    regular files or links (a link is replaced as a link), and inputs are read only when they are
    regular files, so a FIFO never blocks a run. Failures come back as texts. */
namespace TrSafeFiles
{
/** Empty when target may be replaced by a new file: it is missing, a regular file, or a symbolic
    link. Otherwise why not ("... is a folder, not a file"). */
juce::String whyNotReplaceable (const juce::File& target);

/** A new, empty file beside target, made with O_CREAT|O_EXCL|O_NOFOLLOW under a name no one could
    guess ("." + target's name + ".<pid>-<random>.part"). fd is open for writing; error says why
    there is none. The file is noted for removal should the process be stopped or crash. */
struct Temporary
{
    int fd = -1;
    juce::File file;
    juce::String error;
};
Temporary createBeside (const juce::File& target, mode_t mode);

/** Closes the temporary and renames it over target, after checking target once more. Empty, or
    why not (the temporary is then removed). */
juce::String moveInto (Temporary& temporary, const juce::File& target);

/** Closes and removes the temporary. */
void discard (Temporary& temporary);

/** Replaces target with the bytes through a temporary beside it (created with mode, less the
    umask), so a failure leaves the old file as it was. Empty, or why not. */
juce::String replaceWith (const juce::File& target, const void* data, size_t size, mode_t mode);

/** Writes all of the bytes; false on a short or failed write (a full disk, a size limit). */
bool writeAll (int fd, const void* data, size_t size);

/** Empty when path names a regular file (links followed); otherwise why not ("... is a FIFO, not
    a file"). Never opens the file, so a FIFO cannot block. */
juce::String whyNotRegularFile (const juce::File& path);

/** Reads a whole regular file of at most maxBytes into out. Opens without blocking, refuses
    anything that is not a regular file and, with noLinks, a symbolic link. Empty, or why not. */
juce::String readRegular (const juce::File& path, size_t maxBytes, juce::MemoryBlock& out, bool noLinks = false);

/** Unlinks every temporary still open, with the calls a signal handler may make. */
void removeTemporariesNow();

/** What a file's type is called in messages: "a folder", "a FIFO", "a device"... */
juce::String describeType (mode_t mode);

/** Removes temporaries and private folders that processes of this user which no longer run left
    in folder (after SIGKILL, a power cut): names "<prefix><pid>-..." owned by this user. */
void removeLeftovers (const juce::File& folder, const juce::String& prefix);
}
