/*
 * Streams total samples through the plugin: for each batch of blocks it writes either source
 * samples or mainInput samples plus a sidechain source through the route, processes the batch, and
 * passes each in-range finite reading to the sink with its absolute index.
 */
#include "TrSinkRender.h"

#include "dsp/TrBlockBatch.h"

#include <cmath>

bool TrSinkRender::render (long long total, const std::function<double (long long)>& source,
                           const std::function<void (long long, double)>& sink, TrProgress progress, const TrCancel& cancel,
                           bool& nonFinite) const
{
    const auto perCrossing = blocksPerCrossing (plugin, blockSize);
    auto buffer = makeRenderBuffer (plugin, blockSize * perCrossing);
    const TrChannelRoute route (plugin, mode);
    juce::MidiBuffer midi;

    for (long long start = 0; start < total;)
    {
        if (cancel && cancel())
            return false;

        const auto blocks = blocksThisCrossing (perCrossing, blockSize, total - start);
        const auto samples = blocks * blockSize;
        for (int i = 0; i < samples; ++i)
        {
            const auto n = start + i;
            const auto value = static_cast<float> (source (n));

            // write first silences every sidechain input, so writeSidechain must follow it.
            if (mainInput)
            {
                route.write (buffer, i, static_cast<float> (mainInput (n)));
                route.writeSidechain (buffer, i, value);
            }
            else
            {
                route.write (buffer, i, value);
            }
        }

        processBlocks (plugin, buffer, blockSize, blocks, midi);

        // Overshoot past total is not read, although source was still called for those indexes.
        for (int i = 0; i < samples && start + i < total; ++i)
        {
            const auto out = route.read (buffer, i);
            if (std::isfinite (out))
                sink (start + i, out);
            else
                nonFinite = true;
        }

        start += samples;
        // The clamp makes the last batch publish exactly 1; a zero total never enters the loop.
        progress.publish (static_cast<double> (std::min (total, start)) / static_cast<double> (total));
    }

    return true;
}
