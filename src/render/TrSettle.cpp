/*
 * Settles a plugin before a measurement by playing a periodic multitone until successive periods
 * of output agree, then silence until the output decays. PeriodReader is the only render path: it
 * renders whole blocks through the channel route, keeps samples beyond the requested period in
 * pending, and advances a caller-owned sample counter. run, decay and waitForDecay measure their
 * latency-based earliest and cap limits against that counter. run builds the tone from periodFor
 * and multitone and first idles LV2 plugins that use a worker. startAgain falls back to a reset
 * followed by run when waitForDecay's tail does not fade in time.
 */
#include "TrSettle.h"

#include "dsp/TrBlockBatch.h"
#include "dsp/TrMiniFft.h"
#include "hosting/TrLv2Bundles.h"
#include "hosting/TrPluginSlot.h"
#include "hosting/TrReportedLatency.h"

#include <cmath>

namespace TrSettle
{
namespace
{
// The target length before periodFor rounds it to a power of two.
constexpr double periodSeconds = 0.085;
// Each phase gets this on top of the latency.
constexpr double capSeconds = 2.0;
constexpr double steadyChange = 1e-5;    // -50 dB of the period's energy
constexpr double decayedEnergy = 1e-10;  // -100 dB of the steady output's energy
constexpr double heardEnergy = 1e-10;    // -100 dB of the tone's energy: output, not silence
// Two agreements in a row means three successive periods matched.
constexpr int agreementsNeeded = 2;
// Eight blocks with a 10 ms pause after each give the worker at least 80 ms.
constexpr int workerBlocks = 8;
constexpr int workerPauseMs = 10;

bool handsOutWork (const juce::AudioPluginInstance& plugin)
{
    return isLv2 (plugin) && TrLv2Bundles::usesWorker (plugin.getPluginDescription().fileOrIdentifier);
}

/** One period of output, read per mode; each call renders whole blocks and keeps the overshoot. */
class PeriodReader
{
public:
    PeriodReader (juce::AudioPluginInstance& p, int block, TrChannelMode m)
        : plugin (p), blockSize (block), perCrossing (blocksPerCrossing (p, block)), route (p, m),
          buffer (makeRenderBuffer (p, block * perCrossing))
    {
    }

