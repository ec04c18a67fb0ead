#pragma once

#include <juce_core/juce_core.h>

/** Which of the plugin's main channels a measurement drives and reads. On a stereo plugin the
    stimulus goes into both of the first two inputs (the second one negated in side mode). */
enum class TrChannelMode : int
{
    left = 0,   // reads output 0
    right = 1,  // reads output 1
    mid = 2,    // reads (output 0 + output 1) / 2
    side = 3,   // drives x and -x, reads (output 0 - output 1) / 2
    stereo = 4  // rendered like left; callers compare the channels themselves
};

/** "left", "right", "mid", "side" or "stereo"; any other value reads as "left". */
juce::String channelModeName (TrChannelMode mode);

/** The main channels a measurement uses: one or two in, one or two out (the first two of a
    wider main bus). */
struct TrMainChannels
{
    int inputs = 2;
    int outputs = 2;
};

/** "stereo", "mono", "mono to stereo" or "stereo to mono". */
juce::String layoutName (TrMainChannels channels);

/** Why a mode cannot be measured on these channels ("a mono output has no side channel"), or
    empty. */
juce::String channelModeProblem (TrChannelMode mode, TrMainChannels channels);
