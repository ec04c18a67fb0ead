/*
 * Presents a plugin running in a separate host process as an ordinary juce::AudioPluginInstance.
 * load() starts the host, asks it to load the plugin and builds the proxy from the reported
 * description and structure: buses, parameters, program, tail and latency. Most calls become
 * synchronous requests with a timeout. Audio instead goes through the host's shared block, where
 * cross() writes parameter changes and samples, posts, waits and copies the result back. Parameter
 * values set locally stay pending until the next request or block, and values the host reports
 * arrive through events and replies.
 */
#include "TrRemotePlugin.h"

#include "base/TrClocks.h"

#include <climits>

namespace
{
constexpr double loadTimeoutMs = 120000.0;
constexpr double requestTimeoutMs = 30000.0;
// Offline, a block has this long (and at least a second) for each second of its own audio.
constexpr double offlineFactor = 50.0;

// The host reports latency in 64 bits; it is clamped to the int range JUCE's latency takes, so 3e9
// becomes INT_MAX.
int clampedLatency (std::int64_t latency) noexcept
{
    return static_cast<int> (juce::jlimit<std::int64_t> (INT_MIN, INT_MAX, latency));
}
}

// A proxy parameter that holds its last known value locally, so getValue never asks the host; text
// conversions are requests that fall back to local formatting when the host cannot answer.
class TrRemotePlugin::Parameter final : public juce::AudioPluginInstance::HostedParameter
{
public:
    Parameter (TrRemotePlugin& o, int i, const TrHostProtocol::Structure::Param& p) : owner (o), index (i), info (p), value (p.value) {}

    float getValue() const override { return value.load(); }

    // Only marks the change. flushParamChanges() or the next cross() sends it, so setting a value
    // never waits on the host.
    void setValue (float newValue) override
    {
        value = newValue;
        pending = true;
        owner.anyParamPending = true;
    }

    /** A value the host reported; one the window set and has not sent yet stays. */
    void take (float reported)
    {
        // exchange stores the report and returns the old value, so listeners hear only real
        // changes; a pending local value wins over the report.
        if (pending || value.exchange (reported) == reported)
            return;
        sendValueChangedMessageToListeners (reported);
    }

    float getDefaultValue() const override { return info.defaultValue; }
    juce::String getName (int maximumStringLength) const override { return info.name.substring (0, maximumStringLength); }
    juce::String getLabel() const override { return info.label; }
    int getNumSteps() const override { return info.numSteps; }
    bool isDiscrete() const override { return info.discrete; }
    bool isBoolean() const override { return info.boolean; }
    bool isAutomatable() const override { return info.automatable; }
    bool isMetaParameter() const override { return info.meta; }
    Category getCategory() const override { return info.category; }
    // Not carried over: a parameter of many steps (a delay in samples) would list every one.
    juce::StringArray getAllValueStrings() const override { return {}; }
    juce::String getParameterID() const override { return juce::String (index); }

    juce::String getText (float v, int maximumStringLength) const override
    {
        juce::MemoryBlock reply;
        // Fails when the host is gone or does not answer in time; the value is then shown with
        // three decimals, 0.5 as "0.500".
        if (! owner.request (TrHostProtocol::Request::paramText, [&] (juce::OutputStream& out) {
                out.writeInt (index);
                out.writeFloat (v);
                out.writeInt (maximumStringLength);
            }, reply, "describing a parameter"))
            return juce::String (v, 3);
        juce::MemoryInputStream in (reply, false);
        return in.readString();
    }

    float getValueForText (const juce::String& text) const override
    {
        juce::MemoryBlock reply;
        // Without an answer the text is read as a plain number: "0.25" gives 0.25, and "loud"
        // gives 0.
        if (! owner.request (TrHostProtocol::Request::paramFromText, [&] (juce::OutputStream& out) {
                out.writeInt (index);
                out.writeString (text);
            }, reply, "reading a parameter"))
            return text.getFloatValue();
        juce::MemoryInputStream in (reply, false);
        return in.readFloat();
    }

    TrRemotePlugin& owner;
    const int index;
    const TrHostProtocol::Structure::Param info;
    std::atomic<float> value;
    std::atomic<bool> pending { false };
};

