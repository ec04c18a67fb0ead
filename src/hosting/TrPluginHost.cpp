/*
 * Runs as a separate process that hosts one plugin and serves the window over two threads. The
 * control thread reads request frames from the socket and handles each one, on the message thread
 * where needed. It then sends a reply frame under sendLock. The block thread waits for
 * block->request to move past served, processes the shared channel data in place, and publishes
 * done. Parameter changes the plugin makes itself are collected by the listener and sent in
 * batches by a 50 ms timer. Requests that change how the plugin processes wait in waitForBlockDone
 * until no block is running.
 */
#include "TrPluginHost.h"

#include "TrReportedLatency.h"
#include "base/TrClocks.h"
#include "base/TrCrashLog.h"
#include "base/TrMessageThread.h"
#include "dsp/TrBlockCost.h"

#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <csignal>
#include <unistd.h>

namespace
{
// File-scope so that the static noteUnexpectedExit can reach the region without an instance; the
// destructor clears it before unmapping.
TrHostProtocol::Block* hostBlock = nullptr;

// Set while the block thread applies the window's own changes: the plugin's echo of them is no
// change to report back.
thread_local bool applyingWindowChanges = false;

// Period of the timer that batches the plugin's own parameter changes into one event.
constexpr int paramEventMs = 50;

// Every reply frame starts with Kind::reply, which tells it apart from event frames sent on the
// same socket. A null body gives a frame holding only the kind.
juce::MemoryBlock replyWith (const std::function<void (juce::OutputStream&)>& body)
{
    juce::MemoryOutputStream out;
    out.writeInt (static_cast<int> (TrHostProtocol::Kind::reply));
    if (body)
        body (out);
    return out.getMemoryBlock();
}
}

// slot refers into slots, which works because slots is declared before slot and so is constructed
// first.
TrPluginHost::TrPluginHost (int slotIndex) : slot (slots.slot (slotIndex))
{
    // The window gone, nothing is left to host for.
    prctl (PR_SET_PDEATHSIG, SIGKILL);

    struct stat region {};
    // A bad descriptor or a region smaller than one Block leaves block null and starts no threads;
    // the destructor then only unloads the empty slot.
    if (fstat (TrHostProtocol::regionFd, &region) != 0 || region.st_size < static_cast<off_t> (sizeof (TrHostProtocol::Block)))
        return;
    // The whole region is mapped, not just the Block header, and blockBytes keeps its size for
    // munmap.
    auto* mapped = mmap (nullptr, static_cast<std::size_t> (region.st_size), PROT_READ | PROT_WRITE, MAP_SHARED, TrHostProtocol::regionFd, 0);
    if (mapped == MAP_FAILED)
        return;

    block = static_cast<TrHostProtocol::Block*> (mapped);
    blockBytes = static_cast<std::size_t> (region.st_size);
    hostBlock = block;
    socket = TrHostProtocol::socketFd;
    // Starting at the counter already in the region keeps a request posted before this host
    // started from being processed as new.
    served = block->request.load();
    // Sizing work to full capacity here lets processOne shrink it later without reallocating on
    // the block thread.
    work.setSize (block->capacityChannels, block->capacitySamples);
    TrCrashLog::noteSignalTo (&block->fatalSignal, &block->fatalThread);
    TrCrashLog::noteMode (juce::String ("window (plugin host of slot ") + (slotIndex == 0 ? "A" : "B") + ")");

    // The threads start last, once every member they use is set. The control thread gets a weak
    // copy of self for the callback it posts when it ends.
    control = std::thread ([this, weak = std::weak_ptr<TrPluginHost*> (self)] { serveControl (weak); });
    audio = std::thread ([this] { serveBlocks(); });
}

TrPluginHost::~TrPluginHost()
{
    self.reset();
    // Setting stopping ends both loops; the block thread notices it once its wait returns, after
    // at most 100 ms.
    stopping = true;
    stopTimer();
    // The block thread is joined first. Shutting the socket down then makes a blocked readFrame
    // return, so the control thread can end.
    if (audio.joinable())
        audio.join();
    if (control.joinable())
    {
        // The window closes its end after the reply to quit; a window that vanished already has.
        shutdown (socket, SHUT_RDWR);
        control.join();
    }
    // The listener is removed before unloading, so the plugin calls no listener on a host being
    // destroyed.
    if (slot.instance != nullptr)
        slot.instance->removeListener (this);
    slot.unload();
    hostBlock = nullptr;
    if (block != nullptr)
        munmap (block, blockBytes);
}

