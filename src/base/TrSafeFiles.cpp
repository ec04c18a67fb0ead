/*
 * Creates temporaries beside a target with exclusive, non-following opens and renames them into
 * place. It reads only regular files and removes temporaries left by this process or by dead ones.
 * Each temporary is noted in a fixed eight-slot table when created and forgotten when moved or
 * discarded, so removeTemporariesNow can unlink what remains from a signal handler. The expected
 * order is createBeside, writeAll on its fd, then moveInto or discard; replaceWith does all of
 * this for a buffer.
 */
#include "TrSafeFiles.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace TrSafeFiles
{
namespace
{
// Paths of the temporaries in progress, in fixed storage: a stop or crash handler unlinks them
// without allocating.
struct NotedPath
{
    // Claimed by compare-exchange, so concurrent note calls never share a slot. When all eight
    // slots are taken, the file goes unnoted.
    std::atomic<bool> used { false };
    pid_t owner = 0;  // a forked child that ends never removes its parent's files
    char path[PATH_MAX] {};
};
std::array<NotedPath, 8> noted;

void note (const juce::File& file)
{
    for (auto& slot : noted)
    {
        auto expected = false;
        if (slot.used.compare_exchange_strong (expected, true))
        {
            // The first byte goes in last: a handler meanwhile sees an empty path, never half of one.
            char path[PATH_MAX] {};
            file.getFullPathName().copyToUTF8 (path, sizeof (path));
            slot.path[0] = '\0';
            slot.owner = getpid();
            std::memcpy (slot.path + 1, path + 1, sizeof (path) - 1);
            slot.path[0] = path[0];
            return;
        }
    }
}

// Frees every used slot holding this exact path, clearing the path first so a handler no longer
// sees a name being released.
void forget (const juce::File& file)
{
    const auto path = file.getFullPathName();
    for (auto& slot : noted)
        if (slot.used && path == juce::String::fromUTF8 (slot.path))
        {
            slot.path[0] = '\0';
            slot.used = false;
        }
}

juce::String randomTag()
{
    unsigned char bytes[6] {};
    // Six random bytes give a 12-character hex tag. If getrandom returns fewer, JUCE's system
    // random fills the bytes instead.
    if (getrandom (bytes, sizeof (bytes), 0) != static_cast<ssize_t> (sizeof (bytes)))
        juce::Random::getSystemRandom().fillBitsRandomly (bytes, sizeof (bytes));
    return juce::String::toHexString (bytes, sizeof (bytes), 0);
}

juce::String systemError()
{
    return juce::String (std::strerror (errno));
}

bool pidRuns (int pid)
{
    // Signal 0 only checks for existence; EPERM means the pid exists under another user, so it
    // counts as running.
    return kill (pid, 0) == 0 || errno == EPERM;
}
}

juce::String describeType (mode_t mode)
{
    if (S_ISDIR (mode))  return "a folder";
    if (S_ISFIFO (mode)) return "a FIFO";
    if (S_ISCHR (mode) || S_ISBLK (mode)) return "a device";
    if (S_ISSOCK (mode)) return "a socket";
    if (S_ISLNK (mode))  return "a symbolic link";
    return "not a regular file";
}

juce::String whyNotReplaceable (const juce::File& target)
{
    struct stat info {};
    // lstat does not follow a final link, so a link is judged, and later replaced, as a link. A
    // missing target is accepted; any other lstat error is reported.
    if (lstat (target.getFullPathName().toRawUTF8(), &info) != 0)
        return errno == ENOENT ? juce::String() : target.getFullPathName() + ": " + systemError();
    if (S_ISREG (info.st_mode) || S_ISLNK (info.st_mode))
        return {};
    return target.getFullPathName() + " is " + describeType (info.st_mode) + ", not a file - it is left as it is";
}

Temporary createBeside (const juce::File& target, mode_t mode)
{
    Temporary made;
    const auto folder = target.getParentDirectory();
    const auto prefix = "." + target.getFileName() + ".";
    removeLeftovers (folder, prefix);
    const auto stem = prefix + juce::String (static_cast<int> (getpid())) + "-";
    // Names look like ".report.csv.4242-0a1b2c3d4e5f.part". Up to 100 tags are tried while a name
    // already exists; any other open error stops at once.
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        const auto candidate = folder.getChildFile (stem + randomTag() + ".part");
        const auto fd = open (candidate.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0)
        {
            made.fd = fd;
            made.file = candidate;
            note (candidate);
            return made;
        }
        if (errno != EEXIST)
            break;
    }
    made.error = "cannot create a file in " + folder.getFullPathName() + ": " + systemError();
    return made;
}

void discard (Temporary& temporary)
{
    if (temporary.fd >= 0)
        close (temporary.fd);
    temporary.fd = -1;
    // A default juce::File marks no file, so a temporary that was already moved or discarded is
    // not unlinked again.
    if (temporary.file != juce::File())
    {
        unlink (temporary.file.getFullPathName().toRawUTF8());
        forget (temporary.file);
    }
    temporary.file = juce::File();
}