// Every failing path returns with plugin null and error set. A host that dies or times out while
// loading is stopped and marked crashed; a plugin the host refuses only stops the host. The reply
// holds loaded, an error text and emptiesSlot, then only on success the description XML, the file
// path and the structure, in that order.
TrRemotePlugin::Loaded TrRemotePlugin::load (int slotIndex, TrHostProtocol::LoadBy by, const juce::String& what,
                                             const juce::String& shownName, double sampleRate, int blockSize)
{
    Loaded result;
    auto host = TrHostProcess::start (slotIndex, result.error);
    if (host == nullptr)
        return result;

    juce::MemoryBlock reply;
    if (! host->call (TrHostProtocol::Request::load, [&] (juce::OutputStream& out) {
            out.writeInt (static_cast<int> (by));
            out.writeString (what);
            out.writeDouble (sampleRate);
            out.writeInt (blockSize);
        }, reply, "loading", loadTimeoutMs))
    {
        // stop() returns how the host ended, which follows the plugin's name.
        result.error = shownName + " " + host->stop();
        result.crashed = true;
        return result;
    }

    juce::MemoryInputStream in (reply, false);
    const auto loaded = in.readBool();
    result.error = in.readString();
    result.emptiesSlot = in.readBool();
    if (! loaded)
    {
        host->stop();
        return result;
    }

    juce::PluginDescription d;
    // Unparsable XML leaves the description default instead of failing the load.
    if (const auto xml = juce::parseXML (in.readString()); xml != nullptr)
        d.loadFromXml (*xml);
    const auto file = in.readString();
    // A relative or empty path, as from an identifier load, gives no file.
    result.pluginFile = juce::File::isAbsolutePath (file) ? juce::File (file) : juce::File();
    result.plugin.reset (new TrRemotePlugin (std::move (host), d, TrHostProtocol::Structure::read (in)));
    return result;
}

// Rebuilds the host's buses with their names, layouts and enabled flags, so the base class starts
// with the same buses as the real plugin.
TrRemotePlugin::BusesProperties TrRemotePlugin::busesOf (const TrHostProtocol::Structure& s)
{
    BusesProperties buses;
    for (const auto& bus : s.inputs)
        buses = buses.withInput (bus.name, bus.layout, bus.enabled);
    for (const auto& bus : s.outputs)
        buses = buses.withOutput (bus.name, bus.layout, bus.enabled);
    return buses;
}

TrRemotePlugin::TrRemotePlugin (std::unique_ptr<TrHostProcess> h, const juce::PluginDescription& d, TrHostProtocol::Structure s)
    : juce::AudioPluginInstance (busesOf (s)), host (std::move (h)), description (d), structure (std::move (s))
{
    for (size_t i = 0; i < structure.params.size(); ++i)
    {
        // params keeps raw pointers to parameters the base class owns, indexed as the host numbers
        // them.
        auto p = std::make_unique<Parameter> (*this, static_cast<int> (i), structure.params[i]);
        params.push_back (p.get());
        addHostedParameter (std::move (p));
    }
    currentProgram = structure.currentProgram;
    tailSeconds = structure.tailSeconds;
    setLatencySamples (clampedLatency (structure.latency));

    // paramValues events carry index and value pairs checked against params, and a stream that
    // runs out ends the loop early. editorClosed acts once: the exchange makes a repeat, or a
    // report after closeEditorWindow(), do nothing.
    host->onEvent = [this] (TrHostProtocol::Kind kind, juce::MemoryInputStream& in) {
        if (kind == TrHostProtocol::Kind::paramValues)
        {
            const auto count = in.readInt();
            for (int i = 0; i < count && ! in.isExhausted(); ++i)
            {
                const auto index = in.readInt();
                const auto v = in.readFloat();
                if (index >= 0 && index < static_cast<int> (params.size()))
                    params[static_cast<size_t> (index)]->take (v);
            }
            paramsChangedByPlugin = true;
        }
        else if (kind == TrHostProtocol::Kind::editorClosed && editorOpen.exchange (false))
        {
            host->editorOpenedMs = 0.0;
            if (onEditorClosed)
                onEditorClosed();
        }
    };
    host->onGone = [this] {
        editorOpen = false;
        if (onEnd)
            onEnd();
    };
}

TrRemotePlugin::~TrRemotePlugin()
{
    host->stop();
}

juce::String TrRemotePlugin::stop()
{
    return host->stop();
}

juce::String TrRemotePlugin::endReason() const
{
    return host->endReason();
}

