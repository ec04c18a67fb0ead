#include "TrHarmonicsAnalyzer.h"

#include "TrParamChecks.h"
#include "TrSlotRun.h"
#include "TrToneSpectrum.h"
#include "dsp/TrDecibels.h"
#include "dsp/TrMiniFft.h"
#include "dsp/TrSpectrum.h"
#include "dsp/TrSteadyOffset.h"
#include "hosting/TrReportedLatency.h"
#include "render/TrSettle.h"

#include <cmath>
#include <complex>
#include <numeric>

namespace
{
const juce::String silentOutput = "output fundamental below -100 dB re stimulus (silent or gated output?)";

constexpr int prominenceWindowBins = 96;
constexpr int prominenceGapBins = 4;
constexpr double onGridShare = 0.9;
constexpr double sidebandReachHz = 32.0; // the rates LFOs run at
constexpr double sidebandLimitDb = -60.0;
constexpr double levelLimitDb = 0.25, noiseLimitDb = 3.0;
constexpr double noiseMovedLimit = 1e-8;    // -80 dB: a tail dying away far below the tone changes the noise's level, not the reading
constexpr double toneLimit = 0.03;          // about 0.25 dB or 1.7 degrees
constexpr double settleLimitSeconds = 8.0;  // longest extra wait for a tail (a reverb's build-up) to settle
constexpr double settlingShrink = 0.8;      // a settling tail's change shrinks by 1 dB a window at least
constexpr int flatTopReachBins = 6;
constexpr double realLineDb = 12.0; // above the floor and its surroundings: a line, not the top of the noise

juce::String problemWith (const TrHarmonicsParams& p)
{
    return TrParamChecks::firstProblem ({ TrParamChecks::sampleRate (p.sampleRate, "sample rate"),
                                          TrParamChecks::fftSize (p.fftSize, "FFT size"),
                                          TrParamChecks::blockSize (p.blockSize, "block size"),
                                          std::isfinite (p.frequencyHz) ? juce::String() : "frequency must be a number",
                                          std::isfinite (p.levelDb) ? juce::String() : "level must be a number" });
}

/** Whether a line holds nine tenths of the energy of its bin and the two beside it. */
bool onGrid (const std::vector<double>& x, int peak)
{
    const auto power = [&] (int j) { return j >= 0 && j < static_cast<int> (x.size()) ? x[static_cast<size_t> (j)] * x[static_cast<size_t> (j)] : 0.0; };
    return power (peak) >= onGridShare * (power (peak - 1) + power (peak) + power (peak + 1));
}

/** Fills the first block's figures; false when the output is silent. The flat-top spectrum
    reads a spur off the tone's bin grid at its true level. */
bool analyseFirstBlock (const std::vector<double>& x, const std::vector<double>& flatTop, int bin, double amplitude, int n,
                        TrHarmonicsResult& r)
{
    using Kind = TrToneSpectrum::BinKind;
    const auto fundamental = std::max (1e-12, x[static_cast<size_t> (bin)]);
    if (TrToneSpectrum::belowMinus100Db (fundamental, amplitude, n))
    {
        r.error = silentOutput;
        return false;
    }

    const auto last = n / 2;
    const auto kinds = TrToneSpectrum::binKinds (bin, n);
    const auto harmonicBelowNyquist = 2 * bin <= last;

    std::vector<double> noise;
    for (int j = 1; j <= last; ++j)
        if (kinds[static_cast<size_t> (j)] == Kind::noise)
            noise.push_back (x[static_cast<size_t> (j)]);

    r.thdDb = harmonicBelowNyquist ? powerDb (TrToneSpectrum::harmonicPower (x, bin), fundamental) : NAN;
    r.thdPercent = harmonicBelowNyquist ? 100.0 * std::pow (10.0, r.thdDb / 20.0) : NAN;
    r.thdnDb = powerDb (TrToneSpectrum::powerBesides (x, bin), fundamental);
    r.dcDb = amplitudeDb (x[0], fundamental);
    r.fundamentalDbfs = amplitudeDb (fundamental / (0.5 * n));
    if (! noise.empty())
        r.noiseFloorDb = amplitudeDb (TrToneSpectrum::median (noise), fundamental);

    // How far a line stands above the median of the noise around it.
    const auto prominence = [&] (int peak) {
        std::vector<double> around;
        for (int j = std::max (1, peak - prominenceWindowBins); j <= std::min (last, peak + prominenceWindowBins); ++j)
            if (std::abs (j - peak) > prominenceGapBins && kinds[static_cast<size_t> (j)] == Kind::noise)
                around.push_back (x[static_cast<size_t> (j)]);
        return around.empty() ? 0.0 : amplitudeDb (x[static_cast<size_t> (peak)], std::max (1e-12, TrToneSpectrum::median (around)));
    };

    r.aliasPeakBin = TrToneSpectrum::strongestOfKind (x, kinds, Kind::alias);
    if (r.aliasPeakBin > 0)
    {
        r.aliasPeakDb = amplitudeDb (x[static_cast<size_t> (r.aliasPeakBin)], fundamental);
        r.aliasProminenceDb = prominence (r.aliasPeakBin);
    }

    // The strongest line that is neither the tone's nor folded from it: hum, an idle tone. What
    // the tone makes sits exactly on a bin; a line off the tone's grid spreads over its
    // neighbours, which tells it from a fold of a harmonic too high to be followed.
    // Within a flat-top window's reach of a tone line the level read would be the tone's own, and
    // what lies there is a tail dying away on the tone or a sideband, not hum.
    const auto spur = TrToneSpectrum::strongestOfKind (x, kinds, Kind::noise);
    const auto nearestLine = static_cast<long long> (std::max (1LL, std::llround (static_cast<double> (spur) / bin))) * bin;
    if (spur > 0 && std::abs (spur - nearestLine) > flatTopReachBins && ! onGrid (x, spur) && prominence (spur) > realLineDb
        && amplitudeDb (x[static_cast<size_t> (spur)], fundamental) > r.noiseFloorDb + realLineDb)
    {
        double level = 0.0;
        for (int j = std::max (1, spur - 2); j <= std::min (last, spur + 2); ++j)
            level = std::max (level, flatTop[static_cast<size_t> (j)]);
        r.spurDb = amplitudeDb (level, fundamental);
        r.spurHz = spur * r.binHz;
    }

    r.spectrumDb.resize (x.size());
    for (size_t k = 0; k < x.size(); ++k)
        r.spectrumDb[k] = static_cast<float> (amplitudeDb (x[k], fundamental));

    return true;
}

/** How two windows a whole number of tone periods apart differ. A plugin that does not change
    with time answers both alike, whatever lines it adds; one that modulates or drifts moves the
    tone, the noise or the lines around the tone between them. Compared as complex spectra, so a
    line that stays where it is (an alias beside the tone) is no change, however strong. */
struct WindowChange
{
    double levelDb = 0.0;        // of the fundamental
    double noiseDb = 0.0;        // of THD+N
    double noiseMoved = 0.0;     // |T2 - T1| re the fundamental's power: how much noise came or went
    double tone = 0.0;           // |X2 - X1| / |X1| at the tone's bin: its level and phase
    double sidebandsDb = -240.0; // power of X2 - X1 near the tone, re the fundamental
    double whole = 0.0;          // power of X2 - X1 over every bin, re the first window's

