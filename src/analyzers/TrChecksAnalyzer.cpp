#include "TrChecksAnalyzer.h"

#include "TrNoiseSpectrum.h"
#include "TrParamChecks.h"
#include "TrPerfAnalyzer.h"
#include "TrSlotRun.h"
#include "dsp/TrDecibels.h"
#include "dsp/TrDelay.h"
#include "dsp/TrFracShift.h"
#include "dsp/TrMiniFft.h"
#include "dsp/TrSteadyOffset.h"
#include "dsp/TrTransfer.h"
#include "hosting/TrReportedLatency.h"
#include "render/TrSettle.h"
#include "render/TrSinkRender.h"

#include <cmath>
#include <optional>

namespace
{
constexpr int probeNoise = 32768;
constexpr int probeLength = probeNoise + 65536;
constexpr int probeTransform = 131072;
constexpr double probePeak = 0.25;
constexpr int correlationReach = 65535;
constexpr int noiseLength = 65536;
constexpr double silentPeak = 1e-5 * probePeak; // -100 dB re the probe
constexpr double implausiblePeak = 100.0;       // +40 dBFS
constexpr double timeVariantChange = 0.01;      // -20 dB between two answers to one probe
constexpr double probeDecaySeconds = 4.0;
constexpr double ringingLevelDbfs = -90.0;      // as loud as self-noise that counts
constexpr double ringingAboveNoiseDb = 10.0;
constexpr double ringingGapSeconds = 3.0;
constexpr double ringingAfterSeconds = 8.0;  // sparse repeats may hold their level for seconds
constexpr double stillFallingDbPerSecond = 1.0; // slower than this is no dying away

juce::String problemWith (const TrChecksParams& p)
{
    return TrParamChecks::firstProblem ({ TrParamChecks::sampleRate (p.sampleRate, "sample rate"),
                                          TrParamChecks::blockSize (p.blockSize, "block size"),
                                          TrParamChecks::frequency (p.toneHz, p.sampleRate, "tone frequency"),
                                          TrParamChecks::level (p.levelDb, "level") });
}

/** Deterministic noise (xorshift), uniform in [-0.25, 0.25), then silence. */
std::vector<double> probeSignal()
{
    std::uint32_t s = 625341585;
    std::vector<double> probe (probeLength, 0.0);
    for (int i = 0; i < probeNoise; ++i)
    {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        probe[static_cast<size_t> (i)] = (static_cast<double> (s & 0xFFFFFF) * std::ldexp (1.0, -23) - 1.0) * 0.25;
    }
    return probe;
}

double dbOrFloor (double value)
{
    return 20.0 * std::log10 (std::max (1e-12, value));
}

/** Output on pure silence: its DC, its noise around that DC and its last noiseLength samples. */
struct SilenceFigures
{
    double dcDbfs = 0.0, noiseDbfs = 0.0;
    std::vector<double> last;
};

/** Renders silence and measures what comes out; nothing when cancelled. */
std::optional<SilenceFigures> silenceFigures (const TrSinkRender& render, long long samples, TrProgress progress, const TrCancel& cancel,
                                              bool& nonFinite)
{
    double sum = 0.0, sumOfSquares = 0.0;
    SilenceFigures f;
    f.last.assign (noiseLength, 0.0);
    const auto kept = samples - noiseLength;
    if (! render.render (
            samples, [] (long long) { return 0.0; },
            [&] (long long n, double v) {
                sum += v;
                sumOfSquares += v * v;
                if (n >= kept)
                    f.last[static_cast<size_t> (n - kept)] = v;
            },
            progress, cancel, nonFinite))
        return std::nullopt;

    // Noise is what moves: a constant offset is DC, told apart from it.
    const auto mean = sum / static_cast<double> (samples);
    f.dcDbfs = dbOrFloor (std::abs (mean));
    f.noiseDbfs = dbOrFloor (std::sqrt (std::max (0.0, sumOfSquares / static_cast<double> (samples) - mean * mean)));
    return f;
}

double bypassNull (const std::vector<double>& probe, const std::vector<double>& capture)
{
    const auto lag = xcorrPeak (probe, capture);
    const auto whole = std::llround (lag);
    const auto aligned = fracShift (capture, lag - static_cast<double> (whole));

    double signal = 0.0, error = 0.0;
    long long pairs = 0;
    for (long long m = 0; m < probeNoise; ++m)
    {
        const auto i = whole + m;
        if (i < 0 || i >= static_cast<long long> (aligned.size()))
            continue;

        const auto a = probe[static_cast<size_t> (m)];
        signal += a * a;
        error += (aligned[static_cast<size_t> (i)] - a) * (aligned[static_cast<size_t> (i)] - a);
        ++pairs;
    }

    if (pairs == 0)
        return 0.0;

    const auto level = [pairs] (double sumOfSquares) {
        const auto rms = std::sqrt (sumOfSquares / static_cast<double> (pairs));
        return rms < 1e-12 ? -240.0 : 20.0 * std::log10 (rms);
    };
    return level (error) - level (signal);
}
}