bool TrRemotePlugin::request (TrHostProtocol::Request r, const std::function<void (juce::OutputStream&)>& arguments,
                              juce::MemoryBlock& reply, const char* doing) const
{
    // Once the host has ended, every request fails at once without waiting.
    if (host->isGone())
        return false;
    // What the window set goes first, as it would have reached an instance in this process.
    if (anyParamPending.load() && r != TrHostProtocol::Request::paramText && r != TrHostProtocol::Request::paramFromText)
        const_cast<TrRemotePlugin*> (this)->flushParamChanges();
    return host->call (r, arguments, reply, doing, requestTimeoutMs);
}

bool TrRemotePlugin::request (TrHostProtocol::Request r, const std::function<void (juce::OutputStream&)>& arguments, const char* doing) const
{
    juce::MemoryBlock ignored;
    return request (r, arguments, ignored, doing);
}

void TrRemotePlugin::flushParamChanges()
{
    // Collects the pending values first, since the count that leads the message is known only
    // after the loop. Flags are cleared before the call, so each value is sent once whatever the
    // call's outcome.
    if (! anyParamPending.exchange (false))
        return;

    juce::MemoryOutputStream changes;
    int count = 0;
    for (auto* p : params)
        if (p->pending.exchange (false))
        {
            changes.writeInt (p->index);
            changes.writeFloat (p->value.load());
            ++count;
        }

    juce::MemoryBlock ignored;
    host->call (TrHostProtocol::Request::setParams, [&] (juce::OutputStream& out) {
        out.writeInt (count);
        out.write (changes.getData(), changes.getDataSize());
    }, ignored, "setting parameters", requestTimeoutMs);
}

// Reads values by position, unlike the indexed events: the i-th float goes to params[i], and
// values beyond the known parameters are skipped. A program or state change can move the latency,
// so it is checked afterwards.
void TrRemotePlugin::readParamValues (juce::MemoryInputStream& in)
{
    const auto count = in.readInt();
    for (int i = 0; i < count && ! in.isExhausted(); ++i)
    {
        const auto v = in.readFloat();
        if (i < static_cast<int> (params.size()))
            params[static_cast<size_t> (i)]->take (v);
    }
    noteLatency();
}

bool TrRemotePlugin::isBusesLayoutSupported (const BusesLayout& layout) const
{
    juce::MemoryOutputStream asked;
    TrHostProtocol::writeLayout (asked, layout);
    // Answers are cached under the layout's serialised bytes, so the host is asked once per
    // distinct layout; a failed request answers false and is not cached.
    const auto key = asked.getMemoryBlock().toBase64Encoding();
    const std::lock_guard<std::mutex> hold (layoutLock);
    if (const auto known = layoutAnswers.find (key); known != layoutAnswers.end())
        return known->second;

    juce::MemoryBlock reply;
    if (! request (TrHostProtocol::Request::layoutSupported, [&] (juce::OutputStream& out) { TrHostProtocol::writeLayout (out, layout); },
                   reply, "being set up"))
        return false;
    juce::MemoryInputStream in (reply, false);
    return layoutAnswers[key] = in.readBool();
}

void TrRemotePlugin::prepareToPlay (double newRate, int newBlockSize)
{
    // Recorded before asking, so getSampleRate() and getBlockSize() reflect the request even if
    // the host fails.
    setRateAndBufferSizeDetails (newRate, newBlockSize);
    juce::MemoryBlock reply;
    if (! request (TrHostProtocol::Request::prepare, [&] (juce::OutputStream& out) {
            out.writeDouble (newRate);
            out.writeInt (newBlockSize);
            TrHostProtocol::writeLayout (out, getBusesLayout());
        }, reply, "being prepared"))
        return;

    // The host finished any block it was late with before it prepared.
    lateRequest = 0;
    juce::MemoryInputStream in (reply, false);
    // The reply holds only the tail; latency is read from the shared block.
    tailSeconds = in.readDouble();
    noteLatency();
}

void TrRemotePlugin::releaseResources()
{
    request (TrHostProtocol::Request::release, {}, "releasing its resources");
}

void TrRemotePlugin::reset()
{
    request (TrHostProtocol::Request::reset, {}, "being reset");
}