// Records the calling thread and a flag in the region for the window to read; it does nothing when
// no region is mapped.
bool TrPluginHost::noteUnexpectedExit()
{
    if (hostBlock == nullptr)
        return false;
    hostBlock->fatalThread.store (static_cast<std::int32_t> (gettid()));
    hostBlock->calledExit.store (1);
    return true;
}

void TrPluginHost::serveControl (std::weak_ptr<TrPluginHost*> weak)
{
    juce::MemoryBlock frame;
    // Ends on stopping, on a failed read (the window closed its end), or after a quit.
    while (! stopping && TrHostProtocol::readFrame (socket, frame))
    {
        juce::MemoryInputStream in (frame, false);
        // Each request frame starts with the request kind and whether the window asked from its
        // message thread; the rest is read by handle.
        const auto request = static_cast<TrHostProtocol::Request> (in.readInt());
        const auto fromMessageThread = in.readBool();
        auto quit = false;
        juce::MemoryBlock reply;
        // On the thread the window asked from, as the plugin would be called in the window's own
        // process: formats want some calls on the message thread, and the others need no hop there.
        if (fromMessageThread || TrHostProtocol::needsMessageThread (request))
            TrMessageThread::call ([&] { reply = handle (request, in, quit); });
        else
            reply = handle (request, in, quit);
        // What the request did to the plugin is seen by the block thread's next block.
        handedOver.fetch_add (1, std::memory_order_release);
        {
            // Shared with sendEvent, so a reply and a timer event never interleave their bytes on
            // the socket.
            const std::lock_guard<std::mutex> hold (sendLock);
            TrHostProtocol::sendFrame (socket, reply);
        }
        if (quit)
            break;
    }

    // Whichever way the loop ended, the block thread stops too.
    stopping = true;
    juce::MessageManager::callAsync ([weak] {
        if (const auto host = weak.lock(); host != nullptr && (*host)->onQuit)
            (*host)->onQuit();
    });
}