    bool timeVariant() const
    {
        return levelDb > levelLimitDb || countedNoiseDb() > noiseLimitDb || tone > toneLimit || sidebandsDb > sidebandLimitDb;
    }

    /** The noise's change, when enough noise came or went for it to count. */
    double countedNoiseDb() const { return noiseMoved > noiseMovedLimit ? noiseDb : 0.0; }

    /** The larger of each figure: the worst two windows showed. */
    WindowChange worst (const WindowChange& o) const
    {
        return { std::max (levelDb, o.levelDb), std::max (countedNoiseDb(), o.countedNoiseDb()), std::max (noiseMoved, o.noiseMoved),
                 std::max (tone, o.tone), std::max (sidebandsDb, o.sidebandsDb), std::max (whole, o.whole) };
    }
};

/** The bins from two to sidebandReachHz either side of the tone: where modulation puts its sidebands. */
std::vector<int> sidebandBins (int bin, int last, double binHz)
{
    std::vector<int> bins;
    const auto reach = std::max (2, static_cast<int> (sidebandReachHz / binHz));
    for (int offset = 2; offset <= reach; ++offset)
        for (const auto j : { bin - offset, bin + offset })
            if (j >= 1 && j <= last)
                bins.push_back (j);
    return bins;
}

WindowChange compareWindows (const double* first, const double* second, int n, int bin, double binHz)
{
    const auto x1 = minifft::realSpectrum (std::vector<double> (first, first + n), n);
    const auto x2 = minifft::realSpectrum (std::vector<double> (second, second + n), n);
    const auto last = n / 2;
    const auto fundamental1 = std::max (1e-12, std::abs (x1[static_cast<size_t> (bin)]));
    const auto fundamental2 = std::max (1e-12, std::abs (x2[static_cast<size_t> (bin)]));

    double rest1 = 0.0, rest2 = 0.0, difference = 0.0, energy = 0.0;
    for (int j = 0; j <= last; ++j)
    {
        const auto a = x1[static_cast<size_t> (j)], b = x2[static_cast<size_t> (j)];
        difference += std::norm (b - a);
        energy += std::norm (a);
        if (j >= 1 && j != bin)
        {
            const auto scale = j == last ? 0.25 : 1.0; // bin n/2 reads twice a sine's height
            rest1 += scale * std::norm (a);
            rest2 += scale * std::norm (b);
        }
    }

    double sidebandChange = 0.0;
    for (const auto j : sidebandBins (bin, last, binHz))
        sidebandChange += std::norm (x2[static_cast<size_t> (j)] - x1[static_cast<size_t> (j)]);

    WindowChange c;
    c.levelDb = std::abs (20.0 * std::log10 (fundamental2 / fundamental1));
    c.noiseDb = std::abs (powerDb (rest2, fundamental2) - powerDb (rest1, fundamental1));
    c.noiseMoved = std::abs (rest2 - rest1) / (fundamental1 * fundamental1);
    c.tone = std::abs (x2[static_cast<size_t> (bin)] - x1[static_cast<size_t> (bin)]) / fundamental1;
    c.sidebandsDb = powerDb (sidebandChange, fundamental1);
    c.whole = energy > 0.0 ? difference / energy : 0.0;
    return c;
}

/** The sidebands' own level in the first window, re the fundamental. */
double sidebandLevelDb (const std::vector<double>& x, int bin, double binHz)
{
    double power = 0.0;
    for (const auto j : sidebandBins (bin, static_cast<int> (x.size()) - 1, binHz))
        power += x[static_cast<size_t> (j)] * x[static_cast<size_t> (j)];
    return powerDb (power, std::max (1e-12, x[static_cast<size_t> (bin)]));
}

/** Samples to add to a render so that it ends on a block boundary, and the next one starts on it. */
int toBlockEnd (long long samples, int blockSize)
{
    return static_cast<int> ((blockSize - samples % blockSize) % blockSize);
}
}

