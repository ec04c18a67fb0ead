/*
 * Computes one live null-test frame from the latest windows of streams A and B.
 * `TrLiveFrames::null` first offsets the two windows by their latency difference, then refines
 * that offset from the cross-correlation peak. It then scales B to A's K-weighted loudness and
 * measures the residual's energy ratio and peak. The gain and the three spectra are smoothed
 * across calls through `NullMemory`, so the caller must pass the same `NullMemory` on every frame
 * of one session.
 */
#include "TrLiveFrames.h"

#include "dsp/TrDecibels.h"
#include "dsp/TrLoudness.h"
#include "dsp/TrMiniFft.h"
#include "verdicts/TrVerdict.h"

#include <algorithm>
#include <cmath>

// The live null test's frame: A and B aligned by their cross-correlation, matched in loudness,
// and their difference measured, smoothed over frames.

namespace
{
constexpr double twoPi = 6.283185307179586476925286766559;
}

namespace
{
/** Mean square over samples 1024.. of the K-weighted window, as loudness. */
double windowLoudness (const std::vector<double>& x, double rate)
{
    // The sum skips the first 1024 weighted samples, so the window must hold more than 1024
    // samples or the divisor is zero or wraps; with the 8192-sample frame the mean is over 7168
    // samples.
    const auto weighted = kWeighted (x, rate);
    double sum = 0.0;
    for (size_t i = 1024; i < weighted.size(); ++i)
        sum += weighted[i] * weighted[i];
    // The 1e-12 floor keeps silence finite: an all-zero window gives -0.691 - 120 = -120.691.
    return -0.691 + 10.0 * std::log10 (std::max (1e-12, sum / static_cast<double> (weighted.size() - 1024)));
}

std::vector<double> hannPower (const std::vector<double>& x)
{
    const auto n = x.size();
    std::vector<double> windowed (n);
    for (size_t i = 0; i < n; ++i)
        windowed[i] = x[i] * 0.5 * (1.0 - std::cos (twoPi * static_cast<double> (i) / static_cast<double> (n - 1)));
    auto mag = minifft::magnitudeReal (windowed);
    // The first and last magnitude bins are halved before squaring, so they carry a quarter of
    // their raw power.
    mag.front() *= 0.5;
    mag.back() *= 0.5;
    for (auto& m : mag)
        m *= m;
    return mag;
}

// One-pole smoothing per bin: a fresh value of 1 over a memory of 0 gives 0.12, then 0.2256 on the
// next frame. An invalid memory or a changed length restarts from the fresh spectrum.
void smoothInto (std::vector<double>& memory, const std::vector<double>& fresh, bool valid)
{
    if (! valid || memory.size() != fresh.size())
    {
        memory = fresh;
        return;
    }
    for (size_t i = 0; i < fresh.size(); ++i)
        memory[i] = 0.88 * memory[i] + 0.12 * fresh[i];
}
}

