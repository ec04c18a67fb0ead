#pragma once

#include "TrHostProtocol.h"
#include "TrReportedLatency.h"
#include "TrSlotManager.h"

#include <thread>

/** The plugin host process (TESTRIG --plugin-host A|B): hosts one plugin for the window's slot,
    as the window itself would, and serves the window's requests from the control socket and its
    blocks from the shared region. It ends when the window asks it to or the window goes. */
class TrPluginHost final : private juce::AudioProcessorListener,
                           private juce::Timer
{
public:
    /** Takes the descriptors the window passed; a host that has none ends at once. */
    explicit TrPluginHost (int slotIndex);
    ~TrPluginHost() override;

    /** Whether the descriptors were there; a host without them quits. */
    bool isConnected() const noexcept { return block != nullptr; }

    /** For the exit guard: marks in the region that the plugin called exit(); false when this
        process is no plugin host. */
    static bool noteUnexpectedExit();

    /** Runs on the message thread when the window is gone or asked the host to quit. */
    std::function<void()> onQuit;

private:
    void serveControl (std::weak_ptr<TrPluginHost*> weak);
    void serveBlocks();
    juce::MemoryBlock handle (TrHostProtocol::Request request, juce::MemoryInputStream& in, bool& quit);
    void load (juce::MemoryInputStream& in, juce::OutputStream& out);
    void processOne();
    void waitForBlockDone();
    void writeParamValues (juce::OutputStream& out);
    void sendEvent (TrHostProtocol::Kind kind, const juce::MemoryBlock& payload);
    void closeEditor();

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override;
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void timerCallback() override;

    TrSlotManager slots;
    TrPluginSlot& slot;
    TrHostProtocol::Block* block = nullptr;
    std::size_t blockBytes = 0;
    int socket = -1;
    std::mutex sendLock;
    std::atomic<bool> stopping { false };
    std::atomic<std::uint32_t> served { 0 };
    // Counted up after each request: the window posts a block only once a request's reply has
    // come, so the block thread, reading it first, sees all the request did (the handshake's own
    // words pass through the window, where no tool can follow the order).
    std::atomic<std::uint32_t> handedOver { 0 };
    // Reset first when the host goes, so a quit posted from the control thread finds nothing.
    std::shared_ptr<TrPluginHost*> self = std::make_shared<TrPluginHost*> (this);
    juce::AudioBuffer<float> work;
    std::unique_ptr<TrLatencyReader> latencyReader;
    juce::MidiBuffer midi;
    std::unique_ptr<std::atomic<float>[]> changedValues;
    std::unique_ptr<std::atomic<bool>[]> changed;
    int numParams = 0;
    std::thread control, audio;

    JUCE_DECLARE_NON_COPYABLE (TrPluginHost)
};