juce::String moveInto (Temporary& temporary, const juce::File& target)
{
    juce::String problem;
    // Write errors can first surface at close, so a failing close rejects the content.
    if (temporary.fd >= 0 && close (temporary.fd) != 0)
        problem = "the disk did not take all of it: " + systemError();
    temporary.fd = -1;

    // The target may have changed while the content was made.
    if (problem.isEmpty())
        problem = whyNotReplaceable (target);
    // rename replaces the target in one step, so readers see either the old file or the new one.
    if (problem.isEmpty()
        && rename (temporary.file.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) != 0)
        problem = "could not rename the finished file into place: " + systemError();

    if (problem.isNotEmpty())
    {
        discard (temporary);
        return problem;
    }
    // After the rename the temporary's name is the target's, so only the note is dropped and
    // nothing is unlinked.
    forget (temporary.file);
    temporary.file = juce::File();
    return {};
}

juce::String replaceWith (const juce::File& target, const void* data, size_t size, mode_t mode)
{
    // Checked before any writing, so nothing is created for a target that would be refused;
    // moveInto checks again before renaming.
    if (const auto refusal = whyNotReplaceable (target); refusal.isNotEmpty())
        return refusal;

    auto temporary = createBeside (target, mode);
    if (temporary.fd < 0)
        return temporary.error;

    if (! writeAll (temporary.fd, data, size))
    {
        const auto written = temporary.file.getSize();
        discard (temporary);
        return "the disk took only " + juce::String (written) + " of " + juce::String (static_cast<juce::int64> (size)) + " bytes";
    }
    return moveInto (temporary, target);
}

bool writeAll (int fd, const void* data, size_t size)
{
    const auto* bytes = static_cast<const char*> (data);
    while (size > 0)
    {
        const auto written = write (fd, bytes, size);
        // An interrupted write is retried. A zero-byte write counts as failure, so a disk that
        // takes nothing ends the loop.
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes += written;
        size -= static_cast<size_t> (written);
    }
    return true;
}

juce::String whyNotRegularFile (const juce::File& path)
{
    struct stat info {};
    if (stat (path.getFullPathName().toRawUTF8(), &info) != 0)
        return path.getFullPathName() + ": " + systemError();
    if (! S_ISREG (info.st_mode))
        return path.getFullPathName() + " is " + describeType (info.st_mode) + ", not a file";
    return {};
}

juce::String readRegular (const juce::File& path, size_t maxBytes, juce::MemoryBlock& out, bool noLinks)
{
    const auto name = path.getFullPathName();
    // O_NONBLOCK keeps the open of a FIFO from waiting for a writer. With noLinks, O_NOFOLLOW
    // makes a final symbolic link fail with ELOOP.
    const auto fd = open (name.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | (noLinks ? O_NOFOLLOW : 0));
    if (fd < 0)
        return errno == ELOOP ? name + " is a symbolic link - it is not read" : name + ": " + systemError();

    juce::String problem;
    struct stat info {};
    // The checks use the opened descriptor, so the file that is read is the same file that was
    // checked.
    if (fstat (fd, &info) != 0)
        problem = name + ": " + systemError();
    else if (! S_ISREG (info.st_mode))
        problem = name + " is " + describeType (info.st_mode) + ", not a file";
    else if (static_cast<unsigned long long> (info.st_size) > maxBytes)
        problem = name + " is too large (" + juce::String (static_cast<juce::int64> (info.st_size)) + " bytes; at most "
                + juce::String (static_cast<juce::int64> (maxBytes)) + ")";
    else
    {
        out.setSize (static_cast<size_t> (info.st_size));
        size_t got = 0;
        while (got < out.getSize())
        {
            const auto n = read (fd, static_cast<char*> (out.getData()) + got, out.getSize() - got);
            if (n < 0 && errno == EINTR)
                continue;
            // End of file before the fstat size, as when the file shrank, stops the loop and is
            // reported below.
            if (n <= 0)
                break;
            got += static_cast<size_t> (n);
        }
        if (got != out.getSize())
            problem = name + ": read only " + juce::String (static_cast<juce::int64> (got)) + " of "
                    + juce::String (static_cast<juce::int64> (out.getSize())) + " bytes";
    }
    close (fd);
    return problem;
}

void removeTemporariesNow()
{
    // Calls only getpid and unlink, both allowed in a signal handler. Slots noted by another pid
    // are left alone.
    for (auto& slot : noted)
        if (slot.used && slot.path[0] != '\0' && slot.owner == getpid())
            unlink (slot.path);
}

void removeLeftovers (const juce::File& folder, const juce::String& prefix)
{
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, prefix + "*", juce::File::findFilesAndDirectories))
    {
        const auto file = entry.getFile();
        const auto rest = file.getFileName().substring (prefix.length());
        const auto pid = rest.upToFirstOccurrenceOf ("-", false, false);
        // The text between the prefix and the first '-' must be a pid of a process that no longer
        // runs. An entry for pid 4242 is kept while 4242 is alive.
        if (pid.isEmpty() || ! pid.containsOnly ("0123456789") || pidRuns (pid.getIntValue()))
            continue;

        struct stat info {};
        // Entries owned by other users are skipped, and lstat keeps links from being followed.
        if (lstat (file.getFullPathName().toRawUTF8(), &info) != 0 || info.st_uid != getuid())
            continue;
        // Folders are removed whole; among other entries, only regular .part files are unlinked.
        if (S_ISDIR (info.st_mode))
            file.deleteRecursively (false);
        else if (S_ISREG (info.st_mode) && file.getFileName().endsWith (".part"))
            unlink (file.getFullPathName().toRawUTF8());
    }
}
}
