/*
 * Runs a render's blocks through a plugin: a plugin implementing TrBlockBatch takes a run of
 * blocks in one call, and any other plugin gets one processBlock per block on a view into the
 * buffer. Per-block cost comes from TrBlockCost when the plugin provides it, else from the steady
 * clock around each call.
 */
#include "TrBlockBatch.h"

#include "TrBlockCost.h"
#include "base/TrClocks.h"

int blocksPerCrossing (const juce::AudioPluginInstance& plugin, int blockSize)
{
    const auto* batch = dynamic_cast<const TrBlockBatch*> (&plugin);
    // A batch plugin that reports 0 is still handed one block at a time.
    return batch != nullptr ? std::max (1, batch->blocksPerCrossing (blockSize)) : 1;
}

int blocksThisCrossing (int perCrossing, int blockSize, long long samplesDue)
{
    // Rounds up: with perCrossing 8, blockSize 512 and 1000 samples due, this gives 2.
    return static_cast<int> (std::min<long long> (perCrossing, (samplesDue + blockSize - 1) / blockSize));
}

void processBlocks (juce::AudioPluginInstance& plugin, juce::AudioBuffer<float>& buffer, int blockSize, int blocks,
                    juce::MidiBuffer& midi, double* seconds)
{
    // Runs larger than the plugin takes fall through to one call per block.
    if (auto* batch = dynamic_cast<TrBlockBatch*> (&plugin); batch != nullptr && blocks <= batch->blocksPerCrossing (blockSize))
    {
        batch->processBlocks (buffer, blockSize, blocks, seconds);
        midi.clear();
        return;
    }

    const auto* elsewhere = dynamic_cast<const TrBlockCost*> (&plugin);

    std::vector<float*> channels (static_cast<size_t> (buffer.getNumChannels()));
    for (int b = 0; b < blocks; ++b)
    {
        for (size_t c = 0; c < channels.size(); ++c)
            channels[c] = buffer.getWritePointer (static_cast<int> (c), b * blockSize);
        // The buffer itself when it holds just the one block.
        juce::AudioBuffer<float> view (channels.data(), static_cast<int> (channels.size()), blockSize);
        auto& block = buffer.getNumSamples() == blockSize ? buffer : view;

        const auto before = steadySecondsNow();
        plugin.processBlock (block, midi);
        if (seconds != nullptr)
            seconds[b] = elsewhere != nullptr ? elsewhere->lastBlockCpuSeconds() : steadySecondsNow() - before;
        // Cleared after each block, so incoming MIDI reaches only the first block.
        midi.clear();
    }
}
