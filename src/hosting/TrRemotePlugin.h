#pragma once

#include "TrHostProcess.h"
#include "dsp/TrBlockBatch.h"
#include "dsp/TrBlockCost.h"

#include <map>
#include <mutex>

/** A plugin hosted in a process of its own, seen as a plugin instance: whatever drives an instance
    (analyzers, engines, parameters, state) drives this one unchanged. Blocks cross in the shared
    region; everything else is a request over the control socket.

    When the host ends (a crash, an exit, or a block or request not answered in time) the proxy
    stays, silent: blocks come back cleared, requests do nothing, and endReason() says what
    happened. A block played live (not non-realtime) waits only for its own duration; one late
    block is heard as silence and counted, and the host is given up as hung after the offline
    limit. */
class TrRemotePlugin final : public juce::AudioPluginInstance,
                             public TrBlockCost,
                             public TrBlockBatch
{
public:
    struct Loaded
    {
        std::unique_ptr<TrRemotePlugin> plugin;
        juce::String error;
        /** The host refused the plugin in a way that empties the slot (see TrPluginSlot). */
        bool emptiesSlot = false;
        /** The host ended (or stopped answering) while it loaded the plugin. */
        bool crashed = false;
        juce::File pluginFile;
    };

    /** Starts a host for the slot and loads the plugin there, prepared at rate and block size;
        shownName names it in the report of a host that ends while loading. */
    static Loaded load (int slotIndex, TrHostProtocol::LoadBy by, const juce::String& what, const juce::String& shownName,
                        double sampleRate, int blockSize);

    ~TrRemotePlugin() override;

    /** Unloads the plugin and ends its host; empty when it went as asked, else how it ended. */
    juce::String stop();

    /** How the host ended ("crashed while processing audio (SIGSEGV)"), or empty while it runs. */
    juce::String endReason() const;
    bool hasEnded() const noexcept { return host->isGone(); }

    /** Blocks played as silence because the host answered late (live play). */
    int missedBlocks() const noexcept { return missed.load(); }

    /** The latency the plugin itself reports (its processor's own figure where the format has one). */
    std::int64_t reportedLatency() const noexcept { return host->block().latency.load(); }

    bool showEditorWindow();
    void closeEditorWindow();
    bool isEditorOpen() const noexcept { return editorOpen.load(); }

    /** Called on the host's watch thread: the host ended unexpectedly, or the plugin's editor closed. */
    std::function<void()> onEnd, onEditorClosed;

    /** The plugin's parameters changed on their own (its editor, a program) since this was last
        cleared: the window's saved state is then out of date. */
    std::atomic<bool> paramsChangedByPlugin { false };

    int hostPid() const noexcept { return host->pid(); }

    // AudioPluginInstance
    const juce::String getName() const override { return description.name; }
    void fillInPluginDescription (juce::PluginDescription& d) const override { d = description; }
    void prepareToPlay (double newRate, int newBlockSize) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioPluginInstance::processBlock;
    void reset() override;
    void setNonRealtime (bool isNonRealtime) noexcept override;
    double getTailLengthSeconds() const override { return tailSeconds; }
    bool acceptsMidi() const override { return structure.acceptsMidi; }
    bool producesMidi() const override { return structure.producesMidi; }
    /** Opening it tells (showEditorWindow); asking would make the plugin build it here and now. */
    bool hasEditor() const override { return true; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    int getNumPrograms() override { return structure.numPrograms; }
    int getCurrentProgram() override { return currentProgram; }
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    juce::AudioProcessorParameter* getBypassParameter() const override;

    // TrBlockCost
    double lastBlockCpuSeconds() const noexcept override { return lastCpuSeconds; }

    // TrBlockBatch
    int blocksPerCrossing (int length) const noexcept override;
    void processBlocks (juce::AudioBuffer<float>& buffer, int length, int blocks, double* seconds) override;

private:
    class Parameter;

    TrRemotePlugin (std::unique_ptr<TrHostProcess> host, const juce::PluginDescription& d, TrHostProtocol::Structure s);
    static BusesProperties busesOf (const TrHostProtocol::Structure& s);

    bool isBusesLayoutSupported (const BusesLayout& layout) const override;
    bool request (TrHostProtocol::Request r, const std::function<void (juce::OutputStream&)>& arguments,
                  juce::MemoryBlock& reply, const char* doing) const;
    bool request (TrHostProtocol::Request r, const std::function<void (juce::OutputStream&)>& arguments, const char* doing) const;
    void flushParamChanges();
    void readParamValues (juce::MemoryInputStream& in);
    /** Hands `blocks` blocks of `length` samples from start over in one crossing and takes them
        back, each block timed there by the CPU clock or the steady one. */
    bool cross (juce::AudioBuffer<float>& buffer, int start, int length, int blocks, bool timedByCpu);
    bool takeLateBlock();
    void noteLatency();

    std::unique_ptr<TrHostProcess> host;
    const juce::PluginDescription description;
    const TrHostProtocol::Structure structure;
    std::vector<Parameter*> params;
    mutable std::atomic<bool> anyParamPending { false };
    std::atomic<bool> editorOpen { false };
    std::atomic<int> missed { 0 };
    double tailSeconds = 0.0, lastCpuSeconds = 0.0;
    int currentProgram = 0;
    // Asked once per layout: the framework asks many times over while it sets one up.
    mutable std::mutex layoutLock;
    mutable std::map<juce::String, bool> layoutAnswers;
    int nonRealtimeSent = -1;
    std::uint32_t lateRequest = 0;
    double lateSinceMs = 0.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TrRemotePlugin)
};