std::optional<TrNullResult> TrLiveFrames::null (const TrLiveStream& a, const TrLiveStream& b, const TrLiveSettings& settings,
                                                bool loopedFile, NullMemory& memory)
{
    // `slack` is the window plus 512 samples. Every read offset plus `slack` must stay below the
    // ring size.
    constexpr int n = 8192, slack = 8704;
    const auto rate = settings.sampleRate;
    // Only the stream with less latency is delayed, by the difference. For example, A at 64 and B
    // at 192 give `delayA` 128 and `delayB` 0.
    auto delayA = std::max (0, b.latency - a.latency);
    auto delayB = std::max (0, a.latency - b.latency);

    TrNullResult r;
    r.nameA = a.pluginName;
    r.nameB = b.pluginName;
    r.signalName = loopedFile ? "looped file (live)" : "pink noise (live)";
    r.sampleRate = rate;
    r.latencyDeltaSamples = b.latency - a.latency;
    r.channelName = channelModeName (settings.channel);
    if (std::max (delayA, delayB) + slack >= TrLiveStream::ringSize)
    {
        r.error = latencyTooFarApart;
        return r;
    }

    // Returns no frame until both streams hold 0.2 s plus the larger latency plus one window. At
    // 48 kHz with latencies 0 and 512 that is 9600 + 512 + 8192 = 18304 samples.
    const auto needed = static_cast<std::int64_t> (0.2 * rate) + std::max (a.latency, b.latency) + n;
    if (a.totalSamples < needed || b.totalSamples < needed)
        return std::nullopt;

    std::vector<double> wa, wb;
    if (! a.last (n, delayA, wa) || ! b.last (n, delayB, wb))
        return std::nullopt;

    // Fine alignment: the correlation peaks at -d when B arrives d samples after A.
    const auto correlation = minifft::crossCorrelation (wb, wa, n);
    auto k = 0;
    double sum = 0.0;
    for (int i = 0; i < n; ++i)
    {
        sum += std::abs (correlation[static_cast<size_t> (i)]);
        if (std::abs (correlation[static_cast<size_t> (i)]) > std::abs (correlation[static_cast<size_t> (k)]))
            k = i;
    }
    // Indices past n/2 wrap to negative lags, so k = 8190 means lag -2.
    const auto lag = k <= n / 2 ? k : k - n;
    // The refinement is taken only for a nonzero lag within ±2048 whose peak exceeds eight times
    // the mean absolute correlation. Otherwise the latency-aligned windows stand.
    if (lag != 0 && std::abs (lag) <= 2048 && std::abs (correlation[static_cast<size_t> (k)]) > 8.0 * sum / n)
    {
        // A negative lag delays A further and a positive lag delays B further; the other stream
        // keeps its offset.
        const auto shiftedA = delayA + std::max (0, -lag), shiftedB = delayB + std::max (0, lag);
        // If the shifted read would leave the ring, the refinement is dropped without error and
        // the earlier windows are kept.
        if (std::max (shiftedA, shiftedB) + slack < TrLiveStream::ringSize)
        {
            if (! a.last (n, shiftedA, wa) || ! b.last (n, shiftedB, wb))
                return std::nullopt;
            // B later than A by d gives lag -d: the delay difference grows by d.
            r.latencyDeltaSamples = (b.latency - a.latency) - lag;
        }
    }

    r.lufsA = windowLoudness (wa, rate);
    r.lufsB = windowLoudness (wb, rate);
    auto gainDb = r.lufsA - r.lufsB;
    // The first frame takes the raw loudness difference. Later frames move 30% toward the new
    // value, so a 10 dB jump from 0 shows as 3 dB, then 5.1 dB.
    if (memory.gainValid)
        gainDb = 0.3 * gainDb + 0.7 * memory.gainDb;
    memory.gainDb = gainDb;
    memory.gainValid = true;
    r.matchGainDb = gainDb;
    const auto g = std::pow (10.0, gainDb / 20.0);

    std::vector<double> matchedB (n), residual (n);
    double residualEnergy = 0.0, energyA = 0.0, peak = 0.0;
    for (size_t i = 0; i < static_cast<size_t> (n); ++i)
    {
        matchedB[i] = g * wb[i];
        residual[i] = wa[i] - matchedB[i];
        residualEnergy += residual[i] * residual[i];
        energyA += wa[i] * wa[i];
        peak = std::max (peak, std::abs (residual[i]));
    }
    // The depth is residual energy over A's energy. For example, a residual at 1% of A's energy
    // gives -20 dB. Both floors keep a silent A or a perfect null finite.
    r.nullDepthDb = 10.0 * std::log10 (std::max (1e-20, residualEnergy) / std::max (1e-20, energyA));
    r.diffPeakDbfs = amplitudeDb (std::max (1e-10, peak));
    r.verdictText = TrVerdict::forNull (r).text; // as offline

    smoothInto (memory.powerA, hannPower (wa), memory.spectraValid);
    // B's spectrum is taken after the match gain, so A and B are compared at equal loudness.
    smoothInto (memory.powerB, hannPower (matchedB), memory.spectraValid);
    smoothInto (memory.powerDiff, hannPower (residual), memory.spectraValid);
    // Each frame after the first then smooths rather than resets.
    memory.spectraValid = true;

    const auto binHz = rate / n;
    const auto span = std::log10 (0.49 * rate) - std::log10 (20.0);
    for (int i = 0; i < 1024; ++i)
    {
        // The 1024 points are log-spaced from 20 Hz to 0.49 × rate. At 48 kHz that runs from 20 Hz
        // to 23520 Hz.
        const auto f = std::pow (10.0, std::log10 (20.0) + i * span / 1023.0);
        // Each point reads the nearest FFT bin, clamped to 1..n/2. At 48 kHz a bin is 5.859 Hz, so
        // 20 Hz maps to bin 3; at low frequencies neighbouring points repeat the same bin.
        const auto bin = static_cast<size_t> (std::clamp (static_cast<int> (std::lround (f / binHz)), 1, n / 2));
        // The level is the square root of the smoothed power, scaled by 1/2048 and floored at
        // 1e-10 before conversion to dB.
        const auto level = [bin] (const std::vector<double>& power) { return static_cast<float> (amplitudeDb (std::max (1e-10, std::sqrt (power[bin]) / 2048.0))); };
        r.freqHz.push_back (static_cast<float> (f));
        r.specADb.push_back (level (memory.powerA));
        r.specBDb.push_back (level (memory.powerB));
        r.specDiffDb.push_back (level (memory.powerDiff));
    }
    return r;
}