// Builds every reply with replyWith. load and quit are handled before the null check because they
// work on an empty slot. Any other request with no plugin loaded gets an empty reply.
juce::MemoryBlock TrPluginHost::handle (TrHostProtocol::Request request, juce::MemoryInputStream& in, bool& quit)
{
    using R = TrHostProtocol::Request;
    auto* plugin = slot.instance.get();
    if (request == R::load)
        return replyWith ([&] (juce::OutputStream& out) { load (in, out); });
    if (request == R::quit)
    {
        // The editor is closed and the listener removed, then any running block is waited for. The
        // latency reader, made from the plugin, is dropped before the plugin is unloaded.
        closeEditor();
        if (plugin != nullptr)
            plugin->removeListener (this);
        waitForBlockDone();
        latencyReader.reset();
        slot.unload();
        quit = true;
        return replyWith ({});
    }
    if (plugin == nullptr)
        return replyWith ({});

    switch (request)
    {
        // The payload is the rate, the block size and the bus layout. The reply carries the tail
        // length, and the new latency goes into the region.
        case R::prepare:
        {
            const auto rate = in.readDouble();
            const auto size = in.readInt();
            const auto layout = TrHostProtocol::readLayout (in);
            // Waits so the plugin is not prepared again while a block is still running on it.
            waitForBlockDone();
            slot.sampleRate = rate;
            slot.blockSize = size;
            // Setting the layout only when it differs avoids needless bus changes.
            if (layout != plugin->getBusesLayout())
                plugin->setBusesLayout (layout);
            plugin->setRateAndBufferSizeDetails (rate, size);
            plugin->prepareToPlay (rate, size);
            block->latency.store (reportedLatencyExact (*plugin));
            return replyWith ([&] (juce::OutputStream& out) { out.writeDouble (plugin->getTailLengthSeconds()); });
        }
        case R::release:
            waitForBlockDone();
            plugin->releaseResources();
            return replyWith ({});
        case R::reset:
            waitForBlockDone();
            plugin->reset();
            return replyWith ({});
        case R::nonRealtime:
            plugin->setNonRealtime (in.readBool());
            return replyWith ({});
        case R::layoutSupported:
        {
            const auto supported = plugin->checkBusesLayoutSupported (TrHostProtocol::readLayout (in));
            return replyWith ([&] (juce::OutputStream& out) { out.writeBool (supported); });
        }
        case R::getState:
        {
            juce::MemoryBlock state;
            plugin->getStateInformation (state);
            return replyWith ([&] (juce::OutputStream& out) { out.write (state.getData(), state.getSize()); });
        }
        case R::setState:
        {
            juce::MemoryBlock state;
            in.readIntoMemoryBlock (state);
            waitForBlockDone();
            plugin->setStateInformation (state.getData(), static_cast<int> (state.getSize()));
            // The reply carries every parameter value, because new state may have changed them
            // all.
            return replyWith ([&] (juce::OutputStream& out) { writeParamValues (out); });
        }
        case R::paramText:
        case R::paramFromText:
        {
            const auto index = in.readInt();
            // juce::Array's operator[] gives null for an index out of range, so a bad index gives
            // an empty text or 0.0f.
            auto* p = plugin->getParameters()[index];
            if (request == R::paramText)
            {
                const auto value = in.readFloat();
                const auto length = in.readInt();
                const auto text = p != nullptr ? p->getText (value, length) : juce::String();
                return replyWith ([&] (juce::OutputStream& out) { out.writeString (text); });
            }
            const auto text = in.readString();
            const auto value = p != nullptr ? p->getValueForText (text) : 0.0f;
            return replyWith ([&] (juce::OutputStream& out) { out.writeFloat (value); });
        }
        case R::setParams:
        {
            const auto count = in.readInt();
            const auto& params = plugin->getParameters();
            // The flag is thread_local, so it applies to whichever thread runs handle, the same
            // thread on which the plugin reports these changes back to the listener.
            applyingWindowChanges = true;
            // Stops at the count or at the end of the frame, whichever comes first, so a short
            // frame is not read past its end.
            for (int i = 0; i < count && ! in.isExhausted(); ++i)
            {
                const auto index = in.readInt();
                const auto value = in.readFloat();
                if (auto* p = params[index])
                    p->setValue (value);
            }
            applyingWindowChanges = false;
            return replyWith ({});
        }
        // Changing the program can change every parameter, so the reply carries all of their
        // values.
        case R::setProgram:
            waitForBlockDone();
            plugin->setCurrentProgram (in.readInt());
            return replyWith ([&] (juce::OutputStream& out) { writeParamValues (out); });
        case R::programName:
        {
            const auto name = plugin->getProgramName (in.readInt());
            return replyWith ([&] (juce::OutputStream& out) { out.writeString (name); });
        }
        case R::showEditor:
        {
            const auto shown = slot.showEditor();
            return replyWith ([&] (juce::OutputStream& out) { out.writeBool (shown); });
        }
        case R::closeEditor:
            closeEditor();
            return replyWith ({});
        case R::load:
        case R::quit:
            break;
    }
    return replyWith ({});
}

