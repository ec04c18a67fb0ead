/*
 * Implements the two channels between the window and a plugin host process: the shared block
 * region and the framed control socket. regionBytes and channelData lay the audio out after a
 * 64-byte-aligned head. waitWhileEquals and wake form the per-block handshake: a waiter spins,
 * then sleeps on a futex word, and it counts itself in a sleepers word so a waker only makes the
 * system call when someone sleeps. sendFrame and readFrame send length-prefixed messages through
 * writeAll and readAll, which retry on EINTR. Layouts and Structure are written field by field,
 * and each reader must take the fields in exactly the writer's order.
 */
#include "TrHostProtocol.h"

#include "base/TrClocks.h"

#include <cerrno>
#include <climits>
#include <ctime>
#include <linux/futex.h>
#include <sched.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace TrHostProtocol
{
namespace
{
// Rounds the head up to a multiple of 64 so the audio starts on a 64-byte boundary; a 1000-byte
// head, for example, becomes 1024.
constexpr std::size_t headBytes = (sizeof (Block) + 63) / 64 * 64;

// Shared between processes: the plain (not private) futex operations.
long futex (std::atomic<std::uint32_t>& word, int op, std::uint32_t value, const timespec* timeout)
{
    static_assert (sizeof (std::atomic<std::uint32_t>) == sizeof (std::uint32_t));
    // Plain futex operations are used, without the private flag, because the word lives in memory
    // mapped by two processes. The static_assert makes sure the atomic's address is the bare
    // 32-bit word the kernel compares.
    return syscall (SYS_futex, reinterpret_cast<std::uint32_t*> (&word), op, value, timeout, nullptr, 0);
}

bool writeAll (int fd, const void* data, std::size_t size)
{
    const auto* bytes = static_cast<const char*> (data);
    while (size > 0)
    {
        // With MSG_NOSIGNAL, a peer that has closed yields an EPIPE error and a false return
        // instead of a SIGPIPE that would end this process.
        const auto sent = send (fd, bytes, size, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        bytes += sent;
        size -= static_cast<std::size_t> (sent);
    }
    return true;
}

bool readAll (int fd, void* data, std::size_t size)
{
    auto* bytes = static_cast<char*> (data);
    while (size > 0)
    {
        const auto got = read (fd, bytes, size);
        if (got < 0 && errno == EINTR)
            continue;
        // A read of 0 means the other end closed, so a frame cut short is reported as failure.
        if (got <= 0)
            return false;
        bytes += got;
        size -= static_cast<std::size_t> (got);
    }
    return true;
}

// A sleep and a wake across processes cost tens of microseconds on a busy machine.
constexpr double shortestSpinMs = 0.05, longestSpinMs = 2.0;
// A yielding wait spins busily at first: most answers come within this, sooner than a yield.
constexpr double busyStartMs = 0.02;

// A frame longer than this is no message of ours: the stream is broken.
constexpr std::uint32_t longestFrame = 1u << 30;

void writeSet (juce::OutputStream& out, const juce::AudioChannelSet& set)
{
    const auto types = set.getChannelTypes();
    out.writeInt (types.size());
    for (auto type : types)
        out.writeInt (static_cast<int> (type));
}

juce::AudioChannelSet readSet (juce::InputStream& in)
{
    juce::AudioChannelSet set;
    const auto count = in.readInt();
    // The isExhausted test stops a corrupt count from driving reads past the end of the stream.
    for (int i = 0; i < count && ! in.isExhausted(); ++i)
        set.addChannel (static_cast<juce::AudioChannelSet::ChannelType> (in.readInt()));
    return set;
}
}

std::size_t regionBytes (int channels, int samples)
{
    // A zero channel or sample count still reserves one, so the region is never just a head. For
    // example, 2 channels of 512 samples need headBytes plus 4096 bytes.
    return headBytes + sizeof (float) * static_cast<std::size_t> (std::max (1, channels)) * static_cast<std::size_t> (std::max (1, samples));
}

float* channelData (Block& block, int channel)
{
    auto* audio = reinterpret_cast<float*> (reinterpret_cast<char*> (&block) + headBytes);
    // Channels are spaced by capacitySamples, not numSamples, so a run of blocks sits back to back
    // within each channel's span.
    return audio + static_cast<std::ptrdiff_t> (channel) * block.capacitySamples;
}

double spinFor (double expectedMs) noexcept
{
    // For example, an expected 0.5 ms gives min(2, 0.8) = 0.8 ms of spinning, and 1.5 ms gives the
    // 2 ms cap. An expected 2 ms or more spins only 0.05 ms before sleeping.
    return expectedMs < longestSpinMs ? std::min (longestSpinMs, 1.5 * expectedMs + shortestSpinMs) : shortestSpinMs;
}

Waiter windowWaiter (Block& block)
{
    // The window waits on done and publishes its own core, comparing it with the host's.
    // hostWaiter is the mirror image.
    return { block.done, block.doneSleepers, block.windowCpu, block.hostCpu };
}

Waiter hostWaiter (Block& block)
{
    return { block.request, block.requestSleepers, block.hostCpu, block.windowCpu };
}

bool waitWhileEquals (const Waiter& waiter, std::uint32_t seen, double timeoutMs, double spinMs, Spin spin)
{
    const auto start = steadyMsNow();
    const auto deadline = start + timeoutMs;
    auto yielding = false;
    for (int turn = 0; waiter.word.load (std::memory_order_acquire) == seen; ++turn)
    {
        // The clock and sched_getcpu are read only every 64 turns, so most turns are a single
        // pause or yield.
        if ((turn & 63) == 0)
        {
            const auto spun = steadyMsNow() - start;
            if (spun > spinMs)
                break;
            const auto cpu = sched_getcpu();
            waiter.cpu.store (cpu, std::memory_order_relaxed);
            const auto shared = cpu == waiter.otherCpu.load (std::memory_order_relaxed);
            // When the other side last waited on this core, a busy spin would keep it from
            // answering, so a busy wait goes straight to sleeping.
            if (shared && spin == Spin::busy)
                break;
            // Yielding begins after busyStartMs (0.02 ms), or at once when the core is shared.
            yielding = spin == Spin::yielding && (shared || spun > busyStartMs);
        }
        if (yielding)
            sched_yield();
        else
            __builtin_ia32_pause();
    }
    if (waiter.word.load (std::memory_order_acquire) != seen)
        return true;

    // Counted before the kernel compares the word: a waker that stored the word after this sees
    // the count (both are sequentially consistent), one that stored it before fails the compare.
    waiter.sleepers.fetch_add (1);
    auto changed = true;
    // A futex call that fails (the word already differs, a signal, or a timeout) returns here, and
    // the loop's test or the deadline decides what happens next.
    while (waiter.word.load() == seen)
    {
        timespec wait {};
        if (timeoutMs >= 0.0)
        {
            const auto left = deadline - steadyMsNow();
            if (left <= 0.0)
            {
                changed = false;
                break;
            }
            // Converts the milliseconds left into a timespec: for example, 1234.5 ms becomes
            // tv_sec 1 and tv_nsec 234500000.
            wait.tv_sec = static_cast<time_t> (left / 1000.0);
            wait.tv_nsec = static_cast<long> ((left - static_cast<double> (wait.tv_sec) * 1000.0) * 1.0e6);
        }
        // Woken: the word changed or the waker has news of its own (the host went); the caller looks.
        if (futex (waiter.word, FUTEX_WAIT, seen, timeoutMs >= 0.0 ? &wait : nullptr) == 0)
            break;
    }
    waiter.sleepers.fetch_sub (1);
    // The result is also true when a wake came while the word still equals seen.
    return changed;
}

void wake (const Waiter& waiter)
{
    // The syscall is skipped when the count is zero. The ordering noted at the fetch_add makes
    // that skip miss no sleeper.
    if (waiter.sleepers.load() != 0)
        futex (waiter.word, FUTEX_WAKE, INT_MAX, nullptr);
}

bool needsMessageThread (Request request)
{
    // These four are the requests served on the host's message thread.
    return request == Request::load || request == Request::showEditor || request == Request::closeEditor || request == Request::quit;
}

bool sendFrame (int fd, const juce::MemoryBlock& payload)
{
    // The length goes out as a 32-bit host-order word, and readFrame rejects anything above
    // longestFrame (1 GiB).
    const auto size = static_cast<std::uint32_t> (payload.getSize());
    return writeAll (fd, &size, sizeof (size)) && writeAll (fd, payload.getData(), payload.getSize());
}

bool readFrame (int fd, juce::MemoryBlock& payload)
{
    std::uint32_t size = 0;
    // An oversize length is refused before setSize allocates anything.
    if (! readAll (fd, &size, sizeof (size)) || size > longestFrame)
        return false;
    payload.setSize (size, false);
    // A zero-length frame is valid and leaves an empty payload.
    return size == 0 || readAll (fd, payload.getData(), size);
}

void writeLayout (juce::OutputStream& out, const juce::AudioProcessor::BusesLayout& layout)
{
    out.writeInt (layout.inputBuses.size());
    for (const auto& set : layout.inputBuses)
        writeSet (out, set);
    out.writeInt (layout.outputBuses.size());
    for (const auto& set : layout.outputBuses)
        writeSet (out, set);
}

juce::AudioProcessor::BusesLayout readLayout (juce::InputStream& in)
{
    juce::AudioProcessor::BusesLayout layout;
    // Takes the input buses and then the output buses, each as a count followed by sets, mirroring
    // writeLayout.
    for (auto* buses : { &layout.inputBuses, &layout.outputBuses })
    {
        const auto count = in.readInt();
        for (int i = 0; i < count && ! in.isExhausted(); ++i)
            buses->add (readSet (in));
    }
    return layout;
}

Structure Structure::of (juce::AudioPluginInstance& instance, std::int64_t reportedLatency)
{
    Structure s;
    for (auto isInput : { true, false })
        for (int i = 0; i < instance.getBusCount (isInput); ++i)
        {
            // The last enabled layout is used, so a disabled bus still reports a layout; its state
            // travels in the separate enabled flag.
            const auto* bus = instance.getBus (isInput, i);
            (isInput ? s.inputs : s.outputs).push_back ({ bus->getName(), bus->getLastEnabledLayout(), bus->isEnabled() });
        }

    // Each parameter's name is taken at up to 1024 characters.
    const auto& params = instance.getParameters();
    for (auto* p : params)
        s.params.push_back ({ p->getName (1024), p->getLabel(), p->getValue(), p->getDefaultValue(), p->getNumSteps(), p->isDiscrete(),
                              p->isBoolean(), p->isAutomatable(), p->isMetaParameter(), p->getCategory() });
    // indexOf gives -1 when the plugin has no bypass parameter, which matches the default.
    s.bypassIndex = params.indexOf (instance.getBypassParameter());
    s.numPrograms = instance.getNumPrograms();
    s.currentProgram = instance.getCurrentProgram();
    s.acceptsMidi = instance.acceptsMidi();
    s.producesMidi = instance.producesMidi();
    s.tailSeconds = instance.getTailLengthSeconds();
    s.latency = reportedLatency;
    return s;
}

void Structure::write (juce::OutputStream& out) const
{
    for (const auto* buses : { &inputs, &outputs })
    {
        // Each bus is written as its name, its channel set and its enabled flag; read takes them
        // in the same order.
        out.writeInt (static_cast<int> (buses->size()));
        for (const auto& bus : *buses)
        {
            out.writeString (bus.name);
            writeSet (out, bus.layout);
            out.writeBool (bus.enabled);
        }
    }

    out.writeInt (static_cast<int> (params.size()));
    for (const auto& p : params)
    {
        out.writeString (p.name);
        out.writeString (p.label);
        out.writeFloat (p.value);
        out.writeFloat (p.defaultValue);
        out.writeInt (p.numSteps);
        out.writeBool (p.discrete);
        out.writeBool (p.boolean);
        out.writeBool (p.automatable);
        out.writeBool (p.meta);
        // The category travels as an int and is cast back in read without a range check.
        out.writeInt (static_cast<int> (p.category));
    }

    out.writeInt (bypassIndex);
    out.writeInt (numPrograms);
    out.writeInt (currentProgram);
    out.writeBool (acceptsMidi);
    out.writeBool (producesMidi);
    out.writeDouble (tailSeconds);
    out.writeInt64 (latency);
}

Structure Structure::read (juce::InputStream& in)
{
    Structure s;
    for (auto* buses : { &s.inputs, &s.outputs })
    {
        const auto count = in.readInt();
        for (int i = 0; i < count && ! in.isExhausted(); ++i)
        {
            Bus bus;
            bus.name = in.readString();
            bus.layout = readSet (in);
            bus.enabled = in.readBool();
            buses->push_back (bus);
        }
    }

    // Parameters follow both bus lists, and each field is read in the order write put it out.
    const auto count = in.readInt();
    for (int i = 0; i < count && ! in.isExhausted(); ++i)
    {
        Param p;
        p.name = in.readString();
        p.label = in.readString();
        p.value = in.readFloat();
        p.defaultValue = in.readFloat();
        p.numSteps = in.readInt();
        p.discrete = in.readBool();
        p.boolean = in.readBool();
        p.automatable = in.readBool();
        p.meta = in.readBool();
        p.category = static_cast<juce::AudioProcessorParameter::Category> (in.readInt());
        s.params.push_back (p);
    }

    s.bypassIndex = in.readInt();
    s.numPrograms = in.readInt();
    s.currentProgram = in.readInt();
    s.acceptsMidi = in.readBool();
    s.producesMidi = in.readBool();
    s.tailSeconds = in.readDouble();
    // Latency is the last field and is sent as 64 bits.
    s.latency = in.readInt64();
    return s;
}
}
