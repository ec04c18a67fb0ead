#include "TrFakePlugin.h"
#include "dsp/TrBlockBatch.h"
#include "dsp/TrBlockCost.h"
#include "render/TrRender.h"
#include "render/TrSinkRender.h"

#include <gtest/gtest.h>

namespace
{
constexpr int blockSize = 64;

/** Marks each block it processes with its number, so that outputs tell how the audio was cut
    into blocks and how many blocks the plugin saw. */
void markBlocks (TrTest::FakePlugin& plugin)
{
    plugin.onProcess = [&plugin] (juce::AudioBuffer<float>& b) {
        for (int c = 0; c < b.getNumChannels(); ++c)
            b.applyGain (c, 0, b.getNumSamples(), 0.5f);
        for (int i = 0; i < b.getNumSamples(); ++i)
            for (int c = 0; c < b.getNumChannels(); ++c)
                b.setSample (c, i, b.getSample (c, i) + 0.001f * static_cast<float> (plugin.processCalls.load()));
    };
}

/** A plugin elsewhere as the renders see one: takes runs of up to three blocks per crossing
    and tells a known cost for each block. */
class Batching final : public TrTest::FakePlugin,
                       public TrBlockBatch,
                       public TrBlockCost
{
public:
    int blocksPerCrossing (int) const noexcept override { return takes; }

    void processBlocks (juce::AudioBuffer<float>& buffer, int length, int blocks, double* seconds) override
    {
        EXPECT_LE (blocks, 3);
        EXPECT_GE (buffer.getNumSamples(), length * blocks);
        ++crossings;
        for (int b = 0; b < blocks; ++b)
        {
            juce::AudioBuffer<float> block (buffer.getNumChannels(), length);
            for (int c = 0; c < buffer.getNumChannels(); ++c)
                block.copyFrom (c, 0, buffer, c, b * length, length);
            juce::MidiBuffer midi;
            processBlock (block, midi);
            for (int c = 0; c < buffer.getNumChannels(); ++c)
                buffer.copyFrom (c, b * length, block, c, 0, length);
            if (seconds != nullptr)
                seconds[b] = costOf (processCalls.load());
        }
    }

    double lastBlockCpuSeconds() const noexcept override { return costOf (processCalls.load()); }

    static double costOf (int block) { return 1e-6 * block; }

    int takes = 3;
    int crossings = 0;
};

double tone (long long n)
{
    return 0.5 * std::sin (0.05 * static_cast<double> (n));
}
}

TEST (RunsOfBlocks, EveryRenderCutsTheSameBlocksWhetherThePluginTakesThemOneByOneOrInRuns)
{
    // Sample counts that end inside a run and inside a block: a render takes no block more than
    // a block-by-block one would, so a second render goes on from the same place.
    // Crossings: a render of n samples takes ceil(ceil(n / 64) / 3) runs; 0 where settling reads
    // as many periods as the plugin needs, each read ending in a run that may be short.
    struct Render
    {
        const char* label;
        int crossings;
        std::function<std::vector<double> (juce::AudioPluginInstance&)> run;
    };
    const Render renders[] {
        { "capture, skip and count off the block", 5 + 1,
          [] (juce::AudioPluginInstance& p) {
              std::vector<double> first, second;
              juce::String error;
              renderUnchecked (p, blockSize, TrChannelMode::left, 100, 700, tone, first, error, {}, {});
              renderUnchecked (p, blockSize, TrChannelMode::stereo, 0, 129, tone, second, error, {}, {});
              first.insert (first.end(), second.begin(), second.end());
              return first;
          } },
        { "through, with a tail", 0,
          [] (juce::AudioPluginInstance& p) {
              std::vector<float> input (1000), output;
              for (size_t i = 0; i < input.size(); ++i)
                  input[i] = static_cast<float> (tone (static_cast<long long> (i)));
              renderThrough (p, blockSize, input, 77, TrChannelMode::mid, output, nullptr, 0.0f, {});
              return std::vector<double> (output.begin(), output.end());
          } },
        { "streamed to a sink", 3 + 1,
          [] (juce::AudioPluginInstance& p) {
              std::vector<double> out;
              bool nonFinite = false;
              const TrSinkRender render { p, blockSize, TrChannelMode::right, {} };
              render.render (
                  450, tone, [&] (long long, double v) { out.push_back (v); }, {}, {}, nonFinite);
              render.render (
                  64, tone, [&] (long long, double v) { out.push_back (v); }, {}, {}, nonFinite);
              return out;
          } },
    };

    for (const auto& r : renders)
    {
        TrTest::FakePlugin single;
        Batching runs;
        for (auto* p : { static_cast<TrTest::FakePlugin*> (&single), static_cast<TrTest::FakePlugin*> (&runs) })
        {
            p->prepareToPlay (48000.0, blockSize);
            markBlocks (*p);
        }

        const auto expected = r.run (single);
        const auto got = r.run (runs);
        ASSERT_EQ (got.size(), expected.size()) << r.label;
        for (size_t i = 0; i < got.size(); ++i)
            ASSERT_EQ (got[i], expected[i]) << r.label << ", sample " << i;
        EXPECT_EQ (runs.processCalls.load(), single.processCalls.load()) << r.label;
        if (r.crossings > 0)
            EXPECT_EQ (runs.crossings, r.crossings) << r.label;
        else
            EXPECT_LE (runs.crossings, (runs.processCalls.load() + 2) / 3 + 3) << r.label;
    }
}

