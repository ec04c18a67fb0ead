/*
 * Lets one process hold an exclusive flock on the lock file for its whole life and write its pid
 * there; a later start gets that pid back instead. raise sends SIGUSR1 only to a process running
 * this same executable, and listenForRaise turns that signal into a byte on a self-pipe, read by
 * the JUCE event loop, which then runs the callback.
 */
#include "TrWindowLock.h"

#include <juce_events/juce_events.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace TrWindowLock
{
namespace
{
// The self-pipe: the handler only writes to end 1, and end 0 is read on the message thread; -1
// means not yet created.
int raisePipe[2] { -1, -1 };

void handleRaise (int)
{
    const char byte = 1;
    [[maybe_unused]] const auto written = write (raisePipe[1], &byte, 1);
}

juce::String executableOf (int pid)
{
    char path[4096] {};
    const auto length = readlink (("/proc/" + juce::String (pid) + "/exe").toRawUTF8(), path, sizeof (path) - 1);
    return length > 0 ? juce::String::fromUTF8 (path, static_cast<int> (length)) : juce::String();
}
}

Outcome take (const juce::File& lockFile)
{
    Outcome outcome;
    lockFile.getParentDirectory().createDirectory();
    const auto fd = open (lockFile.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
    {
        outcome.problem = "cannot open " + lockFile.getFullPathName() + ": " + juce::String (std::strerror (errno));
        return outcome;
    }

    // LOCK_NB makes a held lock fail at once with EWOULDBLOCK instead of waiting.
    if (flock (fd, LOCK_EX | LOCK_NB) != 0)
    {
        char text[32] {};
        const auto length = pread (fd, text, sizeof (text) - 1, 0);
        // trim and getIntValue give 0 for empty or unreadable text, and so no holder.
        outcome.holder = length > 0 ? juce::String::fromUTF8 (text, static_cast<int> (length)).trim().getIntValue() : 0;
        close (fd);
        if (errno != EWOULDBLOCK && outcome.holder == 0)
            outcome.problem = "cannot lock " + lockFile.getFullPathName() + ": " + juce::String (std::strerror (errno));
        return outcome;
    }

    // Kept open (and so locked) until the process ends.
    const auto pid = juce::String (static_cast<int> (getpid())) + "\n";
    // Truncating first keeps a longer old pid from leaving stray digits after the new one.
    [[maybe_unused]] const auto truncated = ftruncate (fd, 0);
    [[maybe_unused]] const auto written = pwrite (fd, pid.toRawUTF8(), pid.getNumBytesAsUTF8(), 0);
    outcome.taken = true;
    return outcome;
}

void raise (int pid)
{
    // Only a TESTRIG gets the signal: an unrelated process would be ended by it.
    const auto own = executableOf (static_cast<int> (getpid()));
    if (pid > 1 && own.isNotEmpty() && executableOf (pid) == own)
        kill (pid, SIGUSR1);
}

void listenForRaise (std::function<void()> onRaise)
{
    if (raisePipe[0] >= 0 || pipe2 (raisePipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;

    juce::LinuxEventLoop::registerFdCallback (raisePipe[0], [callback = std::move (onRaise)] (int fd) {
        char bytes[16];
        // Drains every pending byte, so signals that arrive together give one callback.
        while (read (fd, bytes, sizeof (bytes)) > 0) {}
        callback();
    });

    struct sigaction action {};
    action.sa_handler = handleRaise;
    action.sa_flags = SA_RESTART;
    sigemptyset (&action.sa_mask);
    sigaction (SIGUSR1, &action, nullptr);
}
}
