#pragma once

#include "hosting/TrMainChannels.h"

/** How every render feeds and reads a plugin for a channel mode. A mono input takes the
    stimulus as it is in every mode; two inputs take it on both, the second negated in side mode.
    A mono output is the reading in every mode; two outputs are read per mode. Sidechain inputs
    stay silent unless fed on purpose. */
class TrChannelRoute
{
public:
    TrChannelRoute (const juce::AudioPluginInstance& plugin, TrChannelMode mode);

    /** Puts one stimulus sample into the main inputs of a render buffer, and silence into the
        sidechain inputs: a buffer channel can be a sidechain's input and an output at once, and
        would otherwise feed the last block's output back in. */
    void write (juce::AudioBuffer<float>& buffer, int index, float value) const noexcept
    {
        for (auto channel : sidechains)
            buffer.setSample (channel, index, 0.0f);
        for (int channel = mainBusInputs; channel < totalInputs; ++channel)
            buffer.setSample (channel, index, 0.0f);

        buffer.setSample (inputs[0], index, value);
        if (channels.inputs > 1)
            buffer.setSample (inputs[1], index, mode == TrChannelMode::side ? -value : value);
    }

    /** Puts one sample into every sidechain input of a render buffer, after write. */
    void writeSidechain (juce::AudioBuffer<float>& buffer, int index, float value) const noexcept
    {
        for (auto channel : sidechains)
            buffer.setSample (channel, index, value);
        for (int channel = mainBusInputs; channel < buffer.getNumChannels(); ++channel)
            buffer.setSample (channel, index, value);
    }

    /** Whether some of the main bus's inputs are sidechain ports, fed by writeSidechain. */
    bool hasSidechainInMainBus() const noexcept { return ! sidechains.empty(); }

    /** The buffer channel of the first or second main output (the first again on a mono output). */
    int outputChannel (int which) const noexcept { return outputs[which > 0 ? 1 : 0]; }

    /** Reads the measured output sample of a render buffer. */
    double read (const juce::AudioBuffer<float>& buffer, int index) const noexcept
    {
        const double first = buffer.getSample (outputs[0], index);
        if (channels.outputs < 2)
            return first;

        const double second = buffer.getSample (outputs[1], index);
        switch (mode)
        {
            case TrChannelMode::right: return second;
            case TrChannelMode::mid:   return (first + second) * 0.5;
            case TrChannelMode::side:  return (first - second) * 0.5;
            case TrChannelMode::left:
            case TrChannelMode::stereo:
            default:                   return first;
        }
    }

private:
    TrMainChannels channels;
    TrChannelMode mode;
    int inputs[2] { 0, 1 };
    int outputs[2] { 0, 1 };
    std::vector<int> sidechains;
    int mainBusInputs;
    int totalInputs;
};
