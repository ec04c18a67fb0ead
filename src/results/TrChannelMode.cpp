/*
 * Names channel modes and main-channel layouts for reports, and rejects the one pairing that
 * cannot be measured: side mode on a single output.
 */
#include "TrChannelMode.h"

#include "TrErrorTexts.h"

juce::String channelModeName (TrChannelMode mode)
{
    switch (mode)
    {
        case TrChannelMode::right:  return "right";
        case TrChannelMode::mid:    return "mid";
        case TrChannelMode::side:   return "side";
        case TrChannelMode::stereo: return "stereo";
        case TrChannelMode::left:
        default:                    return "left";
    }
}

juce::String layoutName (TrMainChannels channels)
{
    // Any count other than 1 reads as two, so 2 in and 1 out gives "stereo to mono".
    if (channels.inputs == 1)
        return channels.outputs == 1 ? "mono" : "mono to stereo";
    return channels.outputs == 1 ? "stereo to mono" : "stereo";
}

juce::String channelModeProblem (TrChannelMode mode, TrMainChannels channels)
{
    if (mode == TrChannelMode::side && channels.outputs == 1)
        return TrErrorText::noSideOnMonoOutput;
    return {};
}
