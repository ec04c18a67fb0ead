/*
 * Tests the null analyzer, which runs plugin slot A and slot B on one test signal, matches B's
 * loudness and delay to A, subtracts, and reports the null depth, match gain, latency delta,
 * verdict and residual, or else an exact error text. Helpers build a fresh slot pair, load fixture
 * plugins into it with their settings, cut the run to four seconds, and write test signals as WAV
 * files to the temporary folder. Most tests call compare and check the result fields case by case.
 * The fractional-delay test instead puts fake plugins straight into the slots and prepares them
 * itself before running.
 */
#include "TrFakePlugin.h"
#include "TrFixtureSlot.h"
#include "TrWavFile.h"
#include "analyzers/TrNullAnalyzer.h"
#include "dsp/TrMiniFft.h"
#include "results/TrErrorTexts.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <random>

namespace
{
// Both slots come from one manager: A is index 0 and B is index 1. The manager is declared first,
// so it is built before the two references are bound to its slots.
struct Pair
{
    TrSlotManager manager;
    TrPluginSlot& a = manager.slot (0);
    TrPluginSlot& b = manager.slot (1);
};

// Each fixture list holds settings such as "Mode=Gain", and an empty list loads the default
// fixture. A failed load is recorded as a test failure, but the run still goes ahead, so its error
// text shows as well. The empty last argument is the cancel function.
TrNullResult compare (const juce::StringArray& fixtureA, const juce::StringArray& fixtureB, TrNullAnalyzer::Params params = {})
{
    Pair pair;
    EXPECT_EQ (TrTest::loadFixture (pair.a, fixtureA), "");
    EXPECT_EQ (TrTest::loadFixture (pair.b, fixtureB), "");
    return TrNullAnalyzer::run (pair.a, pair.b, params, nullptr, {});
}

// Every test but the first uses this shorter run. The first test's defaults give an 8 s residual
// at 48 kHz.
TrNullAnalyzer::Params short4s()
{
    TrNullAnalyzer::Params params;
    params.seconds = 4.0;
    return params;
}

/** Writes a mono 32-bit float WAV of the samples. */
juce::File writeSamples (const juce::String& name, double sampleRate, const std::vector<float>& samples)
{
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (name);
    TrTest::writeWav (file, samples, sampleRate);
    return file;
}

/** Pink noise at about -20 dBFS RMS with nothing below 20 Hz or above 20 kHz. */
juce::File bandLimitedPink (const juce::String& name, double sampleRate, double seconds)
{
    // n is the next power of two at or above the sample count. For 4 s at 48 kHz that is 192000
    // samples, log2 ≈ 17.55, so n = 2^18 = 262144. The samples past 192000 are dropped when
    // copying below.
    const auto n = 1 << static_cast<int> (std::ceil (std::log2 (seconds * sampleRate)));
    std::mt19937 rng (11);
    std::normal_distribution<double> white (0.0, 1.0);
    std::vector<std::complex<double>> spectrum (static_cast<size_t> (n / 2 + 1));
    // Bin 0 (DC) and bin n/2 (Nyquist) stay zero. Each bin from 20 Hz to 20 kHz gets a random
    // complex value divided by sqrt(hz), so power falls as 1/f. At n = 262144 and 48 kHz, bins are
    // about 0.18 Hz apart.
    for (int k = 1; k < n / 2; ++k)
    {
        const auto hz = k * sampleRate / n;
        if (hz >= 20.0 && hz <= 20000.0)
            spectrum[static_cast<size_t> (k)] = std::complex<double> (white (rng), white (rng)) / std::sqrt (hz);
    }

    const auto time = minifft::inverseRealSpectrum (spectrum, n);
    std::vector<float> samples (static_cast<size_t> (seconds * sampleRate));
    double power = 0.0;
    for (size_t i = 0; i < samples.size(); ++i)
        power += time[i] * time[i];
    // RMS is measured over the kept samples only, then scaled to 0.1, which is -20 dBFS.
    const auto scale = 0.1 / std::sqrt (power / static_cast<double> (samples.size()));
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<float> (scale * time[i]);

    return writeSamples (name, sampleRate, samples);
}

// Writes uniform noise in ±amplitude as 24-bit mono, from a fixed seed so every run gets the same
// file. An amplitude of 0 writes silence.
juce::File writeWav (const juce::String& name, double sampleRate, double seconds, float amplitude)
{
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (name);
    // Deleted first, because a JUCE FileOutputStream opened on an existing file writes after its
    // old contents.
    file.deleteFile();

    juce::AudioBuffer<float> buffer (1, static_cast<int> (seconds * sampleRate));
    juce::Random random (7);
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        buffer.setSample (0, i, amplitude * (random.nextFloat() * 2.0f - 1.0f));

    juce::WavAudioFormat wav;
    // The writer takes ownership of the stream. The file is finished when the writer is destroyed
    // at return.
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), sampleRate, 1, 24, {}, 0));
    writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
    return file;
}
}

