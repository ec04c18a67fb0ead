/*
 * Checks two spectral measures: welchSpectrumDb, which turns a float signal into 4097 decibel
 * bins, and oversampledPeak, which reads the largest magnitude of the continuous signal between
 * samples. The spectrum tests use a bin-centred sine and a too-short input; the peak tests build
 * blocks of whole periods with known crests, troughs and inter-sample peaks.
 */
#include "dsp/TrSpectrum.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr double pi = 3.141592653589793;

// Amplitude to decibels: 0.5 reads about -6.02 dB and 1 reads 0 dB.
double dB (double amplitude)
{
    return 20.0 * std::log10 (amplitude);
}
}

TEST (WelchSpectrum, TooShortAnInputReadsMinus200Everywhere)
{
    // 8191 samples, one short of the 8192-point segment that 4097 bins imply, so every bin must
    // read the -200 floor.
    const auto spectrum = welchSpectrumDb (std::vector<float> (8191, 0.5f));
    ASSERT_EQ (spectrum.size(), 4097u);
    for (auto v : spectrum)
        ASSERT_EQ (v, -200.0f);
}

TEST (WelchSpectrum, AFullScaleSineOnABinReadsZeroDecibels)
{
    // 1000 cycles per 8192 samples puts the tone exactly on bin 1000; it must read 0 dB, and bin
    // 1100 must sit below -100 dB.
    std::vector<float> x (48000);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = static_cast<float> (std::sin (2.0 * pi * 1000.0 * static_cast<double> (i) / 8192.0));

    const auto spectrum = welchSpectrumDb (x);
    ASSERT_EQ (spectrum.size(), 4097u);
    EXPECT_NEAR (spectrum[1000], 0.0, 0.01);
    EXPECT_LT (spectrum[1100], -100.0f);
}

TEST (TruePeak, ACoherentToneReadsItsLevelAndInterSamplePeaksAreFound)
{
    const size_t n = 65536;

    const struct
    {
        const char* label;
        double cyclesPerBlock;
        double phase;
        double amplitude;
        double expectedAboveSamplePeakDb; // NaN: expect the amplitude itself
        double tolerance;
    } cases[] {
        { "odd bin at -6 dBFS", 1365.0, 0.3, std::pow (10.0, -6.0 / 20.0), NAN, 0.05 },
        { "odd bin at -1 dBFS", 1001.0, 1.0, std::pow (10.0, -1.0 / 20.0), NAN, 0.05 },
        { "fs/4, 45 degrees off the zero crossings", n / 4.0, pi / 4.0, 0.5, 3.0103, 0.1 },
    };

    for (const auto& c : cases)
    {
        std::vector<double> x (n);
        double samplePeak = 0.0;
        for (size_t i = 0; i < n; ++i)
        {
            // A whole number of cycles per block makes the block periodic, its end joining its
            // start.
            x[i] = c.amplitude * std::sin (2.0 * pi * c.cyclesPerBlock * static_cast<double> (i) / static_cast<double> (n) + c.phase);
            samplePeak = std::max (samplePeak, std::abs (x[i]));
        }

        // In the fs/4 case the samples fall at 45 degrees off the crests, at 0.5 times 0.7071 =
        // 0.354 while the wave reaches 0.5: 20 log10 of 1.4142 is the expected 3.0103 dB.
        const auto truePeakDb = dB (oversampledPeak (x));
        if (std::isnan (c.expectedAboveSamplePeakDb))
            EXPECT_NEAR (truePeakDb, dB (c.amplitude), c.tolerance) << c.label;
        else
            EXPECT_NEAR (truePeakDb - dB (samplePeak), c.expectedAboveSamplePeakDb, c.tolerance) << c.label;
    }
}

TEST (TruePeak, NegativeExcursionsCountAsMuchAsPositiveOnes)
{
    const size_t n = 65536;
    const auto tone = [n] (double cyclesPerBlock, double phase, double amplitude, double offset) {
        std::vector<double> x (n);
        for (size_t i = 0; i < n; ++i)
            x[i] = offset + amplitude * std::sin (2.0 * pi * cyclesPerBlock * static_cast<double> (i) / static_cast<double> (n) + phase);
        return x;
    };

    // The single -0.8 sample must set the peak, read as its magnitude 0.8.
    std::vector<double> spike (4096, 0.05);
    spike[100] = -0.8;

    const struct
    {
        const char* label;
        std::vector<double> block;
        double expected; // the largest magnitude of the continuous signal
        double tolerance;
    } cases[] {
        { "a negative spike over a small positive level", spike, 0.8, 1e-9 },
        // 0.5 sin - 0.3: the troughs reach -0.8 while the crests stop at 0.2.
        { "a sine on a negative DC offset", tone (1001.0, 1.0, 0.5, -0.3), 0.8, 1e-3 },
        // fs/4 at 45 degrees: samples at +-0.354 - 0.2, the wave between them at -0.7 and 0.3.
        { "an inter-sample trough", tone (n / 4.0, pi / 4.0, 0.5, -0.2), 0.7, 1e-3 },
    };

    for (const auto& c : cases)
    {
        double samplePeak = 0.0;
        for (auto v : c.block)
            samplePeak = std::max (samplePeak, std::abs (v));
        EXPECT_NEAR (oversampledPeak (c.block), c.expected, c.tolerance) << c.label << " (sample peak " << samplePeak << ")";
    }
}

TEST (TruePeak, PhaseZeroOfTheInterpolatorReproducesTheSamples)
{
    // A single spike in a periodic block: the true peak is the spike itself, no ringing above it.
    std::vector<double> x (4096, 0.0);
    x[100] = 0.8;
    EXPECT_NEAR (oversampledPeak (x), 0.8, 1e-9);
    // An empty block reads 0.
    EXPECT_EQ (oversampledPeak ({}), 0.0);
}
