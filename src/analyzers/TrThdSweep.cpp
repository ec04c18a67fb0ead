/*
 * Measures a plugin's distortion at a series of points: a sine stepped in frequency from 20 Hz to
 * 20 kHz on a logarithmic scale at one level, or stepped in level from -60 dB to 0 dB at one
 * frequency. Under the slot's lock, held for the whole sweep, the plugin is reset and settled at
 * the first level; each point then renders a capture of fftSize samples, and appendPoint turns its
 * spectrum into figures. A failed or cancelled capture ends the sweep with the points done so far.
 */
#include "TrHarmonicsAnalyzer.h"

#include "TrParamChecks.h"
#include "TrSlotRun.h"
#include "TrToneSpectrum.h"
#include "dsp/TrDecibels.h"
#include "hosting/TrReportedLatency.h"
#include "render/TrSettle.h"

#include <cmath>

namespace
{
constexpr double lowestHz = 20.0;
constexpr double highestHz = 20000.0;
constexpr double levelSweepFromDb = -60.0;

juce::String problemWith (const TrThdSweepParams& p)
{
    return TrParamChecks::firstProblem ({ TrParamChecks::sampleRate (p.sampleRate, "sample rate"),
                                          TrParamChecks::fftSize (p.fftSize, "FFT size"),
                                          TrParamChecks::blockSize (p.blockSize, "block size"),
                                          TrParamChecks::points (p.points, "points"),
                                          std::isfinite (p.frequencyHz) ? juce::String() : "frequency must be a number",
                                          std::isfinite (p.levelDb) ? juce::String() : "level must be a number" });
}

/** Appends one point's figures; every per-point vector grows by exactly one entry. */
void appendPoint (TrThdSweepResult& r, float x, const std::vector<double>& spectrum, int bin, double amplitude, int n)
{
    // last is the Nyquist bin; the floor keeps the fundamental from being zero in the ratios
    // below.
    const auto last = n / 2;
    const auto fundamental = std::max (1e-12, spectrum[static_cast<size_t> (bin)]);
    const auto silent = TrToneSpectrum::belowMinus100Db (fundamental, amplitude, n);
    const auto alias = TrToneSpectrum::strongestOfKind (spectrum, TrToneSpectrum::binKinds (bin, n), TrToneSpectrum::BinKind::alias);

    // A point whose fundamental is below -100 dB gets NaN in every figure; otherwise NaN marks a
    // figure that does not apply.
    const auto orNan = [silent] (bool applies, double value) { return static_cast<float> (! silent && applies ? value : NAN); };

    r.x.push_back (x);
    // THD needs at least the second harmonic at or below Nyquist.
    r.thdDb.push_back (orNan (2 * bin <= last, powerDb (TrToneSpectrum::harmonicPower (spectrum, bin), fundamental)));
    r.thdnDb.push_back (orNan (true, powerDb (TrToneSpectrum::powerBesides (spectrum, bin), fundamental)));
    r.aliasDb.push_back (orNan (alias > 0, amplitudeDb (spectrum[static_cast<size_t> (alias)], fundamental)));

    for (int i = 0; i < 4; ++i)
    {
        // Harmonics 2 to 5; one above Nyquist is NaN and its index is clamped to last so the read
        // stays in range. With n 4096 and bin 1001, 2002 is kept and 3003 is not.
        const auto harmonic = (i + 2) * bin;
        r.harmonicDb[static_cast<size_t> (i)].push_back (
            orNan (harmonic <= last, amplitudeDb (spectrum[static_cast<size_t> (std::min (harmonic, last))], fundamental)));
    }
}
}

TrThdSweepResult TrHarmonicsAnalyzer::runThdSweep (TrPluginSlot& slot, const SweepParams& params,
                                                   std::atomic<float>* progress, const TrCancel& cancel)
{
    TrThdSweepResult r;
    r.sampleRate = params.sampleRate;
    r.fftSize = params.fftSize;
    r.vsLevel = params.vsLevel;
    r.levelDb = params.levelDb;

    if (! beginSlotRecord (slot, params.channel, r, r.channelName))
        return r;

    if ((r.error = problemWith (params)).isNotEmpty() || (r.error = rateProblem (slot, params.sampleRate)).isNotEmpty())
        return r;

    const auto n = params.fftSize;
    // At least two points, so points - 1 below is never zero.
    const auto points = std::max (2, params.points);

    const juce::ScopedLock sl (slot.lock);
    auto& plugin = *slot.instance;
    const auto firstLevel = params.vsLevel ? levelSweepFromDb : params.levelDb;
    if (! resetOnMessageThread (plugin)
        || ! TrSettle::run (plugin, params.sampleRate, params.blockSize, params.channel, dbToAmplitude (firstLevel), cancel))
    {
        r.error = TrErrorText::aborted;
        return r;
    }
    const auto latency = reportedLatency (plugin);

    const auto levelSweepBin = TrToneSpectrum::snapToOddBin (params.frequencyHz, n, params.sampleRate);
    // A level sweep uses one tone, recorded at the centre of its snapped bin.
    if (params.vsLevel)
        r.frequencyHz = levelSweepBin * params.sampleRate / n;

    // The top tone is 20 kHz or 0.45 of the rate, whichever is lower: at 44100 Hz the ratio is
    // 19845 / 20 = 992.25, at 48000 Hz it is 1000.
    const auto ratio = std::min (0.45 * params.sampleRate, highestHz) / lowestHz;
    std::vector<double> capture;

    for (int m = 0; m < points; ++m)
    {
        const auto position = static_cast<double> (m) / (points - 1);
        // With 7 points the level steps through -60, -50 and so on to 0 dB.
        const auto level = params.vsLevel ? m * -levelSweepFromDb / (points - 1) + levelSweepFromDb : params.levelDb;
        const auto bin = params.vsLevel ? levelSweepBin
                                        : TrToneSpectrum::snapToOddBin (lowestHz * std::pow (ratio, position), n, params.sampleRate);
        // The tone sits exactly on a bin: bin 11 with n 8192 at 48000 Hz gives 64.453125 Hz.
        const auto toneHz = bin * params.sampleRate / n;

        // The first point skips a full second, later ones 0.5 s per level step or 0.25 s per
        // frequency step; the reported latency is added so the capture starts on delayed output.
        const auto settleSeconds = m == 0 ? 1.0 : (params.vsLevel ? 0.5 : 0.25);
        const auto skip = static_cast<int> (settleSeconds * params.sampleRate) + latency;
        const auto amplitude = dbToAmplitude (level);
        const auto step = juce::MathConstants<double>::twoPi * toneHz / params.sampleRate;
        const TrProgress stage { progress, static_cast<float> (m) / points, static_cast<float> (m + 1) / points };

        if (! renderCapture (plugin, params.blockSize, params.channel, skip, n,
                             [=] (long long i) { return amplitude * std::sin (step * static_cast<double> (i)); }, capture,
                             r.error, stage, cancel))
            break;

        appendPoint (r, static_cast<float> (params.vsLevel ? level : toneHz), TrToneSpectrum::magnitudes (capture.data(), n),
                     bin, amplitude, n);
    }

    return r;
}
