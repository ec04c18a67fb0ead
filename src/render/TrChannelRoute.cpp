/*
 * Works out which channel indices carry a plugin's main stereo input and output. The layout comes
 * from mainBusOf. The first two main-bus channels that are not sidechains become the inputs.
 */
#include "TrChannelRoute.h"

#include <algorithm>

TrChannelRoute::TrChannelRoute (const juce::AudioPluginInstance& plugin, TrChannelMode channelMode)
    : mode (channelMode),
      mainBusInputs (std::max (1, plugin.getMainBusNumInputChannels())),
      totalInputs (plugin.getTotalNumInputChannels())
{
    const auto bus = mainBusOf (plugin);
    sidechains = bus.sidechains;
    channels = bus.channels;
    outputs[0] = bus.output.firstChannel;
    // A mono output sends both sides to the first channel: first channel 0 with one output gives
    // outputs {0, 0}.
    outputs[1] = bus.output.firstChannel + (channels.outputs > 1 ? 1 : 0);

    // The main inputs are the main bus's channels that are no sidechain, in order.
    int found = 0;
    // Sidechain channels are skipped. With sidechains {0} and three main inputs, the inputs become
    // {1, 2}.
    for (int channel = 0; channel < mainBusInputs && found < 2; ++channel)
        if (std::find (sidechains.begin(), sidechains.end(), channel) == sidechains.end())
            inputs[found++] = channel;
}
