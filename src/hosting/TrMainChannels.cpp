/*
 * Works out where a prepared plugin's main signal enters and leaves: LV2 plugins get their
 * main-input sidechain channels and main output group looked up, then both channel counts are
 * clamped to mono or stereo.
 */
#include "TrMainChannels.h"

TrMainBus mainBusOf (const juce::AudioPluginInstance& plugin)
{
    TrMainBus bus;
    const auto d = plugin.getPluginDescription();
    if (d.pluginFormatName == juce::LV2PluginFormat::getFormatName())
    {
        bus.sidechains = TrLv2Bundles::sidechainsInMainInput (d.fileOrIdentifier);
        bus.output = TrLv2Bundles::mainOutputOf (d.fileOrIdentifier);
    }
    const auto inputs = plugin.getMainBusNumInputChannels() - static_cast<int> (bus.sidechains.size());
    const auto outputs = bus.output.channels > 0 ? bus.output.channels : plugin.getMainBusNumOutputChannels();
    // For example, three main-bus inputs with one sidechain give 2 inputs, and a count of zero or
    // less still becomes 1.
    bus.channels = { juce::jlimit (1, 2, inputs), juce::jlimit (1, 2, outputs) };
    return bus;
}

TrMainChannels mainChannelsOf (const juce::AudioPluginInstance& plugin)
{
    return mainBusOf (plugin).channels;
}