// With the same default fixture in both slots, the null goes below -120 dB, with no gain or delay
// applied. The spectrum has 1024 bins and the residual covers the full 8 s at 48 kHz.
TEST (NullTest, IdenticalPluginsCancelToTheFloor)
{
    const auto r = compare ({}, {});
    ASSERT_EQ (r.error, "");
    EXPECT_LT (r.nullDepthDb, -120.0);
    EXPECT_NEAR (r.matchGainDb, 0.0, 1e-6);
    EXPECT_NEAR (r.latencyDeltaSamples, 0.0, 1e-4);
    EXPECT_EQ (r.signalName, "pink noise");
    EXPECT_EQ (r.verdictText, "Identical - they cancel to silence");
    EXPECT_EQ (r.nameA, "TESTRIG Fixture");
    EXPECT_EQ (r.freqHz.size(), 1024u);
    EXPECT_EQ (r.specDiffDb.size(), 1024u);
    EXPECT_EQ (r.residual.size(), 8u * 48000u);
}

// The match gain is the gain that brings B to A, so B 6 dB louder expects -6. The latency delta is
// positive when B is late.
TEST (NullTest, LoudnessAndDelayAreMatchedBeforeSubtracting)
{
    const struct
    {
        const char* label;
        juce::StringArray b;
        double matchGainDb;
        double gainTolerance;
        double latencyDelta;
        double deltaTolerance;
        double deeperThanDb;
    } cases[] {
        { "B 1 dB louder", { "Mode=Gain", "Gain=1" }, -1.0, 0.01, 0.0, 1e-4, -100.0 },
        { "B 6 dB louder", { "Mode=Gain", "Gain=6" }, -6.0, 0.01, 0.0, 1e-4, -100.0 },
        { "B 37 samples later", { "Delay=37" }, 0.0, 0.01, 37.0, 1e-4, -100.0 },
        // Half a sample is realigned by a 64-tap interpolator, whose error at high frequencies
        // (as the fixture's own) bounds the null.
        { "B 31.5 samples later", { "Mode=Half sample" }, 0.0, 0.1, 31.5, 0.05, -20.0 },
    };

    for (const auto& c : cases)
    {
        const auto r = compare ({}, c.b, short4s());
        ASSERT_EQ (r.error, "") << c.label;
        EXPECT_NEAR (r.matchGainDb, c.matchGainDb, c.gainTolerance) << c.label;
        EXPECT_NEAR (r.latencyDeltaSamples, c.latencyDelta, c.deltaTolerance) << c.label;
        EXPECT_LT (r.nullDepthDb, c.deeperThanDb) << c.label;
    }
}

TEST (NullTest, ADistortingPluginNullsShallowly)
{
    // Clipping adds content that gain and delay cannot match out, so the residual stays between
    // -40 and -5 dB.
    const auto r = compare ({}, { "Mode=Soft clip", "Drive=4" }, short4s());
    ASSERT_EQ (r.error, "");
    EXPECT_GT (r.nullDepthDb, -40.0);
    EXPECT_LT (r.nullDepthDb, -5.0);
}

