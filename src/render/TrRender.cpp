/*
 * Drives a hosted plugin offline through one shared render buffer: each loop writes input samples
 * into it through a TrChannelRoute, processes them, and reads one value per sample back according
 * to the channel mode. renderCapture is renderUnchecked followed by checkCapture; renderUnchecked
 * never resets the plugin, so consecutive captures continue its state. renderThrough resets and
 * settles the plugin before rendering. timedRender instead calls processBlock once per block,
 * timing each call, and reduceBlockTimes turns those durations into per-sample statistics. Every
 * loop polls the cancel callback before processing each batch of blocks.
 */
#include "TrRender.h"

#include "TrSettle.h"
#include "base/TrClocks.h"
#include "dsp/TrBlockBatch.h"
#include "dsp/TrBlockCost.h"
#include "hosting/TrPluginSlot.h"
#include "results/TrErrorTexts.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace
{
constexpr double implausiblePeak = 100.0;

bool cancelled (const TrCancel& cancel)
{
    // An empty callback means the run can never be cancelled; the test also keeps an empty
    // std::function from being called, which would throw.
    return cancel && cancel();
}
}

void TrProgress::publish (double fraction) const noexcept
{
    // Maps a stage fraction into the run's range, e.g. start 0.2, end 0.65 and fraction 0.5 give
    // 0.425; the clamp keeps an overshooting fraction at end.
    if (value != nullptr)
        value->store (start + static_cast<float> (std::clamp (fraction, 0.0, 1.0)) * (end - start));
}

juce::AudioBuffer<float> makeRenderBuffer (const juce::AudioPluginInstance& plugin, int blockSize)
{
    // At least two channels, so the route's default channel indexes 0 and 1 exist even for a mono
    // plugin; inputs and outputs share channels because processBlock works in place.
    const auto channels = std::max ({ 2, plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels() });
    juce::AudioBuffer<float> buffer (channels, blockSize);
    // Cleared only here; after this, later batches rely on route.write to overwrite the input
    // channels it owns.
    buffer.clear();
    return buffer;
}

bool checkCapture (const std::vector<double>& capture, juce::String& error)
{
    double peak = 0.0;
    for (auto x : capture)
    {
        // Returns at the first non-finite sample, so that error wins even when an earlier sample
        // already exceeded the peak limit.
        if (! std::isfinite (x))
        {
            error = TrErrorText::nonFinite;
            return false;
        }
        peak = std::max (peak, std::abs (x));
    }

    if (peak > implausiblePeak)
    {
        error = TrErrorText::implausible;
        return false;
    }

    return true;
}

bool renderCapture (juce::AudioPluginInstance& plugin, int blockSize, TrChannelMode mode, int skip, int count,
                    const std::function<double (long long)>& stimulus, std::vector<double>& capture,
                    juce::String& error, TrProgress progress, const TrCancel& cancel, TrCaptureCost* cost)
{
    // Short-circuit: the check runs only after a successful render, so an abort keeps its own
    // error text.
    return renderUnchecked (plugin, blockSize, mode, skip, count, stimulus, capture, error, progress, cancel, cost)
        && checkCapture (capture, error);
}