// The request carries how to load, what to load, the rate and the block size. The reply holds
// loaded, the error and emptied, and on success also the description XML, the file path and the
// structure.
void TrPluginHost::load (juce::MemoryInputStream& in, juce::OutputStream& out)
{
    const auto by = static_cast<TrHostProtocol::LoadBy> (in.readInt());
    const auto what = in.readString();
    slot.sampleRate = in.readDouble();
    slot.blockSize = in.readInt();

    // A refusal that empties the slot says so: the window's slot then empties too.
    auto emptied = false;
    // This handler captures a local by reference, so it is replaced below before load returns.
    slot.onChange = [this, &emptied] { emptied = emptied || ! slot.isLoaded(); };
    juce::String error;
    auto loaded = false;
    if (by == TrHostProtocol::LoadBy::file)
        loaded = slot.loadFromFile (juce::File (what), error);
    else if (by == TrHostProtocol::LoadBy::argument)
        loaded = slot.loadFromArgument (what, error);
    else if (const auto xml = juce::parseXML (what); xml != nullptr)
    {
        juce::PluginDescription d;
        loaded = d.loadFromXml (*xml) && slot.loadFromDescription (d, error);
    }

    // From now on, any slot change seen while no editor window exists is reported as editorClosed,
    // unless the host is stopping.
    slot.onChange = [this] {
        if (slot.editorWindow == nullptr && ! stopping)
            sendEvent (TrHostProtocol::Kind::editorClosed, {});
    };

    out.writeBool (loaded);
    out.writeString (error);
    out.writeBool (emptied);
    if (! loaded)
        return;

    auto& plugin = *slot.instance;
    out.writeString (slot.description.createXml()->toString (juce::XmlElement::TextFormat().singleLine()));
    out.writeString (slot.pluginFile.getFullPathName());
    TrHostProtocol::Structure::of (plugin, reportedLatencyExact (plugin)).write (out);
    block->latency.store (reportedLatencyExact (plugin));

    // The arrays are sized to this plugin's parameter count. Only the flags are cleared, because a
    // value is read only after its flag is set.
    numParams = plugin.getParameters().size();
    changedValues.reset (new std::atomic<float>[static_cast<size_t> (numParams)]);
    changed.reset (new std::atomic<bool>[static_cast<size_t> (numParams)]);
    for (int i = 0; i < numParams; ++i)
        changed[static_cast<size_t> (i)] = false;
    latencyReader = std::make_unique<TrLatencyReader> (plugin);
    plugin.addListener (this);
    // The timer starts only once the arrays and the listener are in place.
    startTimer (paramEventMs);
}

// Writes the count, then one value per parameter in index order. The latency is refreshed too,
// since new values can change it.
void TrPluginHost::writeParamValues (juce::OutputStream& out)
{
    const auto& params = slot.instance->getParameters();
    out.writeInt (params.size());
    for (auto* p : params)
        out.writeFloat (p->getValue());
    block->latency.store (reportedLatencyExact (*slot.instance));
}

void TrPluginHost::serveBlocks()
{
    block->blockThread.store (static_cast<std::int32_t> (gettid()));
    // A measurement sends its blocks close together, the idle pump 10 ms apart: the next block is
    // spun for as long as the last gap was short.
    auto lastGapMs = steadyMsNow();
    auto doneAtMs = 0.0;
    while (! stopping)
    {
        // An acquire load, so the channel data and changes written before the counter was raised
        // are read after it.
        const auto request = block->request.load (std::memory_order_acquire);
        if (request == served)
        {
            // Nothing for a while: the next wait sleeps at once.
            if (! TrHostProtocol::waitWhileEquals (TrHostProtocol::hostWaiter (*block), served, 100.0, TrHostProtocol::spinFor (lastGapMs),
                                                     TrHostProtocol::Spin::yielding))
                lastGapMs = 100.0;
            continue;
        }

        // The gap from the end of the last block to this one. doneAtMs starts at 0, so the first
        // gap is the clock reading itself.
        lastGapMs = steadyMsNow() - doneAtMs;
        processOne();
        // served is updated before done is published, so a waitForBlockDone on the control thread
        // sees this block as finished.
        served = request;
        block->done.store (request);
        TrHostProtocol::wake (TrHostProtocol::windowWaiter (*block));
        doneAtMs = steadyMsNow();
    }
}

