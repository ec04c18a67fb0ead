/*
 * Runs a plugin host in a child process and talks to it two ways: framed requests and replies over
 * a socket pair, and audio blocks through a shared memory region. start spawns the chosen
 * executable with the mode flag and a slot letter, hands it the socket and region on fixed
 * descriptors, and starts a watcher thread. The watcher passes replies to call, which waits for
 * them under a timeout, and other frames to onEvent; when the socket closes it reaps the child.
 * post and waitFor hand blocks over through counters in the region, and endReason words how the
 * host ended.
 */
#include "TrHostProcess.h"

#include "base/TrClocks.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace
{
// Room for any layout a measurement uses; untouched pages of the region cost nothing.
constexpr int capacityChannels = 64;
constexpr int capacitySamples = 8192;

constexpr double quitWaitMs = 5000.0;
// Within 3 s of the editor opening, a fault counts as opening it; after that, as showing it.
constexpr double editorSettleMs = 3000.0;

juce::File& executableFile()
{
    // Defaults to the running executable; setExecutable may point start at another one.
    static juce::File file = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
    return file;
}

juce::String signalName (int signal)
{
    // sigabbrev_np gives the short name without the SIG prefix, such as SEGV, or null for a number
    // it does not know.
    if (const auto* abbreviation = sigabbrev_np (signal))
        return juce::String ("SIG") + abbreviation;
    return "signal " + juce::String (signal);
}

void closeIfOpen (int& fd)
{
    if (fd >= 0)
        close (fd);
    fd = -1;
}
}

void TrHostProcess::setExecutable (const juce::File& file)
{
    executableFile() = file;
}

const juce::File& TrHostProcess::executable()
{
    return executableFile();
}