TrHarmonicsResult TrHarmonicsAnalyzer::run (TrPluginSlot& slot, const Params& params, std::atomic<float>* progress,
                                            const TrCancel& cancel)
{
    TrHarmonicsResult r;
    r.sampleRate = params.sampleRate;
    r.levelDb = params.levelDb;
    r.fftSize = params.fftSize;

    if (! beginSlotRecord (slot, params.channel, r, r.channelName))
        return r;

    if ((r.error = problemWith (params)).isNotEmpty() || (r.error = rateProblem (slot, params.sampleRate)).isNotEmpty())
        return r;

    const auto n = params.fftSize;
    const auto amplitude = dbToAmplitude (params.levelDb);
    r.bin = TrToneSpectrum::snapToOddBin (params.frequencyHz, n, params.sampleRate);
    r.frequencyHz = r.bin * params.sampleRate / n;
    r.binHz = params.sampleRate / n;

    const juce::ScopedLock sl (slot.lock);
    auto& plugin = *slot.instance;
    if (! resetOnMessageThread (plugin) || ! TrSettle::run (plugin, params.sampleRate, params.blockSize, params.channel, amplitude, cancel))
    {
        r.error = TrErrorText::aborted;
        return r;
    }
    r.latencySamples = reportedLatency (plugin);

    // Two windows a whole number of tone periods apart must agree. A reverb or an echo is still
    // building up on the tone after the second of settling: while the windows' difference keeps
    // shrinking, slide on by a window (bounded), so that a tail is not taken for modulation.
    const auto skip = r.latencySamples + static_cast<int> (params.sampleRate);
    const auto step = juce::MathConstants<double>::twoPi * r.frequencyHz / params.sampleRate;
    const auto extraWindows = std::max (1, static_cast<int> (settleLimitSeconds * params.sampleRate / n));
    std::vector<double> stream, more;
    long long consumed = 0;
    TrCaptureCost cost, moreCost;

    const auto render = [&] (int from, int count, std::vector<double>& into, TrCaptureCost& c, TrProgress p) {
        const auto start = consumed;
        const auto ok = renderCapture (plugin, params.blockSize, params.channel, from, count,
                                       [=] (long long i) { return amplitude * std::sin (step * static_cast<double> (start + i)); },
                                       into, r.error, p, cancel, &c);
        consumed += from + count;
        return ok;
    };

    auto rendered = render (skip, 2 * n + toBlockEnd (skip + 2LL * n, params.blockSize), stream, cost, { progress, 0.0f, 0.9f });
    WindowChange change, worst;
    for (int extra = 0; rendered; ++extra)
    {
        const auto previous = change;
        change = compareWindows (stream.data() + stream.size() - 2 * static_cast<size_t> (n), stream.data() + stream.size() - n, n,
                                 r.bin, r.binHz);
        worst = worst.worst (change);
        if (! change.timeVariant() || extra == extraWindows || (extra > 0 && change.whole > settlingShrink * previous.whole))
            break;

        rendered = render (0, n + toBlockEnd (n, params.blockSize), more, moreCost,
                           { progress, 0.9f, 0.9f + 0.1f * static_cast<float> (extra + 1) / static_cast<float> (extraWindows) });
        cost.processSeconds += moreCost.processSeconds;
        cost.samplesRendered += moreCost.samplesRendered;
        stream.insert (stream.end(), more.begin(), more.end());
        stream.erase (stream.begin(), stream.end() - 2 * n);
    }

    if (! rendered && r.error == TrErrorText::aborted)
        return r;

    r.cpuNsPerSample = cost.samplesRendered > 0 ? cost.processSeconds * 1e9 / static_cast<double> (cost.samplesRendered) : 0.0;
    r.latencySamples = reportedLatency (plugin);

    if (! rendered)
        return r;

    const auto* window = stream.data() + stream.size() - 2 * static_cast<size_t> (n);
    const auto windowStart = consumed - 2LL * n; // each render ends where its capture ends
    r.unchanged = true;
    for (long long i = 0; i < 2LL * n && r.unchanged; ++i)
        r.unchanged = window[i] == static_cast<double> (static_cast<float> (amplitude * std::sin (step * static_cast<double> (windowStart + i))));

    const auto first = TrToneSpectrum::magnitudes (window, n);
    if (! analyseFirstBlock (first, TrToneSpectrum::flatTopMagnitudes (window, n), r.bin, amplitude, n, r))
        return r;

    // DC is what both windows agree on.
    const auto offset = steadyOffset (std::accumulate (window, window + n, 0.0) / n, std::accumulate (window + n, window + 2 * n, 0.0) / n);
    r.dcDb = std::min (r.dcDb, amplitudeDb (offset * 0.5 * n, std::max (1e-12, first[static_cast<size_t> (r.bin)])));

    r.truePeakDb = amplitudeDb (oversampledPeak (std::vector<double> (window, window + n)));
    // A plugin that never settled is described by the most it moved; one that did, by its settled windows.
    r.timeVariant = change.timeVariant();
    const auto shown = r.timeVariant ? worst : change;
    r.repeatDeltaDb = std::max (shown.levelDb, shown.countedNoiseDb());
    r.sidebandDb = sidebandLevelDb (first, r.bin, r.binHz);
    r.sidebandChangeDb = shown.sidebandsDb;
    if (progress != nullptr)
        progress->store (1.0f);
    return r;
}
