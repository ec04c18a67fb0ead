#pragma once

#include "TrHostProtocol.h"

#include <condition_variable>
#include <mutex>
#include <thread>

/** The window's end of one plugin host process: the child itself, its control socket, the block
    region shared with it, and the watch that notices its end. The child is reaped whatever way it
    ends, and nothing it had (region, socket) outlives this object. */
class TrHostProcess final
{
public:
    /** Starts a host for slot 0 (A) or 1 (B); null with error when it cannot be started. */
    static std::unique_ptr<TrHostProcess> start (int slotIndex, juce::String& error);

    /** Stops the host if stop() was not called. */
    ~TrHostProcess();

    /** Asks the host to unload its plugin and quit, waits a while, then kills it; reaps it either
        way. Empty when it quit as asked, else how it ended (endReason). onGone is not called. */
    juce::String stop();

    /** The executable started as the host (and to describe plugins for the scan): this one,
        unless a test names TESTRIG's. */
    static void setExecutable (const juce::File& executable);
    static const juce::File& executable();

    /** Sends a request and waits for its reply (timeoutMs, negative: no limit); false when the host
        ended or stopped answering meanwhile (it is then killed). `doing` names the request for the
        report of that end ("restoring its state"). */
    bool call (TrHostProtocol::Request request, const std::function<void (juce::OutputStream&)>& arguments,
               juce::MemoryBlock& reply, const char* doing, double timeoutMs);

    TrHostProtocol::Block& block() noexcept { return *region; }

    /** Hands the block (or run of blocks) over to the host and waits for it (see
        TrRemotePlugin::processBlock); false when the host ended or one block took longer than
        timeoutMs. */
    std::uint32_t post() noexcept;
    bool waitFor (std::uint32_t request, double timeoutMs, TrHostProtocol::Spin spin) noexcept;

    /** Gives the host up as hung: kills it; its end is reported as "stopped answering while doing".
        Unless told not to (an audio callback), waits until its end is noted. */
    void abandon (const char* doing, bool waitForEnd = true) noexcept;

    /** Whether a block is out with the host ("processing audio") or not (idle), for the report
        of its end; set by the proxy around blocks. */
    std::atomic<const char*> doing { idle };
    static constexpr const char* idle = "idle";

    /** When the plugin's editor was opened (ms of juce::Time::getMillisecondCounterHiRes), 0 while
        it is closed: an end while nothing else was asked is then told as the editor's. */
    std::atomic<double> editorOpenedMs { 0.0 };

    bool isGone() const noexcept { return gone.load(); }

    /** How the host ended, once it has: "crashed while processing audio (SIGSEGV)",
        "stopped answering while restoring its state", "ended its process while idle (exit status 3)". */
    juce::String endReason() const;

    int pid() const noexcept { return childPid; }

    /** Called on the watch's thread: an event the host sent, and the host's end. */
    std::function<void (TrHostProtocol::Kind, juce::MemoryInputStream&)> onEvent;
    std::function<void()> onGone;

private:
    TrHostProcess() = default;
    void watch();
    void noteEnd();
    const char* whatWasDone() const;

    int childPid = -1, socket = -1, regionFile = -1;
    TrHostProtocol::Block* region = nullptr;
    std::size_t regionSize = 0;
    std::thread watcher;

    std::mutex callLock;
    std::mutex replyLock;
    std::condition_variable replied;
    bool hasReply = false;
    juce::MemoryBlock reply;

    std::atomic<bool> gone { false }, stopping { false };
    double lastBlockMs = 0.0;
    std::atomic<const char*> abandonedWhile { nullptr };
    std::atomic<const char*> requested { nullptr };
    const char* endedWhile = idle;
    int exitStatus = 0;

    JUCE_DECLARE_NON_COPYABLE (TrHostProcess)
};