// Each file either fails with its exact error, or runs and nulls below -100 dB. A missing path and
// a folder are not errors: the run falls back to pink noise.
TEST (NullTest, FilesAreReadResampledAndRefusedWhenUnusable)
{
    const auto at44k = writeWav ("testrig-null-44k.wav", 44100.0, 2.0, 0.25f);
    const auto tooShort = writeWav ("testrig-null-short.wav", 48000.0, 0.5, 0.25f);
    const auto notAudio = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("testrig-null.txt");
    ASSERT_TRUE (notAudio.replaceWithText ("no audio here"));
    // Silence, and a hiss far below the loudness gate and -100 dBFS: any difference would be noise.
    const auto silent = writeWav ("testrig-null-silent.wav", 48000.0, 2.0, 0.0f);
    const auto whisper = writeWav ("testrig-null-whisper.wav", 48000.0, 2.0, 1e-6f);
    const auto fifo = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("testrig-null-fifo", ".wav");
    // A FIFO opened for reading blocks until a writer appears, so the analyzer has to refuse it by
    // its type rather than try to read it.
    ASSERT_EQ (mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);

    const struct
    {
        const char* label;
        juce::String file;
        juce::String error;
        juce::String signalName;
    } cases[] {
        { "resampled", at44k.getFullPathName(), "", "testrig-null-44k.wav (resampled from 44100 Hz)" },
        { "too short", tooShort.getFullPathName(), "test signal is too short", "" },
        { "not audio", notAudio.getFullPathName(), "could not read testrig-null.txt", "" },
        { "silence", silent.getFullPathName(), "the test signal is silent", "" },
        { "a whisper", whisper.getFullPathName(), "the test signal is silent", "" },
        { "a FIFO, which would block", fifo.getFullPathName(), fifo.getFileName() + " is a FIFO, not a sound file", "" },
        { "missing: pink noise", "/nonexistent/file.wav", "", "pink noise" },
        { "a folder: pink noise", "/tmp", "", "pink noise" },
    };

    for (const auto& c : cases)
    {
        auto params = short4s();
        params.file = c.file;
        const auto r = compare ({}, {}, params);
        EXPECT_EQ (r.error, c.error) << c.label;
        // The name and null depth are checked only in the cases that run.
        if (c.error.isEmpty())
        {
            EXPECT_EQ (r.signalName, c.signalName) << c.label;
            EXPECT_LT (r.nullDepthDb, -100.0) << c.label;
        }
    }

    // Any ASSERT that fails above returns early and leaves these files behind.
    for (const auto& f : { at44k, tooShort, notAudio, silent, whisper, fifo })
        f.deleteFile();
}

TEST (NullTest, TwoSilentOutputsAreNotCalledDifferent)
{
    // Silence from both slots is refused with an error, not reported as a deep null.
    const auto r = compare ({ "Mode=Mute" }, { "Mode=Mute" }, short4s());
    EXPECT_EQ (r.error, "both plugins put out silence - there is nothing to compare");
}

TEST (NullTest, EmptySlotsNonFiniteOutputAndCancelFail)
{
    Pair pair;
    ASSERT_EQ (TrTest::loadFixture (pair.a), "");
    // Only A is loaded, so slot B is empty.
    EXPECT_EQ (TrNullAnalyzer::run (pair.a, pair.b, short4s(), nullptr, {}).error, "NULL / AB needs plugins in both slot A and slot B");

    ASSERT_EQ (TrTest::loadFixture (pair.b, { "Mode=NaN" }), "");
    EXPECT_EQ (TrNullAnalyzer::run (pair.a, pair.b, short4s(), nullptr, {}).error, "a plugin produced non-finite output (NaN/inf)");
    // With the cancel function returning true, the abort text is reported instead of the NaN error
    // B would otherwise cause.
    EXPECT_EQ (TrNullAnalyzer::run (pair.a, pair.b, short4s(), nullptr, [] { return true; }).error, TrErrorText::aborted);
}

namespace
{
/** A wire behind an ideal delay of (taps - 1) / 2 + fraction samples: a Kaiser-windowed sinc,
    flat and exact to far below -100 dB up to 20 kHz at 48 kHz. */
std::unique_ptr<TrTest::FakePlugin> fractionalDelay (double fraction)
{
    // With 511 taps the centre tap is 255, so the total delay is 255 + fraction samples. That is
    // the latency the test below expects.
    constexpr int taps = 511;
    std::vector<double> h (taps);
    for (int i = 0; i < taps; ++i)
    {
        const auto t = i - (taps - 1) / 2 - fraction;
        // x runs across the tap centres from just above -1 to just below 1, as the Kaiser window
        // needs. Dividing by I0(12) scales the window's peak to 1 (beta 12).
        const auto x = 2.0 * (i + 0.5) / taps - 1.0;
        const auto sinc = t == 0.0 ? 1.0 : std::sin (M_PI * t) / (M_PI * t);
        h[static_cast<size_t> (i)] = sinc * std::cyl_bessel_i (0.0, 12.0 * std::sqrt (std::max (0.0, 1.0 - x * x))) / std::cyl_bessel_i (0.0, 12.0);
    }

    auto plugin = std::make_unique<TrTest::FakePlugin>();
    // The lambda is not mutable, so its by-value captures are const. The shared pointers let the
    // history and write position change and persist from one block to the next.
    auto history = std::make_shared<std::vector<double>> (taps, 0.0);
    auto position = std::make_shared<size_t> (0);
    // The history is a circular buffer: the newest input goes in at position, and h[k] weights the
    // sample k steps older. Channel 0's filtered value is written to every channel.
    plugin->onProcess = [h, history, position] (juce::AudioBuffer<float>& buffer) {
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            (*history)[*position] = buffer.getSample (0, i);
            double y = 0.0;
            for (size_t k = 0; k < h.size(); ++k)
                y += h[k] * (*history)[(*position + h.size() - k) % h.size()];
            *position = (*position + 1) % h.size();
            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                buffer.setSample (ch, i, static_cast<float> (y));
        }
    };
    return plugin;
}
}

