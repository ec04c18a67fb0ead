/*
 * Reads the latency a plugin reports and judges whether it can be real. A plugin in a host process
 * gives the figure its host stored; a VST3 plugin is asked directly through the IAudioProcessor
 * that AskTheVst3Processor finds via the extensions visitor; any other format answers through the
 * JUCE instance. latencyProblem accepts 0 to 10 seconds of samples, and latencyBeforeAudio first
 * runs one silent block for LV2 so that its latency port is written.
 */
#include "TrReportedLatency.h"

#include "TrPluginSlot.h"
#include "TrRemotePlugin.h"

#include <cmath>

#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>

namespace
{
struct AskTheVst3Processor final : juce::ExtensionsVisitor
{
    void visitVST3Client (const VST3Client& client) override
    {
        auto* component = client.getIComponentPtr();
        if (component == nullptr)
            return;

        // A successful queryInterface adds a reference, which the reader's destructor releases. On
        // failure the pointer is set back to null, so read() falls back to the JUCE figure.
        if (component->queryInterface (Steinberg::Vst::IAudioProcessor::iid, reinterpret_cast<void**> (&processor)) != Steinberg::kResultOk)
            processor = nullptr;
    }

    Steinberg::Vst::IAudioProcessor* processor = nullptr;
};

// The upper bound latencyProblem accepts, in seconds; it is turned into samples at the given rate.
constexpr double longestLatencySeconds = 10.0;
}

juce::int64 reportedLatencyExact (juce::AudioPluginInstance& plugin)
{
    // A remote plugin is never queried here: its host process read the figure and stored it.
    if (auto* remote = dynamic_cast<TrRemotePlugin*> (&plugin))
        return remote->reportedLatency();

    return TrLatencyReader (plugin).read();
}

TrLatencyReader::TrLatencyReader (juce::AudioPluginInstance& p) : plugin (p)
{
    AskTheVst3Processor visitor;
    plugin.getExtensions (visitor);
    processor = visitor.processor;
}

TrLatencyReader::~TrLatencyReader()
{
    if (processor != nullptr)
        processor->release();
}

juce::int64 TrLatencyReader::read() const noexcept
{
    // The VST3 figure is unsigned 32-bit, so widening to int64 keeps values such as 2^31 intact
    // for latencyProblem to reject.
    return processor != nullptr ? static_cast<juce::int64> (processor->getLatencySamples()) : plugin.getLatencySamples();
}

int reportedLatency (juce::AudioPluginInstance& plugin)
{
    return static_cast<int> (reportedLatencyExact (plugin));
}

juce::String latencyProblem (juce::AudioPluginInstance& plugin, double sampleRate)
{
    return latencyProblem (static_cast<double> (reportedLatencyExact (plugin)), sampleRate);
}

juce::String latencyProblem (double reported, double sampleRate)
{
    // The limit is floored to whole samples: at 44100 Hz it is 441000, so 441000 passes and 441001
    // does not. NaN fails both comparisons and falls through to the message.
    const auto longest = std::floor (longestLatencySeconds * sampleRate);
    if (reported >= 0.0 && reported <= longest)
        return {};
    const auto said = std::isnan (reported) ? juce::String ("NaN")
                    : std::isinf (reported) ? juce::String (reported > 0.0 ? "infinity" : "-infinity")
                                            : juce::String (static_cast<juce::int64> (reported));
    return "it reports a latency of " + said + " samples, which no plugin can have (0 to " + juce::String (static_cast<juce::int64> (longest))
         + ", 10 s at " + juce::String (juce::roundToInt (sampleRate)) + " Hz) - it cannot be measured";
}

int latencyBeforeAudio (juce::AudioPluginInstance& plugin, int blockSize)
{
    if (isLv2 (plugin))
    {
        // At least two channels, and as many as the plugin has on either side, so that every bus
        // gets a channel; the processed audio is discarded.
        juce::AudioBuffer<float> silence (std::max ({ 2, plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels() }),
                                          blockSize);
        silence.clear();
        juce::MidiBuffer midi;
        plugin.processBlock (silence, midi);
    }

    return reportedLatency (plugin);
}
