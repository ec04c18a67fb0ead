#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** A plugin that runs somewhere else (a host process) takes a run of blocks in one crossing: a
    crossing costs more than a light plugin's block. The plugin still sees each block on its own,
    one processBlock per block, in order; only offline renders hand blocks over in runs. */
class TrBlockBatch
{
public:
    virtual ~TrBlockBatch() = default;

    /** How many blocks of this size one crossing takes now: 1 for one at a time, 0 when one
        block does not fit (processBlock then hands it over in pieces). */
    virtual int blocksPerCrossing (int blockSize) const noexcept = 0;

    /** Processes `blocks` blocks (at most blocksPerCrossing) of blockSize samples, held one after
        another from the buffer's start, and puts each block's own processing time where the plugin
        ran (steady-clock seconds around its processBlock) in seconds[0 .. blocks) when seconds
        is given. */
    virtual void processBlocks (juce::AudioBuffer<float>& buffer, int blockSize, int blocks, double* seconds) = 0;
};

/** How many blocks a render hands the plugin at once: one, unless the plugin takes runs. */
int blocksPerCrossing (const juce::AudioPluginInstance& plugin, int blockSize);

/** The blocks one crossing of a render takes: as many as the plugin takes at once, but no more
    than the samples still due need, so that the next render goes on from where this one left the
    plugin. */
int blocksThisCrossing (int perCrossing, int blockSize, long long samplesDue);

/** Runs `blocks` blocks of blockSize samples, held one after another from the buffer's start,
    through the plugin as that many processBlock calls (in one crossing where it takes runs).
    Each block's cost goes to seconds[0 .. blocks) when seconds is given: here, the wall-clock
    time around its processBlock; for a plugin elsewhere, its processing there. */
void processBlocks (juce::AudioPluginInstance& plugin, juce::AudioBuffer<float>& buffer, int blockSize, int blocks,
                    juce::MidiBuffer& midi, double* seconds = nullptr);