std::unique_ptr<TrHostProcess> TrHostProcess::start (int slotIndex, juce::String& error)
{
    std::unique_ptr<TrHostProcess> host (new TrHostProcess());
    int pair[2] = { -1, -1 };
    // Close-on-exec keeps the region out of the child except through the dup2 below, whose copy
    // has the flag cleared.
    host->regionFile = memfd_create ("TESTRIG block", MFD_CLOEXEC);
    host->regionSize = TrHostProtocol::regionBytes (capacityChannels, capacitySamples);
    if (host->regionFile < 0 || ftruncate (host->regionFile, static_cast<off_t> (host->regionSize)) != 0
        || socketpair (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
    {
        error = juce::String ("could not start a plugin host: ") + juce::String (std::strerror (errno));
        return nullptr;
    }
    host->socket = pair[0];

    // Mapped and set up before the spawn, so the fields below are in place before the child can
    // read them.
    auto* mapped = mmap (nullptr, host->regionSize, PROT_READ | PROT_WRITE, MAP_SHARED, host->regionFile, 0);
    if (mapped == MAP_FAILED)
    {
        close (pair[1]);
        error = juce::String ("could not start a plugin host: ") + juce::String (std::strerror (errno));
        return nullptr;
    }
    // Constructs the Block in place at the start of the shared mapping.
    host->region = new (mapped) TrHostProtocol::Block();
    host->region->capacityChannels = capacityChannels;
    host->region->capacitySamples = capacitySamples;
    host->region->windowCpu = -1;
    host->region->hostCpu = -1;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    // The child finds its end of the socket and the region at the descriptor numbers the protocol
    // fixes.
    posix_spawn_file_actions_adddup2 (&actions, pair[1], TrHostProtocol::socketFd);
    posix_spawn_file_actions_adddup2 (&actions, host->regionFile, TrHostProtocol::regionFd);

    const auto path = executableFile().getFullPathName().toStdString();
    // Slot 0 becomes "A" and slot 1 becomes "B".
    const std::string slot (1, static_cast<char> ('A' + slotIndex));
    char* argv[] = { const_cast<char*> (path.c_str()), const_cast<char*> (TrHostProtocol::modeFlag), const_cast<char*> (slot.c_str()), nullptr };
    pid_t pid = -1;
    const auto failed = posix_spawn (&pid, path.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy (&actions);
    // Once the parent drops the child's end, the socket closes when the child ends, which is what
    // watch waits for.
    close (pair[1]);
    if (failed != 0)
    {
        error = "could not start a plugin host (" + executableFile().getFullPathName() + "): " + juce::String (std::strerror (failed));
        return nullptr;
    }

    host->childPid = pid;
    // The watcher holds a raw pointer; stop, called by the destructor, joins it before the object
    // goes.
    host->watcher = std::thread ([raw = host.get()] { raw->watch(); });
    return host;
}

TrHostProcess::~TrHostProcess()
{
    // stop comes first, since it still uses the socket and reads the region that are released
    // after it.
    stop();
    closeIfOpen (socket);
    closeIfOpen (regionFile);
    if (region != nullptr)
        munmap (region, regionSize);
}

juce::String TrHostProcess::stop()
{
    // Only the first call does the stopping; later calls return empty.
    if (stopping.exchange (true))
        return {};

    juce::MemoryBlock ignored;
    // Quit is asked only of a running host, which gets up to 5 s to reply.
    const auto asked = ! gone && call (TrHostProtocol::Request::quit, {}, ignored, "being unloaded", quitWaitMs);
    // It ends on its own after the reply; one that does not is ended.
    for (int waited = 0; asked && ! gone && waited < 500; ++waited)
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    if (! gone)
        abandon ("being unloaded");

    if (watcher.joinable())
        watcher.join();
    // Clean only when quit was answered, nothing was abandoned, the process exited with status 0
    // and the host recorded neither a crash nor an exit call; otherwise endReason words what
    // happened.
    const auto clean = asked && abandonedWhile.load() == nullptr && WIFEXITED (exitStatus) && WEXITSTATUS (exitStatus) == 0
                    && region->fatalSignal.load() == 0 && region->calledExit.load() == 0;
    return clean ? juce::String() : endReason();
}

bool TrHostProcess::call (TrHostProtocol::Request request, const std::function<void (juce::OutputStream&)>& arguments,
                          juce::MemoryBlock& replyOut, const char* what, double timeoutMs)
{
    // One request at a time; a second caller waits here.
    const std::lock_guard<std::mutex> one (callLock);
    if (gone)
        return false;

    juce::MemoryOutputStream out;
    out.writeInt (static_cast<int> (request));
    // Tells the host whether the caller is on the message thread.
    out.writeBool (juce::MessageManager::existsAndIsCurrentThread());
    if (arguments)
        arguments (out);

    // Labels the request, so an end during it is reported as happening while doing this.
    requested = what;
    {
        const std::lock_guard<std::mutex> hold (replyLock);
        // Cleared before sending, so an earlier reply cannot answer this request.
        hasReply = false;
    }

    auto answered = TrHostProtocol::sendFrame (socket, out.getMemoryBlock());
    if (answered)
    {
        std::unique_lock<std::mutex> hold (replyLock);
        const auto ready = [this] { return hasReply || gone.load(); };
        // A negative timeout waits until the reply arrives or the host ends.
        if (timeoutMs < 0.0)
            replied.wait (hold, ready);
        else
            replied.wait_for (hold, std::chrono::duration<double, std::milli> (timeoutMs), ready);
        answered = hasReply;
        if (answered)
            replyOut = std::move (reply);
    }

    // No reply in time means the host is treated as hung and killed, with what it was asked kept
    // as the reason.
    if (! answered && ! gone)
        abandon (what);
    requested = nullptr;
    return answered;
}

std::uint32_t TrHostProcess::post() noexcept
{
    // Each post raises the request counter by one, and waitFor is done when the host's done
    // counter equals the number returned.
    const auto request = region->request.load (std::memory_order_relaxed) + 1;
    region->request.store (request);
    TrHostProtocol::wake (TrHostProtocol::hostWaiter (*region));
    return request;
}

bool TrHostProcess::waitFor (std::uint32_t request, double timeoutMs, TrHostProtocol::Spin spin) noexcept
{
    const auto start = steadyMsNow();
    // The time allowed runs from the last block of the crossing that the host finished.
    auto since = start;
    auto blocksDone = region->blocksDone.load (std::memory_order_relaxed);
    for (;;)
    {
        const auto done = region->done.load (std::memory_order_acquire);
        if (done == request)
        {
            // The whole wait is kept as lastBlockMs, which sets how long the next wait spins
            // before it sleeps.
            lastBlockMs = steadyMsNow() - start;
            return true;
        }
        // Each finished block restarts the clock: with a 100 ms timeout and 30 ms blocks, a
        // crossing of many blocks keeps waiting as long as each block arrives in time.
        if (const auto now = region->blocksDone.load (std::memory_order_relaxed); now != blocksDone)
        {
            blocksDone = now;
            since = steadyMsNow();
        }
        const auto left = timeoutMs - (steadyMsNow() - since);
        // Gives up at once when the watch has marked the host gone.
        if (region->hostGone.load() != 0 || left <= 0.0)
            return false;
        // Waits on the done word; the watch wakes it when the host goes. A block takes about as
        // long as the last one: spun for, not slept through. A wait that times out is judged
        // above, by the blocks the host finished meanwhile.
        TrHostProtocol::waitWhileEquals (TrHostProtocol::windowWaiter (*region), done, left, TrHostProtocol::spinFor (lastBlockMs), spin);
    }
}

void TrHostProcess::abandon (const char* what, bool waitForEnd) noexcept
{
    const char* none = nullptr;
    // Keeps only the first reason; later abandons leave it as it is.
    abandonedWhile.compare_exchange_strong (none, what);
    if (childPid <= 0 || gone)
        return;
    // SIGKILL cannot be caught, so even a hung host ends; with waitForEnd the caller then waits up
    // to about 2 s, in 1 ms steps, for watch to note the end.
    kill (childPid, SIGKILL);
    // A killed process ends at once; the watch notes it as soon as the socket closes.
    for (int waited = 0; waitForEnd && ! gone && waited < 2000; ++waited)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
}

void TrHostProcess::watch()
{
    juce::MemoryBlock frame;
    // Each frame starts with its kind; the loop ends when the socket closes or a frame cannot be
    // read.
    while (TrHostProtocol::readFrame (socket, frame))
    {
        juce::MemoryInputStream in (frame, false);
        const auto kind = static_cast<TrHostProtocol::Kind> (in.readInt());
        if (kind == TrHostProtocol::Kind::reply)
        {
            const std::lock_guard<std::mutex> hold (replyLock);
            // The reply body is the frame after its 4-byte kind.
            reply = juce::MemoryBlock (static_cast<const char*> (frame.getData()) + sizeof (std::int32_t), frame.getSize() - sizeof (std::int32_t));
            hasReply = true;
            replied.notify_all();
        }
        else if (onEvent)
        {
            // Events are handled on this watcher thread, with the stream just past the kind.
            onEvent (kind, in);
        }
    }

    noteEnd();
}

void TrHostProcess::noteEnd()
{
    // The socket closes when the process ends (or ends its side, which it does only then).
    int status = 0;
    // Reaps the child, waiting again when a signal interrupts the wait.
    while (waitpid (childPid, &status, 0) < 0 && errno == EINTR)
        ;
    exitStatus = status;
    // Worked out before gone is set, while requested and doing still show what was under way.
    endedWhile = whatWasDone();
    {
        const std::lock_guard<std::mutex> hold (replyLock);
        // Set under the reply lock, so a waiting call wakes and sees it.
        gone = true;
        replied.notify_all();
    }
    // Lets a waitFor sleeping on the window's word return false at once.
    region->hostGone.store (1);
    TrHostProtocol::wake (TrHostProtocol::windowWaiter (*region));
    // onGone reports only an end that nobody asked for.
    if (onGone && ! stopping)
        onGone();
}

const char* TrHostProcess::whatWasDone() const
{
    // The thread a crash or exit() hit tells a block from a request; without it, what was out.
    const auto thread = region->fatalThread.load();
    const auto* request = requested.load();
    // A fault on the audio thread is put down to processing audio, even while a request is out.
    if (thread != 0 && thread == region->blockThread.load())
        return "processing audio";
    if (request != nullptr)
        return request;
    // A plugin builds its editor's view after it was asked to open it, as the window appears.
    if (const auto opened = editorOpenedMs.load(); opened > 0.0 && (thread != 0 || doing.load() == idle))
        return juce::Time::getMillisecondCounterHiRes() - opened < editorSettleMs ? "opening its editor" : "showing its editor";
    // A fault recorded outside both counts as idle; otherwise the recorded activity is given.
    return thread != 0 ? idle : doing.load();
}

juce::String TrHostProcess::endReason() const
{
    // Empty while the host still runs.
    if (! gone)
        return {};

    // A crash or an exit() the host had begun before it was given up is what happened, however
    // long its handlers then took.
    const auto signal = region->fatalSignal.load();
    if (signal != 0)
        return juce::String ("crashed while ") + endedWhile + " (" + signalName (signal) + ")";
    if (region->calledExit.load() != 0)
        return juce::String ("ended its process while ") + endedWhile + " (it called exit)";
    if (const auto* hung = abandonedWhile.load())
        return juce::String ("stopped answering while ") + hung;
    // Checked after abandonment, so the SIGKILL sent by abandon reads as stopped answering rather
    // than crashed.
    if (WIFSIGNALED (exitStatus))
        return juce::String ("crashed while ") + endedWhile + " (" + signalName (WTERMSIG (exitStatus)) + ")";
    return juce::String ("ended its process while ") + endedWhile + " (exit status " + juce::String (WEXITSTATUS (exitStatus)) + ")";
}