// One slot gets the delay filter and the other a bare FakePlugin. The expected latency is 255 +
// fraction, negative when A is the late one.
TEST (NullTest, AFractionOfASampleApartEitherWayTheSamePinkNoiseNullsDeeply)
{
    // Both sides carry the same pink noise, band-limited to 20 kHz, so only the alignment can keep
    // them from cancelling; a sign turned the wrong way shows at any fraction but a half.
    const struct
    {
        double fraction;
        bool bIsLate;
    } cases[] { { 0.25, true }, { 0.5, true }, { 0.75, true }, { 0.25, false }, { 0.5, false }, { 0.75, false } };

    auto params = short4s();
    // Using this band-limited file leaves the alignment as the only thing that can spoil the null.
    params.file = bandLimitedPink ("TrNullBandLimitedPink.wav", 48000.0, 4.0).getFullPathName();
    for (const auto& c : cases)
    {
        const auto label = juce::String (c.bIsLate ? "B" : "A") + " late by " + juce::String (c.fraction);
        Pair pair;
        (c.bIsLate ? pair.b : pair.a).instance = fractionalDelay (c.fraction);
        (c.bIsLate ? pair.a : pair.b).instance = std::make_unique<TrTest::FakePlugin>();
        // Prepared as a slot prepares what it loads: an unprepared plugin has no rate to settle at.
        for (auto* slot : { &pair.a, &pair.b })
            preparePlugin (*slot->instance, 48000.0, 512);

        const auto r = TrNullAnalyzer::run (pair.a, pair.b, params, nullptr, {});
        ASSERT_EQ (r.error, "") << label;
        EXPECT_NEAR (r.latencyDeltaSamples, (c.bIsLate ? 1.0 : -1.0) * (255 + c.fraction), 0.001) << label;
        EXPECT_NEAR (r.matchGainDb, 0.0, 0.05) << label;
        EXPECT_LT (r.nullDepthDb, -90.0) << label;
    }
}

// At -55 dB the match falls back to plain RMS level, while at -45 dB it does not. matchedByRms
// tells the two apart.
TEST (NullTest, WholeOffsetsAndLevelsBelowTheLoudnessGateNullDeeply)
{
    const struct
    {
        const char* label;
        juce::StringArray a, b;
        double delta, match;
        bool byRms;
    } cases[] {
        { "a whole sample apart", { "Mode=Half sample" }, { "Mode=Half sample", "Delay=1" }, 1.0, 0.0, false },
        // -18 dBFS noise 55 dB down is below the loudness gate: matched by plain level.
        { "55 dB quieter", {}, { "Mode=Gain", "Gain=-55" }, 0.0, 55.0, true },
        { "45 dB quieter", {}, { "Mode=Gain", "Gain=-45" }, 0.0, 45.0, false },
    };

    for (const auto& c : cases)
    {
        const auto r = compare (c.a, c.b, short4s());
        ASSERT_EQ (r.error, "") << c.label;
        EXPECT_NEAR (r.latencyDeltaSamples, c.delta, 0.01) << c.label;
        EXPECT_NEAR (r.matchGainDb, c.match, 0.05) << c.label;
        EXPECT_EQ (r.matchedByRms, c.byRms) << c.label;
        EXPECT_LT (r.nullDepthDb, -60.0) << c.label;
    }
}