    // The input is indexed by rendered modulo its length, so a periodic input keeps its phase
    // across calls and leftovers; with rendered 1000 and length 4096, rendering starts at sample
    // 1000 of the period.
    bool read (const std::vector<float>& input, std::vector<double>& output, long long& rendered, const TrCancel& cancel)
    {
        output.clear();
        const auto length = input.size();
        while (output.size() < length)
        {
            // Leftover samples are used before anything new is rendered, so the first silent
            // period after the tone can still hold output driven by the tone.
            if (pending.empty())
            {
                if (cancel && cancel())
                    return false;

                // Requests only what this period still lacks; any overshoot of the batch lands in
                // pending.
                const auto samples = blocksThisCrossing (perCrossing, blockSize, static_cast<long long> (length - output.size())) * blockSize;
                for (int i = 0; i < samples; ++i)
                    route.write (buffer, i, input[static_cast<size_t> ((rendered + i) % static_cast<long long> (length))]);

                processBlocks (plugin, buffer, blockSize, samples / blockSize, midi);
                rendered += samples;
                for (int i = 0; i < samples; ++i)
                    pending.push_back (route.read (buffer, i));
            }

            const auto take = std::min (pending.size(), length - output.size());
            output.insert (output.end(), pending.begin(), pending.begin() + static_cast<long> (take));
            pending.erase (pending.begin(), pending.begin() + static_cast<long> (take));
        }
        return true;
    }

private:
    juce::AudioPluginInstance& plugin;
    const int blockSize, perCrossing;
    const TrChannelRoute route;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    std::vector<double> pending;
};

// Declared ahead because decay uses it.
double energyOf (const std::vector<double>& x);

/** Silence until a period's energy falls to -100 dB of the reference, from the latency plus a
    period on and for at most cap samples. */
bool decay (PeriodReader& reader, int period, int latency, long long cap, double referenceEnergy, const TrCancel& cancel,
            long long& samples, bool* decayed = nullptr)
{
    const std::vector<float> silence (static_cast<size_t> (period), 0.0f);
    std::vector<double> current;
    // Both limits are relative to the counter on entry, so the silent phase gets its own cap;
    // reaching the cap without decaying still returns true.
    const auto until = samples + cap;
    const auto earliest = samples + latency + period;
    while (samples < until)
    {
        if (! reader.read (silence, current, samples, cancel))
            return false;

        // The latency plus a period must pass before any silent period can count as decayed.
        if (samples >= earliest && energyOf (current) <= decayedEnergy * referenceEnergy)
        {
            if (decayed != nullptr)
                *decayed = true;
            break;
        }
    }
    return true;
}

double energyOf (const std::vector<double>& x)
{
    double sum = 0.0;
    for (auto v : x)
        sum += std::isfinite (v) ? v * v : 0.0;
    return sum;
}

// Compares sample by sample over a's length; in run both periods come from period-length reads.
double changeBetween (const std::vector<double>& a, const std::vector<double>& b)
{
    double sum = 0.0;
    for (size_t i = 0; i < a.size(); ++i)
    {
        const auto d = a[i] - b[i];
        sum += std::isfinite (d) ? d * d : 0.0;
    }
    return sum;
}
}

int periodFor (double sampleRate)
{
    const auto target = std::max (256.0, periodSeconds * sampleRate);
    // Rounds in the log domain: 48 kHz targets 4080 samples, log2 about 11.99, giving 4096; 8 kHz
    // targets 680, giving 512; below about 3 kHz the 256 floor applies.
    return static_cast<int> (std::pow (2.0, std::round (std::log2 (target))));
}

std::vector<float> multitone (int period, double sampleRate, double amplitude)
{
    // Schroeder phases keep the crest factor low, so the level stays close to the amplitude's.
    std::vector<std::complex<double>> spectrum (static_cast<size_t> (period / 2 + 1));
    // Bin k lies at k times rate over period Hz; at 48 kHz with period 4096, first is 2 (about 23
    // Hz) and last is 1843 (about 21.6 kHz). DC and Nyquist stay zero.
    const auto first = std::max (1, static_cast<int> (std::ceil (20.0 * period / sampleRate)));
    const auto last = std::min (period / 2 - 1, static_cast<int> (0.45 * period));
    const auto count = static_cast<double> (last - first + 1);
    for (int k = first; k <= last; ++k)
        spectrum[static_cast<size_t> (k)] = std::polar (1.0, -juce::MathConstants<double>::pi * (k - first) * (k - first) / count);

    const auto signal = minifft::inverseRealSpectrum (spectrum, period);
    double peak = 0.0;
    for (auto v : signal)
        peak = std::max (peak, std::abs (v));

    std::vector<float> out (signal.size());
    for (size_t i = 0; i < signal.size(); ++i)
        out[i] = peak > 0.0 ? static_cast<float> (amplitude * signal[i] / peak) : 0.0f;
    return out;
}

bool run (juce::AudioPluginInstance& plugin, double sampleRate, int blockSize, TrChannelMode mode, double amplitude,
          const TrCancel& cancel, Outcome* outcome)
{
    const auto period = periodFor (sampleRate);
    const auto tone = multitone (period, sampleRate, amplitude);
    PeriodReader reader (plugin, blockSize, mode);
    Outcome o;

    // Work an LV2 plugin schedules as it starts is done on the host's worker thread, even offline:
    // a few blocks of silence with a pause after each give it the time a live host would.
    if (handsOutWork (plugin))
    {
        const std::vector<float> quiet (static_cast<size_t> (blockSize), 0.0f);
        std::vector<double> ignored;
        long long rendered = 0;
        for (int i = 0; i < workerBlocks; ++i)
        {
            if (! reader.read (quiet, ignored, rendered, cancel))
                return false;
            juce::Thread::sleep (workerPauseMs);
        }
    }

    // The first block tells an LV2 plugin's latency; it bounds how long the output may take.
    std::vector<double> previous, current;
    // This first period also fills previous, the baseline for the first comparison.
    if (! reader.read (tone, previous, o.samples, cancel))
        return false;

    const auto latency = std::max (0, reportedLatency (plugin));
    // Counted from the start of the tone, including the first read.
    const auto cap = latency + static_cast<long long> (capSeconds * sampleRate);
    // Two periods past the latency, so a delayed plugin cannot be called steady before the tone
    // has passed through it.
    const auto earliest = latency + 2LL * period;

    // Silence agrees with silence, but a plugin that has not answered yet (a long delay) is not
    // steady: the tone is still on its way through it.
    double toneEnergy = 0.0;
    for (auto v : tone)
        toneEnergy += static_cast<double> (v) * v;

    int agreements = 0;
    double steadyEnergy = energyOf (previous);
    while (o.samples < cap)
    {
        if (! reader.read (tone, current, o.samples, cancel))
            return false;

        steadyEnergy = energyOf (current);
        const auto heard = steadyEnergy > heardEnergy * toneEnergy;
        // A period agrees only when it holds audible energy and differs from the previous one by
        // at most 1e-5 of its energy; any miss resets the count.
        agreements = heard && changeBetween (current, previous) <= steadyChange * steadyEnergy ? agreements + 1 : 0;
        // The newest period becomes the baseline for the next comparison.
        std::swap (current, previous);

        if (o.samples >= earliest && agreements >= agreementsNeeded)
        {
            o.steady = true;
            break;
        }
    }

    // Uses the last period's energy as the decay reference; whether the decay finished does not
    // change the result.
    if (! decay (reader, period, latency, cap, steadyEnergy, cancel, o.samples))
        return false;

    // The outcome is written only on success; steady stays false when the cap was reached.
    if (outcome != nullptr)
        *outcome = o;
    return true;
}

bool waitForDecay (juce::AudioPluginInstance& plugin, double sampleRate, int blockSize, TrChannelMode mode,
                   double referenceEnergy, double longestSeconds, const TrCancel& cancel, Outcome& outcome)
{
    // A fresh reader starts with no leftovers from earlier renders.
    PeriodReader reader (plugin, blockSize, mode);
    const auto latency = std::max (0, reportedLatency (plugin));
    outcome.steady = false;
    // Adds to outcome.samples rather than replacing it.
    return decay (reader, periodFor (sampleRate), latency, latency + static_cast<long long> (longestSeconds * sampleRate),
                  referenceEnergy, cancel, outcome.samples, &outcome.steady);
}

bool startAgain (juce::AudioPluginInstance& plugin, double sampleRate, int blockSize, TrChannelMode mode,
                 double amplitude, double referenceEnergy, double longestSeconds, const TrCancel& cancel, bool* reset)
{
    Outcome waited;
    if (! waitForDecay (plugin, sampleRate, blockSize, mode, referenceEnergy, longestSeconds, cancel, waited))
        return false;

    if (reset != nullptr)
        *reset = ! waited.steady;
    // Resets only when the tail did not decay, so a decayed tail returns true at once; otherwise
    // the result of the reset and of the new settle decides.
    return waited.steady || (resetOnMessageThread (plugin) && run (plugin, sampleRate, blockSize, mode, amplitude, cancel));
}
}