TrChecksResult TrChecksAnalyzer::run (TrPluginSlot& slot, const Params& params, std::atomic<float>* progress, const TrCancel& cancel)
{
    TrChecksResult r;
    r.sampleRate = params.sampleRate;

    if (! beginSlotRecord (slot, params.channel, r, r.channelName))
        return r;

    if ((r.error = problemWith (params)).isNotEmpty() || (r.error = rateProblem (slot, params.sampleRate)).isNotEmpty())
        return r;

    const auto rate = params.sampleRate;
    const juce::ScopedLock sl (slot.lock);
    auto& plugin = *slot.instance;
    const TrSinkRender render { plugin, params.blockSize, params.channel, {} };
    const auto silence = [] (long long) { return 0.0; };
    const auto ignore = [] (long long, double) {};
    bool nonFinite = false;

    const auto stage = [&] (long long samples, const std::function<double (long long)>& source,
                            const std::function<void (long long, double)>& sink, float from, float to) {
        if (render.render (samples, source, sink, { progress, from, to }, cancel, nonFinite))
            return true;
        r.error = TrErrorText::aborted;
        return false;
    };

    if (! resetOnMessageThread (plugin))
    {
        r.error = TrErrorText::aborted;
        return r;
    }

    // Self-noise on pure silence, before any probe: what comes out later may still be a probe's
    // tail (an echo with much feedback rings on for many seconds). What a plugin puts out before
    // it has heard anything may also be state it never initialised, garbage however loud, which
    // is no failure of the run: the same is measured again once the probes have played.
    const auto noiseSamples = std::max (static_cast<long long> (noiseLength), static_cast<long long> (rate));
    bool freshNonFinite = false;
    const auto fresh = silenceFigures (render, noiseSamples, { progress, 0.0f, 0.05f }, cancel, freshNonFinite);
    if (! fresh)
    {
        r.error = TrErrorText::aborted;
        return r;
    }
    r.reportedLatency = latencyBeforeAudio (plugin, params.blockSize);

    if (! TrSettle::run (plugin, rate, params.blockSize, params.channel, probePeak, cancel))
    {
        r.error = TrErrorText::aborted;
        return r;
    }

    // Every stage's output counts towards telling silence and implausible levels.
    double outputPeak = 0.0;
    long long rendered = 0;
    const auto watched = [&] (const std::function<void (long long, double)>& sink) {
        return [&, sink] (long long n, double v) {
            outputPeak = std::max (outputPeak, std::abs (v));
            sink (n, v);
        };
    };
    const auto watchedStage = [&] (long long samples, const std::function<double (long long)>& source,
                                   const std::function<void (long long, double)>& sink, float from, float to) {
        rendered += samples;
        return stage (samples, source, watched (sink), from, to);
    };

    // Latency and polarity, from the transfer function the probe reveals.
    const auto probe = probeSignal();
    std::vector<double> capture (probeLength, 0.0);
    const auto fromProbe = [&probe] (long long i) { return probe[static_cast<size_t> (i)]; };
    const auto intoCapture = [&capture] (long long i, double v) { capture[static_cast<size_t> (i)] = v; };
    const auto stimulus = minifft::realSpectrum (probe, probeTransform);

    // Each probe comes after as much silence as follows its noise (the repeat straight after the
    // first, once its tail has died away), so that a gate or a compressor meets both from the same
    // closed, released state.
    const auto afterSilence = [&] (float at) { return stage (probeLength - probeNoise, silence, ignore, at, at); };
    if (! afterSilence (0.05f) || ! watchedStage (probeLength, fromProbe, intoCapture, 0.05f, 0.15f))
        return r;
    const auto first = TrTransfer::deconvolve (stimulus, minifft::realSpectrum (capture, probeTransform));

    // The same probe again, from the state the first started from: once the first one's tail
    // has died away, or, when it outlasts the wait, from a reset and the settle again. A plugin
    // that modulates or drifts answers it differently, and then no delay read from it can be
    // trusted.
    bool reset = false;
    if (! TrSettle::startAgain (plugin, rate, params.blockSize, params.channel, probePeak,
                                probePeak * probePeak * TrSettle::periodFor (rate), probeDecaySeconds, cancel, &reset))
    {
        r.error = TrErrorText::aborted;
        return r;
    }

    if ((reset && ! afterSilence (0.15f)) || ! watchedStage (probeLength, fromProbe, intoCapture, 0.15f, 0.3f))
        return r;
    r.timeVariant = TrTransfer::relativeChange (first, TrTransfer::deconvolve (stimulus, minifft::realSpectrum (capture, probeTransform)))
                  > timeVariantChange;

    const auto timing = TrTransfer::timing (first, probeTransform, rate, correlationReach);
    r.responseSpread = timing.clear && ! timing.beyondReach && timing.spread;
    r.latencyUnclear = ! timing.clear || r.timeVariant || r.responseSpread;
    r.latencyAtSearchLimit = timing.beyondReach;
    r.measuredLatency = r.latencyUnclear ? TrSentinel::notMeasured : timing.beyondReach ? correlationReach : timing.latencySamples;
    r.polarityInverted = ! r.latencyUnclear && ! timing.beyondReach && timing.inverted;
    r.arrivalEarliest = timing.earliestSamples;
    r.arrivalOnset = timing.onsetSamples;
    r.arrivalLatest = timing.latestSamples;

    // DC while a tone plays, as what two seconds of it agree on. Whole seconds hold whole periods
    // of the tone. Then the latency reported now that audio has run.
    const auto toneSkip = static_cast<long long> (0.5 * rate);
    const auto toneSecond = static_cast<long long> (rate);
    const auto amplitude = dbToAmplitude (params.levelDb);
    const auto step = juce::MathConstants<double>::twoPi * params.toneHz / rate;
    double dcSums[2] {};
    if (! watchedStage (toneSkip + 2 * toneSecond, [=] (long long n) { return amplitude * std::sin (step * static_cast<double> (n)); },
                 [&] (long long n, double v) {
                     if (n >= toneSkip)
                         dcSums[n < toneSkip + toneSecond ? 0 : 1] += v;
                 },
                 0.3f, 0.5f))
        return r;

    r.dcSignalDbfs = dbOrFloor (steadyOffset (dcSums[0], dcSums[1]) / static_cast<double> (toneSecond));
    r.reportedLatencyAfter = reportedLatency (plugin);

    if (outputPeak > implausiblePeak)
    {
        r.error = TrErrorText::implausible;
        return r;
    }

    // A plugin that reports more delay than has been rendered may just not have answered yet.
    if (outputPeak < silentPeak && ! nonFinite && std::max (r.reportedLatency, r.reportedLatencyAfter) < rendered)
    {
        r.error = TrErrorText::silentOutput;
        return r;
    }

    // Let tails decay: first the plugin's whole delay, so that what it still owes has come out,
    // then half seconds of silence while the level still falls by more than 0.5 dB.
    const auto delay = static_cast<long long> (std::max ({ 0.0, r.measuredLatency, static_cast<double> (r.reportedLatencyAfter) }));
    if (! stage (delay, silence, ignore, 0.5f, 0.5f))
        return r;
    auto sinceInput = delay;

    const auto half = static_cast<long long> (0.5 * rate);
    double previousRms = 0.0;
    for (int j = 1; j <= 16; ++j)
    {
        double sumOfSquares = 0.0;
        const auto from = 0.5f + static_cast<float> (j - 1) * 0.01f;
        if (! stage (half, silence, [&] (long long, double v) { sumOfSquares += v * v; }, from, from + 0.01f))
            return r;
        sinceInput += half;

        const auto rms = std::sqrt (sumOfSquares / static_cast<double> (half));
        if (j > 1 && ! (rms < 0.944 * previousRms && rms >= 1e-9))
            break;
        previousRms = rms;
    }

    // What is left once the tails had their time: a plugin that keeps sounding after its input
    // stopped, at a level its self-noise does not explain, and still there seconds later, at
    // least 8 s after the input (a sample-and-hold, an echo with sparse repeats, look level for a
    // moment and then die away).
    const auto after = silenceFigures (render, noiseSamples, { progress, 0.66f, 0.68f }, cancel, nonFinite);
    if (! after)
    {
        r.error = TrErrorText::aborted;
        return r;
    }
    sinceInput += noiseSamples;

    // Sound is what moves: an offset that lingers is told as DC, not as sounding on.
    const auto freshNoiseDbfs = freshNonFinite ? 1000.0 : fresh->noiseDbfs;
    const auto audible = [&] (double dbfs) { return dbfs > ringingLevelDbfs && dbfs > freshNoiseDbfs + ringingAboveNoiseDb; };
    const auto early = after->noiseDbfs;
    auto latestDcDbfs = after->dcDbfs;
    r.afterInputDbfs = early;
    if (audible (early))
    {
        const auto second = static_cast<long long> (rate);
        const auto gap = std::max (static_cast<long long> (ringingGapSeconds * rate), static_cast<long long> (ringingAfterSeconds * rate) - sinceInput);
        if (! stage (gap, silence, ignore, 0.68f, 0.73f))
            return r;
        const auto later = silenceFigures (render, second, { progress, 0.73f, 0.75f }, cancel, nonFinite);
        if (! later)
        {
            r.error = TrErrorText::aborted;
            return r;
        }
        const auto late = later->noiseDbfs;
        const auto gapSeconds = static_cast<double> (gap + second) / rate;
        latestDcDbfs = later->dcDbfs;
        r.afterInputDbfs = late;
        r.ringsOn = audible (late) && late > early - stillFallingDbPerSecond * gapSeconds;
    }

    // Noise and DC on pure silence are what the plugin makes both from a reset and once the tails
    // had their time: output only right after the reset is state it started with (memory it never
    // cleared), output only later is a tail. The spectrum is the quieter stretch's.
    const auto& quieter = ! freshNonFinite && fresh->noiseDbfs <= after->noiseDbfs ? *fresh : *after;
    r.selfNoiseDbfs = std::min (quieter.noiseDbfs, r.afterInputDbfs);
    r.dcIdleDbfs = std::min (freshNonFinite ? latestDcDbfs : fresh->dcDbfs, latestDcDbfs);
    fillNoiseSpectrum (quieter.last, r);

    // Bypass: the probe again with the plugin's own bypass switched on, then switched back.
    if (auto* bypass = plugin.getBypassParameter())
    {
        r.bypassFound = true;
        const auto remembered = bypass->getValue();
        const auto settle = static_cast<long long> (0.25 * rate);

        bypass->setValueNotifyingHost (1.0f);
        std::fill (capture.begin(), capture.end(), 0.0);
        const auto bypassRendered = stage (settle, silence, ignore, 0.75f, 0.78f) && stage (probeLength, fromProbe, intoCapture, 0.78f, 0.97f);
        bypass->setValueNotifyingHost (remembered);
        if (! bypassRendered)
            return r;

        if (! stage (settle, silence, ignore, 0.97f, 1.0f))
            return r;

        r.bypassNullDb = bypassNull (probe, capture);
    }

    if (nonFinite)
    {
        r.error = TrErrorText::nonFinite;
        return r;
    }

    // What the checkup carries besides honesty: a plugin whose cost explodes once the audio
    // stops (tails in subnormal numbers) is no light load. A high figure is measured again, and
    // the smaller one kept: a busy machine's stray slow blocks accuse no plugin.
    juce::String costProblem;
    const auto silenceCost = [&] {
        return TrPerfAnalyzer::silenceCostRatio (plugin, rate, params.blockSize, params.channel, TrPerfParams {}.toneHz, probePeak,
                                                 TrPerfParams {}.silenceSeconds, costProblem, cancel);
    };
    r.silenceCostRatio = silenceCost();
    if (costProblem.isEmpty() && r.silenceCostRatio > TrPerfResult::denormalTroubleRatio)
        r.silenceCostRatio = std::min (r.silenceCostRatio, silenceCost());
    if (costProblem == TrErrorText::aborted)
    {
        r.error = costProblem;
        return r;
    }
    // Output that broke while it was timed leaves the cost unknown: no finding of the checks.
    if (costProblem.isNotEmpty())
        r.silenceCostRatio = std::nan ("");

    if (progress != nullptr)
        progress->store (1.0f);
    return r;
}
