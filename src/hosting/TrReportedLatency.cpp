#include "TrReportedLatency.h"

#include "TrPluginSlot.h"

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

        Steinberg::Vst::IAudioProcessor* processor = nullptr;
        if (component->queryInterface (Steinberg::Vst::IAudioProcessor::iid, reinterpret_cast<void**> (&processor)) == Steinberg::kResultOk
            && processor != nullptr)
        {
            latency = static_cast<juce::int64> (processor->getLatencySamples());
            processor->release();
        }
    }

    juce::int64 latency = -1;
};

constexpr double longestLatencySeconds = 10.0;
}

int reportedLatency (juce::AudioPluginInstance& plugin)
{
    AskTheVst3Processor visitor;
    plugin.getExtensions (visitor);
    return visitor.latency >= 0 ? static_cast<int> (visitor.latency) : plugin.getLatencySamples();
}

juce::String latencyProblem (juce::AudioPluginInstance& plugin, double sampleRate)
{
    AskTheVst3Processor visitor;
    plugin.getExtensions (visitor);
    const auto reported = visitor.latency >= 0 ? visitor.latency : static_cast<juce::int64> (plugin.getLatencySamples());
    const auto longest = static_cast<juce::int64> (longestLatencySeconds * sampleRate);
    if (reported >= 0 && reported <= longest)
        return {};
    return "it reports a latency of " + juce::String (reported) + " samples, which no plugin can have (0 to " + juce::String (longest)
         + ", 10 s at " + juce::String (juce::roundToInt (sampleRate)) + " Hz) - it cannot be measured";
}

int latencyBeforeAudio (juce::AudioPluginInstance& plugin, int blockSize)
{
    if (isLv2 (plugin))
    {
        juce::AudioBuffer<float> silence (std::max ({ 2, plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels() }),
                                          blockSize);
        silence.clear();
        juce::MidiBuffer midi;
        plugin.processBlock (silence, midi);
    }

    return reportedLatency (plugin);
}
