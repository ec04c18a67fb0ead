#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** The latency the plugin reports right now. JUCE's VST3 host learns of a change only through a
    message, which a headless run (busy on the message thread) never delivers; so a VST3 plugin
    is asked directly, and other formats through the host, which updates them as they process. */
int reportedLatency (juce::AudioPluginInstance& plugin);

/** The same as the plugin gave it, without narrowing (a VST3 plugin's is unsigned 32-bit); for a
    plugin in a host process, what the host read there. */
juce::int64 reportedLatencyExact (juce::AudioPluginInstance& plugin);

namespace Steinberg::Vst
{
class IAudioProcessor;
}

/** Reads a plugin's latency as reportedLatencyExact does, with the VST3 processor found once when
    it is made (the finding allocates): for a thread that reads it at every block. */
class TrLatencyReader
{
public:
    explicit TrLatencyReader (juce::AudioPluginInstance& plugin);
    ~TrLatencyReader();

    juce::int64 read() const noexcept;

private:
    juce::AudioPluginInstance& plugin;
    Steinberg::Vst::IAudioProcessor* processor = nullptr;

    JUCE_DECLARE_NON_COPYABLE (TrLatencyReader)
};

/** The latency reported after a reset, before the plugin has heard any audio. An LV2 plugin
    writes its latency port only while it runs, so it first processes one block of silence. */
int latencyBeforeAudio (juce::AudioPluginInstance& plugin, int blockSize);

/** Why the latency the plugin reports cannot be one: below 0 or above 10 s at the rate (a VST3
    plugin's 2^31, an LV2 latency port holding NaN). Empty when it can. */
juce::String latencyProblem (juce::AudioPluginInstance& plugin, double sampleRate);

/** The same for a value as a plugin reported it. */
juce::String latencyProblem (double reported, double sampleRate);