// Applies the parameter changes queued in the region, then runs up to numBlocks sub-blocks of
// numSamples each through the plugin. It times each one and writes the output back in place.
void TrPluginHost::processOne()
{
    // The value is not used. This acquire pairs with the control thread's release increment, so
    // whatever the last request did to the plugin is visible here.
    handedOver.load (std::memory_order_acquire);
    auto* plugin = slot.instance.get();
    if (plugin == nullptr)
        return;

    const auto& params = plugin->getParameters();
    applyingWindowChanges = true;
    // At most maxChangesPerBlock changes are applied, and an index with no parameter is skipped.
    // The count is then cleared so the same changes are not applied again next block.
    for (int i = 0; i < std::min (block->numChanges, TrHostProtocol::maxChangesPerBlock); ++i)
        if (auto* p = params[block->changes[i].index])
            p->setValue (block->changes[i].value);
    applyingWindowChanges = false;
    block->numChanges = 0;

    // The sizes from the region are clamped to capacity, so they cannot index past the region or
    // the work buffer.
    const auto numChannels = juce::jlimit (0, block->capacityChannels, block->numChannels);
    const auto numSamples = juce::jlimit (0, block->capacitySamples, block->numSamples);
    // numBlocks times numSamples stays within capacitySamples. For example, a capacity of 4096
    // with 512-sample blocks allows at most 8. With 0 samples the divisor becomes 1, and each
    // block then copies nothing.
    const auto numBlocks = juce::jlimit (0, std::min (TrHostProtocol::maxBlocksPerCrossing, block->capacitySamples / std::max (1, numSamples)),
                                         block->numBlocks);
    // Processed in memory of this process alone, as a plugin in the window's process would be:
    // the shared lines, last written by the other core, cost their crossing in the copies, which
    // the block's cost leaves out.
    work.setSize (numChannels, numSamples, false, false, true);
    const auto byCpu = block->timedByCpu != 0;
    for (int b = 0; b < numBlocks; ++b)
    {
        // The sub-blocks lie end to end in each channel, so block b starts at b times numSamples.
        const auto offset = b * numSamples;
        for (int c = 0; c < numChannels; ++c)
            std::copy_n (TrHostProtocol::channelData (*block, c) + offset, numSamples, work.getWritePointer (c));
        // The MIDI buffer is emptied each time, so the plugin gets no events.
        midi.clear();

        // The clock is the thread's CPU time or the steady clock, as the window chose. Only
        // processBlock falls between the two readings.
        const auto before = byCpu ? threadCpuSecondsNow() : steadySecondsNow();
        plugin->processBlock (work, midi);
        block->blockSeconds[b] = (byCpu ? threadCpuSecondsNow() : steadySecondsNow()) - before;
        for (int c = 0; c < numChannels; ++c)
            std::copy_n (work.getReadPointer (c), numSamples, TrHostProtocol::channelData (*block, c) + offset);
        // Published after each sub-block, so the window can take finished output and times before
        // the whole request is done.
        block->blocksDone.store (b + 1, std::memory_order_release);
    }
    // The latency is read again after processing, since the plugin may report a change while it
    // runs.
    if (latencyReader != nullptr)
        block->latency.store (latencyReader->read());
}

// Polls every 200 µs until the block thread has served the latest request or the host is stopping.
void TrPluginHost::waitForBlockDone()
{
    // A block the window stopped waiting for (live play) may still be running here.
    while (! stopping && block->request.load() != served)
        std::this_thread::sleep_for (std::chrono::microseconds (200));
}

void TrPluginHost::closeEditor()
{
    slot.editorWindow.reset();
}

// An event frame is the kind followed by the payload bytes, sent under the same lock as replies.
void TrPluginHost::sendEvent (TrHostProtocol::Kind kind, const juce::MemoryBlock& payload)
{
    juce::MemoryOutputStream out;
    out.writeInt (static_cast<int> (kind));
    out.write (payload.getData(), payload.getSize());
    const std::lock_guard<std::mutex> hold (sendLock);
    TrHostProtocol::sendFrame (socket, out.getMemoryBlock());
}

// May run on any thread the plugin reports from, including the block thread, so it only stores
// into atomics. Changes within one timer period collapse into the latest value.
void TrPluginHost::audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value)
{
    // Skips the echo of changes the window made itself, and any index outside the arrays sized at
    // load.
    if (applyingWindowChanges || index < 0 || index >= numParams)
        return;
    changedValues[static_cast<size_t> (index)].store (value);
    changed[static_cast<size_t> (index)].store (true);
}

// The count is known only after the scan, so the index and value pairs go into a separate stream
// first, and the event is then the count followed by those pairs.
void TrPluginHost::timerCallback()
{
    juce::MemoryOutputStream changes;
    int count = 0;
    // exchange clears each flag as it reads it, so a change that arrives after this point is sent
    // in the next batch.
    for (int i = 0; i < numParams; ++i)
        if (changed[static_cast<size_t> (i)].exchange (false))
        {
            changes.writeInt (i);
            changes.writeFloat (changedValues[static_cast<size_t> (i)].load());
            ++count;
        }
    // No event is sent when nothing changed.
    if (count == 0)
        return;

    juce::MemoryOutputStream event;
    event.writeInt (count);
    event.write (changes.getData(), changes.getDataSize());
    sendEvent (TrHostProtocol::Kind::paramValues, event.getMemoryBlock());
}
