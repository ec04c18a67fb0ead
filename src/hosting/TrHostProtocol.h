#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstdint>

/** What the window and a plugin host process (TESTRIG --plugin-host) share: the block region in
    shared memory, with its per-block handshake, and the framed messages of the control socket. */
namespace TrHostProtocol
{
/** The hidden mode flag that starts a plugin host. */
inline constexpr const char* modeFlag = "--plugin-host";

/** The host process finds its control socket and its block region at these descriptors. */
inline constexpr int socketFd = 200;
inline constexpr int regionFd = 201;

/** Parameter changes a block carries to the host; more wait for the next block. */
inline constexpr int maxChangesPerBlock = 256;

/** Blocks one crossing carries at most (an offline render's run of blocks; live plays one). */
inline constexpr int maxBlocksPerCrossing = 64;

struct ParamChange
{
    std::int32_t index;
    float value;
};

/** The head of the block region; the audio follows it, channel after channel, each
    capacitySamples long. Written by one side at a time, as the handshake hands the block over. */
struct Block
{
    /** Futex words: the window counts requests up, the host sets done to the request it served. */
    std::atomic<std::uint32_t> request;
    std::atomic<std::uint32_t> done;
    /** How many sleep on each word: a wake is a system call, made only when someone sleeps. */
    std::atomic<std::uint32_t> requestSleepers;
    std::atomic<std::uint32_t> doneSleepers;
    /** The core each side last waited on: spinning on the core the other side needs only keeps
        it from answering. */
    std::atomic<std::int32_t> windowCpu;
    std::atomic<std::int32_t> hostCpu;
    /** Set by the window when the host is gone, so a waiter wakes at once. */
    std::atomic<std::uint32_t> hostGone;
    /** numBlocks blocks of numSamples each, one after another in each channel. */
    std::int32_t numSamples, numBlocks, numChannels;
    std::int32_t capacitySamples, capacityChannels;
    std::int32_t numChanges;
    ParamChange changes[maxChangesPerBlock];
    /** How the host times each block's processBlock: by its thread's CPU clock (a block on its
        own, as PERF times one) or by the steady clock (a run of an offline render, as a render
        here times its blocks; the CPU clock is a system call per reading). */
    std::int32_t timedByCpu;
    /** Written by the host after each block: its latency as the plugin reports it, the seconds
        the plugin's processBlock took on the host's thread, and how many blocks of the crossing
        are done (a run of blocks is late only when a block of it is). */
    std::atomic<std::int64_t> latency;
    double blockSeconds[maxBlocksPerCrossing];
    std::atomic<std::int32_t> blocksDone;
    /** Written by the host's crash handler and its exit guard, read by the window when it ends:
        the signal, whether exit() was called, and on which thread (set beside blockThread, the
        thread that runs the blocks, it tells a crash in processing from one in a request). */
    std::atomic<std::int32_t> fatalSignal;
    std::atomic<std::int32_t> calledExit;
    std::atomic<std::int32_t> fatalThread;
    std::atomic<std::int32_t> blockThread;
};

std::size_t regionBytes (int channels, int samples);
float* channelData (Block& block, int channel);

/** How a wait spins before it sleeps: busy (no system call: an audio callback) or, after a short
    busy start, yielding the core at each turn (with two cores, a busy spin can hold the core that
    the other side needs to answer). */
enum class Spin
{
    busy,
    yielding
};

/** One side's wait in the handshake: the word it waits on, how many sleep on that word, and the
    cores it and the other side last waited on. */
struct Waiter
{
    std::atomic<std::uint32_t>& word;
    std::atomic<std::uint32_t>& sleepers;
    std::atomic<std::int32_t>& cpu;
    const std::atomic<std::int32_t>& otherCpu;
};

/** The window waits for its block to be done; the host waits for the next request. */
Waiter windowWaiter (Block& block);
Waiter hostWaiter (Block& block);

/** Waits until the waiter's word differs from seen, a wake comes, or the timeout (ms, negative:
    none) passes; false only when the timeout passed. It spins for spinMs first (the other side
    often answers sooner than a sleep and a wake take across processes), then sleeps on the word.
    While the other side last waited on this core, a spin only yields (or, busy, sleeps at once). */
bool waitWhileEquals (const Waiter& waiter, std::uint32_t seen, double timeoutMs, double spinMs, Spin spin);

/** How long to spin for an answer expected after about expectedMs (the last one's wait): a little
    longer than that, up to 2 ms; a longer wait sleeps at once. */
double spinFor (double expectedMs) noexcept;
/** Wakes whoever sleeps on the waiter's word (set before); nothing when nobody does. */
void wake (const Waiter& waiter);

enum class Request : std::int32_t
{
    load = 1, prepare, release, reset, nonRealtime, layoutSupported, getState, setState, paramText, paramFromText,
    setParams, setProgram, programName, showEditor, closeEditor, quit
};

/** Requests the host serves on its message thread whatever thread the window asked from: they
    make or show the plugin's windows, or make and end the plugin. Every request carries, after
    its code, whether the window asked from its message thread. */
bool needsMessageThread (Request request);

enum class Kind : std::int32_t
{
    reply = 1, paramValues, editorClosed
};

/** How a load names its plugin. */
enum class LoadBy : std::int32_t
{
    file = 1, argument, description
};

/** Writes one frame (length, then payload); false when the socket is closed. */
bool sendFrame (int fd, const juce::MemoryBlock& payload);

/** Reads one frame; false on end of stream or error. */
bool readFrame (int fd, juce::MemoryBlock& payload);

void writeLayout (juce::OutputStream& out, const juce::AudioProcessor::BusesLayout& layout);
juce::AudioProcessor::BusesLayout readLayout (juce::InputStream& in);

/** The plugin's structure a proxy mirrors: buses, parameters, programs and MIDI. Not whether it
    has an editor: JUCE's VST3 host makes the plugin's view to find out, and a plugin whose editor
    crashes would then crash while loading. */
struct Structure
{
    struct Param
    {
        juce::String name, label;
        float value = 0.0f, defaultValue = 0.0f;
        int numSteps = 0;
        bool discrete = false, boolean = false, automatable = true, meta = false;
        juce::AudioProcessorParameter::Category category = juce::AudioProcessorParameter::genericParameter;
    };

    struct Bus
    {
        juce::String name;
        juce::AudioChannelSet layout;
        bool enabled = true;
    };

    std::vector<Bus> inputs, outputs;
    std::vector<Param> params;
    int bypassIndex = -1;
    int numPrograms = 1, currentProgram = 0;
    bool acceptsMidi = false, producesMidi = false;
    double tailSeconds = 0.0;
    std::int64_t latency = 0;

    static Structure of (juce::AudioPluginInstance& instance, std::int64_t reportedLatency);
    void write (juce::OutputStream& out) const;
    static Structure read (juce::InputStream& in);
};
}