bool renderUnchecked (juce::AudioPluginInstance& plugin, int blockSize, TrChannelMode mode, int skip, int count,
                      const std::function<double (long long)>& stimulus, std::vector<double>& capture,
                      juce::String& error, TrProgress progress, const TrCancel& cancel, TrCaptureCost* cost)
{
    // Cleared before the block-size test, so every failure leaves an empty capture.
    capture.clear();
    if (blockSize < 1)
    {
        error = TrErrorText::invalidBlockSize;
        return false;
    }

    capture.reserve (static_cast<size_t> (std::max (0, count)));

    // In long long because skip plus count can exceed int; e.g. skip 100, count 1000, block 256
    // give total 1100 and blocksInAll 5, so 180 rendered samples are never captured.
    const auto total = static_cast<long long> (skip) + std::max (0, count);
    const auto blocksInAll = (total + blockSize - 1) / blockSize;
    const auto perCrossing = blocksPerCrossing (plugin, blockSize);
    // Sized for several blocks, so one processBlocks call handles a whole batch.
    auto buffer = makeRenderBuffer (plugin, blockSize * perCrossing);
    const TrChannelRoute route (plugin, mode);
    juce::MidiBuffer midi;
    // One CPU-time slot per block of a batch, filled by processBlocks.
    std::vector<double> seconds (static_cast<size_t> (perCrossing));
    long long counter = 0;
    int discarded = 0;
    if (cost != nullptr)
    {
        *cost = {};
        cost->blockSeconds.reserve (static_cast<size_t> (blocksInAll));
    }

    // Whole blocks, never more than a block-by-block render would take: the next render goes on
    // from where this one left the plugin.
    for (long long done = 0; done < blocksInAll && static_cast<int> (capture.size()) < count;)
    {
        if (cancelled (cancel))
        {
            error = TrErrorText::aborted;
            return false;
        }

        // The remaining work is given in whole blocks, so a batch never renders past blocksInAll.
        const auto blocks = blocksThisCrossing (perCrossing, blockSize, (blocksInAll - done) * blockSize);
        const auto samples = blocks * blockSize;
        for (int i = 0; i < samples; ++i)
            route.write (buffer, i, static_cast<float> (stimulus (counter + i)));

        processBlocks (plugin, buffer, blockSize, blocks, midi, seconds.data());

        for (int i = 0; i < samples && static_cast<int> (capture.size()) < count; ++i)
        {
            // discarded persists across batches; with skip 300 and block 256 the first block is
            // dropped entirely and the second loses its first 44 samples.
            if (discarded < skip)
                ++discarded;
            else
                capture.push_back (route.read (buffer, i));
        }

        counter += samples;
        done += blocks;
        // Progress counts skipped samples too; when total is 0 the loop never runs, so this never
        // divides by zero.
        progress.publish (static_cast<double> (counter) / static_cast<double> (total));

        if (cost != nullptr)
        {
            for (int b = 0; b < blocks; ++b)
            {
                cost->processSeconds += seconds[static_cast<size_t> (b)];
                cost->blockSeconds.push_back (seconds[static_cast<size_t> (b)]);
            }
            // Includes skipped samples and any rendered past the capture.
            cost->samplesRendered = counter;
        }
    }

    return true;
}

bool renderThrough (juce::AudioPluginInstance& plugin, int blockSize, const std::vector<float>& input, int tail,
                    TrChannelMode mode, std::vector<float>& output, std::atomic<float>* progress,
                    float progressOffset, const TrCancel& cancel)
{
    // A negative tail counts as none.
    const auto total = input.size() + static_cast<size_t> (std::max (0, tail));
    output.clear();
    // Fails without an error text.
    if (blockSize < 1)
        return false;

    output.reserve (total);

    const TrChannelRoute route (plugin, mode);
    juce::MidiBuffer midi;
    const TrProgress stage { progress, progressOffset, progressOffset + 0.45f };

    // The settle tone is played at the input's own peak level.
    float peak = 0.0f;
    for (auto v : input)
        peak = std::max (peak, std::abs (v));
    // Either a failed reset or a cancelled settle ends the render.
    if (! resetOnMessageThread (plugin) || ! TrSettle::run (plugin, plugin.getSampleRate(), blockSize, mode, peak, cancel))
        return false;

    const auto perCrossing = blocksPerCrossing (plugin, blockSize);
    auto buffer = makeRenderBuffer (plugin, blockSize * perCrossing);
    while (output.size() < total)
    {
        if (cancelled (cancel))
            return false;

        const auto rendered = output.size();
        const auto blocks = blocksThisCrossing (perCrossing, blockSize, static_cast<long long> (total - rendered));
        const auto samples = blocks * blockSize;
        for (int i = 0; i < samples; ++i)
        {
            const auto index = rendered + static_cast<size_t> (i);
            // Past the end of the input, zeros form the tail.
            route.write (buffer, i, index < input.size() ? input[index] : 0.0f);
        }

        processBlocks (plugin, buffer, blockSize, blocks, midi);

        // Drops the overshoot of the last batch beyond total.
        for (int i = 0; i < samples && output.size() < total; ++i)
            output.push_back (static_cast<float> (route.read (buffer, i)));

        stage.publish (static_cast<double> (output.size()) / static_cast<double> (total));
    }

    return true;
}

