/*
 * Works out which plugin channels a measurement uses: main input and output counts clamped to 1 or
 * 2, with an LV2 plugin's sidechain ports removed from its main input and its main output position
 * read from the bundle. TrChannelRoute keeps the first two non-sidechain main-bus inputs and an
 * output pair. channelModeProblem rejects reading a side channel from a mono output.
 */
#include "TrChannelMode.h"

#include "hosting/TrLv2Bundles.h"
#include "results/TrErrorTexts.h"

#include <algorithm>

juce::String channelModeName (TrChannelMode mode)
{
    switch (mode)
    {
        case TrChannelMode::right:  return "right";
        case TrChannelMode::mid:    return "mid";
        case TrChannelMode::side:   return "side";
        case TrChannelMode::stereo: return "stereo";
        // Any unlisted value is named "left".
        case TrChannelMode::left:
        default:                    return "left";
    }
}

namespace
{
std::vector<int> sidechainsInMainBus (const juce::AudioPluginInstance& plugin)
{
    const auto d = plugin.getPluginDescription();
    // Only LV2 descriptions are looked up; other formats report no sidechains in the main bus.
    return d.pluginFormatName == juce::LV2PluginFormat::getFormatName() ? TrLv2Bundles::sidechainsInMainInput (d.fileOrIdentifier)
                                                                       : std::vector<int>();
}

TrLv2Bundles::MainOutput mainOutputOf (const juce::AudioPluginInstance& plugin)
{
    const auto d = plugin.getPluginDescription();
    return d.pluginFormatName == juce::LV2PluginFormat::getFormatName() ? TrLv2Bundles::mainOutputOf (d.fileOrIdentifier)
                                                                       : TrLv2Bundles::MainOutput();
}

TrMainChannels measuredChannels (const juce::AudioPluginInstance& plugin, size_t sidechains, TrLv2Bundles::MainOutput output)
{
    // Example: three main-bus inputs, one of them a sidechain, gives 2. Zero or fewer clamps to 1,
    // and more than two clamps to 2.
    const auto inputs = plugin.getMainBusNumInputChannels() - static_cast<int> (sidechains);
    // A channel count from the bundle takes precedence over the bus layout.
    const auto outputs = output.channels > 0 ? output.channels : plugin.getMainBusNumOutputChannels();
    return { juce::jlimit (1, 2, inputs), juce::jlimit (1, 2, outputs) };
}
}

TrMainChannels mainChannelsOf (const juce::AudioPluginInstance& plugin)
{
    return measuredChannels (plugin, sidechainsInMainBus (plugin).size(), mainOutputOf (plugin));
}

juce::String layoutName (TrMainChannels channels)
{
    if (channels.inputs == 1)
        return channels.outputs == 1 ? "mono" : "mono to stereo";
    return channels.outputs == 1 ? "stereo to mono" : "stereo";
}

juce::String channelModeProblem (TrChannelMode mode, TrMainChannels channels)
{
    // Side needs two output channels to form from.
    if (mode == TrChannelMode::side && channels.outputs == 1)
        return TrErrorText::noSideOnMonoOutput;
    return {};
}

TrChannelRoute::TrChannelRoute (const juce::AudioPluginInstance& plugin, TrChannelMode channelMode)
    : mode (channelMode),
      sidechains (sidechainsInMainBus (plugin)),
      mainBusInputs (std::max (1, plugin.getMainBusNumInputChannels())),
      totalInputs (plugin.getTotalNumInputChannels())
{
    const auto mainOutput = mainOutputOf (plugin);
    channels = measuredChannels (plugin, sidechains.size(), mainOutput);
    outputs[0] = mainOutput.firstChannel;
    // With a mono output, both output entries name the same channel.
    outputs[1] = mainOutput.firstChannel + (channels.outputs > 1 ? 1 : 0);

    // The main inputs are the main bus's channels that are no sidechain, in order.
    int found = 0;
    // Example: with three main-bus channels and a sidechain at 0, inputs become 1 and 2.
    for (int channel = 0; channel < mainBusInputs && found < 2; ++channel)
        if (std::find (sidechains.begin(), sidechains.end(), channel) == sidechains.end())
            inputs[found++] = channel;
}
