// How long one report card takes to draw: the window's clipboard copy and the card benches draw it
// on the message thread, so the scale-2 card must stay well under a second.
#include "chart/TrChartBuilder.h"
#include "export/TrReportCard.h"
#include "look/UxFonts.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <cmath>

namespace
{
/** A single-tone spectrum like a soft clipper's: odd harmonics over a -150 dB floor, 65536-point FFT. */
TrHarmonicsResult clipperSpectrum (int slot)
{
    TrHarmonicsResult r;
    r.slotIndex = slot;
    r.pluginName = slot == 0 ? "Soft clipper" : "Compressor";
    r.fftSize = 65536;
    // The bin width follows the result's sample rate; at 48000 Hz it is about 0.732 Hz, so bin
    // 1365 lands near 1000 Hz, the tone the card's meta line names.
    r.binHz = r.sampleRate / r.fftSize;
    r.bin = 1365;
    r.noiseFloorDb = -150.0;
    // fftSize / 2 + 1 = 32769 bins, DC to Nyquist, all starting on the -150 dB floor.
    r.spectrumDb.assign (static_cast<size_t> (r.fftSize / 2 + 1), -150.0f);
    // A fixed seed draws the same noise on each call, so every run renders the identical card.
    juce::Random random (7);
    for (auto& v : r.spectrumDb)
        v += random.nextFloat() * 6.0f;
    // The fundamental is the 0 dB reference the y axis measures against.
    r.spectrumDb[static_cast<size_t> (r.bin)] = 0.0f;
    // Odd harmonics 3 to 23 are set (25 × 1365 passes 32768), each order 11 dB lower: -33 dB at
    // the third, -253 dB at the 23rd, so from the 15th on they sit under the axis minimum of -160.
    for (int n = 3; n * r.bin < r.fftSize / 2; n += 2)
        r.spectrumDb[static_cast<size_t> (n * r.bin)] = static_cast<float> (-11.0 * n);
    return r;
}

void renderCard (benchmark::State& state)
{
    UxFonts::initialize();
    TrChart::Model model;
    model.yAxis.min = -160.0;
    model.yAxis.max = 6.0;
    model.yAxis.label = "dB re fundamental";
    // lo starts above and hi below any level these spectra hold.
    double lo = 1e9, hi = -1e9;
    addHarmonicsTrace (model, clipperSpectrum (1), 1, "B", {}, true, lo, hi);
    addHarmonicsTrace (model, clipperSpectrum (0), 0, "A", {}, false, lo, hi);
    model.traces[0].bandPartner = 1;

    const std::vector<ReadoutRow> rows { { 0, {}, { { "THD", "6.73 %" }, { "ALIAS", "-178.0 dB" }, { "TP", "-2.35 dBTP" } } },
                                         { 1, {}, { { "THD", "< 0.001 %" }, { "ALIAS", "-185.9 dB" }, { "TP", "-6.00 dBTP" } } } };
    const std::vector<TrVerdict::SlotVerdict> verdicts { { 0, { TrVerdict::Grade::ok, "Colors the sound", "THD 6.73 %" } },
                                                         { 1, { TrVerdict::Grade::good, "Transparent", "" } } };
    const TrReportCard::Meta meta { "HARMONICS", "Soft clipper  vs  Compressor", "48000 Hz - sine 1000 Hz @ -6 dBFS - N 65536", "2026-12-10" };
    const auto scale = static_cast<float> (state.range (0));

    // Only the render is inside the timed loop; DoNotOptimize keeps its image from being
    // discarded.
    for (auto _ : state)
        benchmark::DoNotOptimize (TrReportCard::render (model, rows, verdicts, meta, scale));
    state.SetLabel ("scale " + std::to_string (state.range (0)));
}
}

BENCHMARK (renderCard)->Arg (2)->Arg (4)->Unit (benchmark::kMillisecond);

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    UxFonts::release();
    return 0;
}