void TrRemotePlugin::setNonRealtime (bool isNonRealtime) noexcept
{
    juce::AudioPluginInstance::setNonRealtime (isNonRealtime);
    // Said again at every prepare; the plugin hears of changes only.
    if (nonRealtimeSent == (isNonRealtime ? 1 : 0))
        return;
    // nonRealtimeSent changes only when the host accepts, so a failed send is tried again on the
    // next call.
    if (request (TrHostProtocol::Request::nonRealtime, [&] (juce::OutputStream& out) { out.writeBool (isNonRealtime); }, "being set up"))
        nonRealtimeSent = isNonRealtime ? 1 : 0;
}

void TrRemotePlugin::setCurrentProgram (int index)
{
    juce::MemoryBlock reply;
    // The program is recorded only once the host agrees; the reply brings every parameter value,
    // and listeners hear those that changed.
    if (! request (TrHostProtocol::Request::setProgram, [&] (juce::OutputStream& out) { out.writeInt (index); }, reply, "changing its program"))
        return;
    currentProgram = index;
    juce::MemoryInputStream in (reply, false);
    readParamValues (in);
}

const juce::String TrRemotePlugin::getProgramName (int index)
{
    juce::MemoryBlock reply;
    if (! request (TrHostProtocol::Request::programName, [&] (juce::OutputStream& out) { out.writeInt (index); }, reply, "naming a program"))
        return {};
    juce::MemoryInputStream in (reply, false);
    return in.readString();
}

void TrRemotePlugin::getStateInformation (juce::MemoryBlock& destData)
{
    juce::MemoryBlock reply;
    // On failure destData keeps what it held.
    if (request (TrHostProtocol::Request::getState, {}, reply, "saving its state"))
        destData = std::move (reply);
}

void TrRemotePlugin::setStateInformation (const void* data, int sizeInBytes)
{
    juce::MemoryBlock reply;
    // After applying the state, the host replies with every parameter value.
    if (! request (TrHostProtocol::Request::setState, [&] (juce::OutputStream& out) { out.write (data, static_cast<size_t> (sizeInBytes)); },
                   reply, "restoring its state"))
        return;
    juce::MemoryInputStream in (reply, false);
    readParamValues (in);
}

juce::AudioProcessorParameter* TrRemotePlugin::getBypassParameter() const
{
    // A bypassIndex below zero or past params means no bypass parameter.
    return structure.bypassIndex >= 0 && structure.bypassIndex < static_cast<int> (params.size())
               ? params[static_cast<size_t> (structure.bypassIndex)]
               : nullptr;
}

bool TrRemotePlugin::showEditorWindow()
{
    juce::MemoryBlock reply;
    if (! request (TrHostProtocol::Request::showEditor, {}, reply, "opening its editor"))
        return false;
    juce::MemoryInputStream in (reply, false);
    editorOpen = in.readBool();
    // Stamped only on the first open, not when an open editor is brought to front.
    if (editorOpen && host->editorOpenedMs.load() == 0.0)
        host->editorOpenedMs = juce::Time::getMillisecondCounterHiRes();
    return editorOpen;
}

void TrRemotePlugin::closeEditorWindow()
{
    // Marked closed before asking, so an editorClosed event that follows finds editorOpen false
    // and does not call onEditorClosed.
    editorOpen = false;
    host->editorOpenedMs = 0.0;
    request (TrHostProtocol::Request::closeEditor, {}, "closing its editor");
}

void TrRemotePlugin::noteLatency()
{
    // Latency comes from the shared block, not from a reply.
    const auto latency = clampedLatency (host->block().latency.load());
    if (latency != getLatencySamples())
        setLatencySamples (latency);
}

// A block left late must be finished before another may cross: the shared block's done counter
// reaches the late request's number. Until then each call counts a miss and returns false. Once
// the wait exceeds the block's offline allowance the host is abandoned; for 512 samples at 48 kHz,
// 50 × 10.67 ms = 533 ms, so the one-second floor applies.
bool TrRemotePlugin::takeLateBlock()
{
    if (lateRequest == 0)
        return true;
    if (host->block().done.load (std::memory_order_acquire) == lateRequest)
    {
        lateRequest = 0;
        return true;
    }

    ++missed;
    // A zero rate before any prepare falls back to 48 kHz so the deadline stays finite.
    const auto rate = getSampleRate() > 0.0 ? getSampleRate() : 48000.0;
    if (steadyMsNow() - lateSinceMs > std::max (1000.0, offlineFactor * 1000.0 * getBlockSize() / rate))
        host->abandon ("processing audio", false);
    return false;
}