TEST (RunsOfBlocks, ACaptureCostsEachBlockWhatThePluginSaysItCostWhereItRan)
{
    Batching plugin;
    plugin.prepareToPlay (48000.0, blockSize);
    std::vector<double> capture;
    juce::String error;
    TrCaptureCost cost;
    ASSERT_TRUE (renderUnchecked (plugin, blockSize, TrChannelMode::left, 10, 500, tone, capture, error, {}, {}, &cost));

    ASSERT_EQ (cost.blockSeconds.size(), 8u);
    double sum = 0.0;
    for (size_t b = 0; b < cost.blockSeconds.size(); ++b)
    {
        EXPECT_DOUBLE_EQ (cost.blockSeconds[b], Batching::costOf (static_cast<int> (b) + 1)) << b;
        sum += cost.blockSeconds[b];
    }
    EXPECT_DOUBLE_EQ (cost.processSeconds, sum);
    EXPECT_EQ (cost.samplesRendered, 8 * blockSize);
    EXPECT_EQ (plugin.crossings, 3);
}

TEST (RunsOfBlocks, APluginThatNowTakesFewerBlocksThanTheRenderPlannedSeesThemOneByOne)
{
    // Planned with runs of three, then told one at a time: the run is cut into single blocks
    // here, each costed as the plugin says it cost where it ran.
    TrTest::FakePlugin single;
    Batching shrinking;
    for (auto* p : { static_cast<TrTest::FakePlugin*> (&single), static_cast<TrTest::FakePlugin*> (&shrinking) })
    {
        p->prepareToPlay (48000.0, blockSize);
        markBlocks (*p);
    }

    const auto plan = blocksPerCrossing (shrinking, blockSize);
    ASSERT_EQ (plan, 3);
    shrinking.takes = 1;

    juce::AudioBuffer<float> expected (2, plan * blockSize), got (2, plan * blockSize);
    for (int i = 0; i < plan * blockSize; ++i)
        for (auto* b : { &expected, &got })
            for (int c = 0; c < 2; ++c)
                b->setSample (c, i, static_cast<float> (tone (i + 1000 * c)));

    juce::MidiBuffer midi;
    processBlocks (single, expected, blockSize, plan, midi);
    std::vector<double> seconds (static_cast<size_t> (plan));
    processBlocks (shrinking, got, blockSize, plan, midi, seconds.data());

    EXPECT_EQ (shrinking.crossings, 0);
    EXPECT_EQ (shrinking.processCalls.load(), plan);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < plan * blockSize; ++i)
            ASSERT_EQ (got.getSample (c, i), expected.getSample (c, i)) << "channel " << c << ", sample " << i;
    for (int b = 0; b < plan; ++b)
        EXPECT_DOUBLE_EQ (seconds[static_cast<size_t> (b)], Batching::costOf (b + 1)) << b;
}
