// Loads a plugin into slots that host it apart and slots that host it here, then prints the round
// trip of one block (512 samples, stereo) through the host process (p50, p99 of the time beyond
// the plugin's own processing) and PERF's cost per sample both ways: the hosting side of
// bench/hosting.sh.
#include "analyzers/TrPerfAnalyzer.h"
#include "hosting/TrHostProcess.h"
#include "hosting/TrRemotePlugin.h"
#include "hosting/TrSlotManager.h"

#include <algorithm>
#include <chrono>
#include <iostream>
#include <memory>
#include <vector>

namespace
{
double perfNsPerSample (TrPluginSlot& slot)
{
    TrPerfParams p;
    p.blockSizes = { 512 };
    const auto r = TrPerfAnalyzer::run (slot, p, nullptr, [] { return false; });
    if (r.error.isNotEmpty())
        std::cerr << "PERF: " << r.error << "\n";
    return r.nsPerSampleAt512;
}

constexpr int perfRounds = 15;

double median (std::vector<double> values)
{
    std::sort (values.begin(), values.end());
    return values[values.size() / 2];
}

std::vector<double> roundTripsUs (juce::AudioPluginInstance& plugin, int blocks)
{
    juce::AudioBuffer<float> buffer (std::max (2, plugin.getTotalNumOutputChannels()), 512);
    juce::MidiBuffer midi;
    juce::Random random (1);
    const auto* remote = dynamic_cast<const TrBlockCost*> (&plugin);
    std::vector<double> trips;
    for (int n = 0; n < blocks; ++n)
    {
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            for (int i = 0; i < 512; ++i)
                buffer.setSample (c, i, random.nextFloat() - 0.5f);
        const auto start = std::chrono::steady_clock::now();
        plugin.processBlock (buffer, midi);
        const std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - start;
        trips.push_back (took.count() - (remote != nullptr ? remote->lastBlockCpuSeconds() * 1.0e6 : 0.0));
    }
    return trips;
}
}

int main (int argc, char** argv)
{
    if (argc < 3)
    {
        std::cerr << "usage: testrig_host_roundtrip <TESTRIG executable> <plugin>...\n";
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI gui;
    TrHostProcess::setExecutable (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    auto status = 0;
    for (int i = 2; i < argc; ++i)
    {
        const auto path = juce::File::getCurrentWorkingDirectory().getChildFile (argv[i]);
        juce::String error;
        std::vector<double> trips;
        {
            TrSlotManager apart (true);
            if (apart.slot (0).loadFromFile (path, error))
            {
                apart.slot (0).instance->setNonRealtime (true);
                trips = roundTripsUs (*apart.slot (0).instance, 20000);
            }
        }

        // A plugin's cost can differ by tens of percent from one instance to the next, with where
        // its memory happens to lie, in this process as in a host process: each round loads it
        // anew both ways (the instances here kept, so that no two share their memory), measures
        // both in turn, each leading every other round, and the distributions are compared.
        std::vector<std::unique_ptr<TrSlotManager>> kept;
        std::vector<double> apartRuns, hereRuns;
        for (int round = 0; round < perfRounds && error.isEmpty(); ++round)
        {
            TrSlotManager apart (true);
            auto& here = *kept.emplace_back (std::make_unique<TrSlotManager> (false));
            if (! apart.slot (0).loadFromFile (path, error) || ! here.slot (0).loadFromFile (path, error))
                break;
            for (const auto isApart : { round % 2 == 0, round % 2 != 0 })
                (isApart ? apartRuns : hereRuns).push_back (perfNsPerSample ((isApart ? apart : here).slot (0)));
        }
        if (error.isNotEmpty())
        {
            std::cerr << argv[i] << ": " << error << "\n";
            status = 1;
            continue;
        }

        std::sort (trips.begin(), trips.end());
        const auto at = [&] (double q) { return trips[static_cast<size_t> (q * static_cast<double> (trips.size() - 1))]; };
        const auto perfApart = median (apartRuns), perfHere = median (hereRuns);
        const auto fastestApart = *std::min_element (apartRuns.begin(), apartRuns.end());
        const auto fastestHere = *std::min_element (hereRuns.begin(), hereRuns.end());
        std::cout << path.getFileName() << ": round trip p50 " << at (0.5) << " us, p99 " << at (0.99) << " us; PERF over "
                  << perfRounds << " instances each, median " << perfApart << " ns/sample apart, " << perfHere << " here ("
                  << (perfApart / perfHere - 1.0) * 100.0 << " %), fastest " << fastestApart << " apart, " << fastestHere << " here ("
                  << (fastestApart / fastestHere - 1.0) * 100.0 << " %)\n";
    }
    return status;
}