// The live path sends the buffer in pieces of at most the block's capacity, each timed by CPU;
// with capacity 1024, 2500 samples cross as 1024, 1024 and 452. A failed piece silences the rest
// of the buffer, and pieces already processed stay.
void TrRemotePlugin::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    if (host->isGone() || ! takeLateBlock())
    {
        buffer.clear();
        return;
    }

    const auto capacity = host->block().capacitySamples;
    for (int start = 0; start < buffer.getNumSamples(); start += capacity)
        if (! cross (buffer, start, std::min (capacity, buffer.getNumSamples() - start), 1, true))
        {
            buffer.clear (start, buffer.getNumSamples() - start);
            return;
        }
}

void TrRemotePlugin::processBlocks (juce::AudioBuffer<float>& buffer, int length, int blocks, double* seconds)
{
    // The blocks runs of length samples lie back to back and cross in one post, so length × blocks
    // must fit the shared block, as blocksPerCrossing() gives. seconds receives each block's
    // processing time, or zeros on failure.
    const auto done = ! host->isGone() && takeLateBlock() && cross (buffer, 0, length, blocks, false);
    if (! done)
        buffer.clear();
    for (int i = 0; seconds != nullptr && i < blocks; ++i)
        seconds[i] = done ? host->block().blockSeconds[i] : 0.0;
}

int TrRemotePlugin::blocksPerCrossing (int length) const noexcept
{
    // Live play waits for each block within its own duration; only offline runs of blocks cross together.
    const auto fitting = length < 1 ? 0 : host->block().capacitySamples / length;
    // With capacity 4096 and length 512, 8 fit, capped at maxBlocksPerCrossing offline; live is at
    // most 1, and a length beyond capacity gives 0.
    return std::min (isNonRealtime() ? TrHostProtocol::maxBlocksPerCrossing : 1, fitting);
}

bool TrRemotePlugin::cross (juce::AudioBuffer<float>& buffer, int start, int length, int blocks, bool timedByCpu)
{
    auto& b = host->block();
    // At most maxChangesPerBlock changes ride with one crossing; the flag is raised again so the
    // rest go with the next.
    if (anyParamPending.exchange (false))
    {
        int count = 0;
        for (auto* p : params)
        {
            if (count == TrHostProtocol::maxChangesPerBlock)
            {
                anyParamPending = true;
                break;
            }
            if (p->pending.exchange (false))
                b.changes[count++] = { p->index, p->value.load() };
        }
        b.numChanges = count;
    }

    // Channels beyond the block's capacity are not sent and keep their input.
    const auto numChannels = std::min (buffer.getNumChannels(), b.capacityChannels);
    const auto samples = length * blocks;
    b.numChannels = numChannels;
    b.numSamples = length;
    b.numBlocks = blocks;
    b.timedByCpu = timedByCpu ? 1 : 0;
    b.blocksDone.store (0, std::memory_order_relaxed);
    for (int c = 0; c < numChannels; ++c)
        std::copy_n (buffer.getReadPointer (c, start), samples, TrHostProtocol::channelData (b, c));

    const auto rate = getSampleRate() > 0.0 ? getSampleRate() : 48000.0;
    const auto blockMs = 1000.0 * length / rate;
    const auto offline = isNonRealtime();
    host->doing = "processing audio";
    // takeLateBlock() later compares the block's done counter with this request number.
    const auto request = host->post();
    // Live waits spin for at most the block's own duration, 10.67 ms for 512 samples at 48 kHz.
    // Offline waits yield for 50 times that, at least a second, and a miss abandons the host.
    if (! host->waitFor (request, offline ? std::max (1000.0, offlineFactor * blockMs) : blockMs,
                         offline ? TrHostProtocol::Spin::yielding : TrHostProtocol::Spin::busy))
    {
        if (host->isGone())
            return false;
        if (offline)
        {
            host->abandon ("processing audio");
            return false;
        }
        // A live miss keeps the host: the block stays in flight as lateRequest, this buffer is
        // cleared by the caller, and later calls wait on it in takeLateBlock().
        ++missed;
        lateRequest = request;
        lateSinceMs = steadyMsNow();
        return false;
    }
    host->doing = TrHostProcess::idle;

    for (int c = 0; c < numChannels; ++c)
        std::copy_n (TrHostProtocol::channelData (b, c), samples, buffer.getWritePointer (c, start));
    // Only the CPU time of the last block in the run is kept.
    lastCpuSeconds = b.blockSeconds[blocks - 1];
    noteLatency();
    return true;
}
