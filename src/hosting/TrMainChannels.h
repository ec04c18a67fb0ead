#pragma once

#include "TrLv2Bundles.h"
#include "results/TrChannelMode.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

/** Where a plugin's main signal goes in and comes out: an LV2 plugin may keep sidechain ports in
    its main input bus and name a later output group its main one; other formats do neither. */
struct TrMainBus
{
    std::vector<int> sidechains;         // main-bus input channels that are sidechain ports
    TrLv2Bundles::MainOutput output;     // where the main output starts, and how wide it is
    TrMainChannels channels;             // the main channels a measurement uses
};

TrMainBus mainBusOf (const juce::AudioPluginInstance& plugin);

/** The main channels of a prepared plugin; sidechain ports an LV2 plugin keeps in its main input
    bus do not count. */
TrMainChannels mainChannelsOf (const juce::AudioPluginInstance& plugin);