bool timedRender (juce::AudioPluginInstance& plugin, double sampleRate, int blockSize, TrChannelMode mode,
                  double toneHz, double amplitude, long long warmupSamples, long long measuredSamples,
                  TrBlockTiming& timing, juce::String& error, const TrCancel& cancel)
{
    if (blockSize < 1)
    {
        error = TrErrorText::invalidBlockSize;
        return false;
    }

    auto buffer = makeRenderBuffer (plugin, blockSize);
    const TrChannelRoute route (plugin, mode);
    juce::MidiBuffer midi;
    // When the plugin is also a TrBlockCost, its own per-block CPU figure replaces the thread-time
    // difference; otherwise the cast yields null.
    const auto* elsewhere = dynamic_cast<const TrBlockCost*> (&plugin);
    std::vector<double> durations;
    durations.reserve (static_cast<size_t> (measuredSamples / blockSize + 1));

    const auto step = juce::MathConstants<double>::twoPi * toneHz / sampleRate;
    std::vector<float> tone (static_cast<size_t> (blockSize));
    bool nonFinite = false;
    float peak = 0.0f;
    double toneEnergy = 0.0, outputEnergy = 0.0, changeEnergy = 0.0;

    // A block counts as measured when it starts at or after warmupSamples; with warmup 1000 and
    // block 256, blocks starting at 0, 256, 512 and 768 are warm-up and 1024 is the first
    // measured.
    for (long long processed = 0; processed < warmupSamples + measuredSamples; processed += blockSize)
    {
        if (cancelled (cancel))
        {
            error = TrErrorText::aborted;
            return false;
        }

        for (int i = 0; i < blockSize; ++i)
        {
            // The phase uses the absolute sample index, so the sine runs on across block
            // boundaries.
            tone[static_cast<size_t> (i)] = amplitude > 0.0 ? static_cast<float> (amplitude * std::sin (step * static_cast<double> (processed + i))) : 0.0f;
            route.write (buffer, i, tone[static_cast<size_t> (i)]);
        }

        const auto before = threadCpuSecondsNow();
        // A single processBlock per block, so each duration covers exactly one call.
        plugin.processBlock (buffer, midi);
        const auto after = threadCpuSecondsNow();
        midi.clear();

        // Only the first main output channel is examined, not the mode's reading.
        const auto* out = buffer.getReadPointer (route.outputChannel (0));
        const auto measured = processed >= warmupSamples;
        if (measured)
            durations.push_back (elsewhere != nullptr ? elsewhere->lastBlockCpuSeconds() : after - before);

        // Once a non-finite sample is seen, scanning stops for every later block, but rendering
        // continues; the error is reported after the loop.
        for (int i = 0; i < blockSize && ! nonFinite; ++i)
        {
            nonFinite = ! std::isfinite (out[i]);
            peak = std::max (peak, std::abs (out[i]));
            if (measured)
            {
                const double x = tone[static_cast<size_t> (i)], y = out[i];
                toneEnergy += x * x;
                outputEnergy += y * y;
                changeEnergy += (y - x) * (y - x);
            }
        }
    }

    if (nonFinite)
    {
        error = TrErrorText::nonFinite;
        return false;
    }

    if (peak > implausiblePeak)
    {
        error = TrErrorText::implausible;
        return false;
    }

    if (durations.empty())
    {
        error = TrErrorText::nothingMeasured;
        return false;
    }

    timing = reduceBlockTimes (std::move (durations), blockSize);
    // 1e-10 is an energy ratio of -100 dB; with amplitude 0 the tone energy is 0 and both flags
    // stay false.
    timing.silent = toneEnergy > 0.0 && outputEnergy <= 1e-10 * toneEnergy;
    timing.unchanged = toneEnergy > 0.0 && changeEnergy <= 1e-10 * toneEnergy;
    return true;
}

TrBlockTiming reduceBlockTimes (std::vector<double> durations, int blockSize)
{
    TrBlockTiming timing;
    if (durations.empty() || blockSize < 1)
        return timing;

    std::sort (durations.begin(), durations.end());
    const auto n = durations.size();
    // Drops the slowest n/20 after sorting: 100 durations keep 95, and 10 keep all 10.
    const auto kept = std::max<size_t> (1, n - n / 20);
    // Turns seconds per block into nanoseconds per sample.
    const auto perSample = 1e9 / blockSize;

    timing.meanNsPerSample = std::accumulate (durations.begin(), durations.end(), 0.0) / static_cast<double> (n) * perSample;
    timing.trimmedNsPerSample = std::accumulate (durations.begin(), durations.begin() + static_cast<long> (kept), 0.0)
                              / static_cast<double> (kept) * perSample;
    // Index floor(0.95 n), clamped to the last element: n = 10 gives element 9, n = 1 gives
    // element 0.
    timing.p95NsPerSample = durations[std::min (static_cast<size_t> (0.95 * static_cast<double> (n)), n - 1)] * perSample;
    timing.worstBlockMs = durations.back() * 1000.0;
    return timing;
}
