/*
 * Supplies the null test's input: a repeatable pink noise, or the first channel of a sound file,
 * capped in length and resampled to the run's rate. fileFor resolves a path, then readFile checks
 * the file's type, header, rate, channel count and length before reading and its samples after;
 * each failure leaves a one-line reason in error and returns false.
 */
#include "TrNullSignal.h"

#include "TrSndfile.h"
#include "base/TrSafeFiles.h"
#include "dsp/TrDecibels.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace TrNullSignal
{
// The generator restarts from the same seed on every call, so equal lengths give identical noise;
// a negative length gives an empty vector.
std::vector<float> pinkNoise (int samples, double levelDb)
{
    const auto amplitude = dbToAmplitude (levelDb);
    std::uint64_t state = 1414678855;
    double b0 = 0.0, b1 = 0.0, b2 = 0.0;

    std::vector<float> noise (static_cast<size_t> (std::max (0, samples)));
    for (auto& sample : noise)
    {
        state = state * 25214903917ULL + 11;
        // Bits 16 to 47 of the state, scaled by 2^-32, give a value in [0, 1) that is mapped to a
        // white sample in [-1, 1).
        const auto white = static_cast<double> (static_cast<std::uint32_t> (state >> 16)) * std::ldexp (1.0, -32) * 2.0 - 1.0;
        // Three leaky integrators of the white sample plus a direct share of it are summed to tilt
        // the spectrum towards pink, then scaled to the requested level.
        b0 = 0.99765 * b0 + 0.099046 * white;
        b1 = 0.963 * b1 + 0.2965164 * white;
        b2 = 0.57 * b2 + 1.0526913 * white;
        sample = static_cast<float> ((b0 + b1 + b2 + 0.1848 * white) * 0.18 * 2.5 * amplitude);
    }

    return noise;
}

namespace
{
constexpr int minFileRate = 1000, maxFileRate = 768000;
constexpr int maxFileChannels = 256;
constexpr sf_count_t chunkFrames = 8192;

using SoundFile = std::unique_ptr<SNDFILE, int (*) (SNDFILE*)>;

/** Whether the decoder found the file shorter than its header says: it notes that beside the
    header's data size ("data : 192000 (should be 96000)") and reads only what is there. */
bool headerPromisesMore (const TrSndfile::Api& sf, SNDFILE* sound)
{
    char log[4096] {};
    sf.sf_command (sound, SFC_GET_LOG_INFO, log, sizeof (log));
    for (const auto& line : juce::StringArray::fromLines (log))
        if ((line.startsWith ("data") || line.startsWith ("SSND")) && line.contains ("(should be"))
            return true;

    return false;
}
}

juce::File fileFor (const juce::String& path)
{
    // An empty path, or one naming nothing that is a regular file, yields a default File; a
    // relative path is taken from the working directory.
    if (path.isEmpty())
        return {};
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (path);
    return file.existsAsFile() ? file : juce::File();
}

bool readFile (const juce::File& file, double sampleRate, double maxSeconds, std::vector<float>& signal,
               juce::String& name, juce::String& error)
{
    name = file.getFileName();
    // Opened without blocking and checked before the library reads: a FIFO would hang the run.
    const auto fd = open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat status {};
    // When open fails, fd is negative and this check is skipped; sf_open_fd is then never called,
    // so the failure surfaces below as "could not read".
    if (fd >= 0 && (fstat (fd, &status) != 0 || ! S_ISREG (status.st_mode)))
    {
        close (fd);
        error = name + " is " + TrSafeFiles::describeType (status.st_mode) + ", not a sound file";
        return false;
    }
    const juce::ScopeGuard closeFile { [fd] { if (fd >= 0) close (fd); } };
    if (fd >= 0)
        fcntl (fd, F_SETFL, 0);
    const auto* sf = TrSndfile::load (error);
    if (sf == nullptr)
        return false;
    SF_INFO info {};
    // SF_FALSE leaves the descriptor to closeFile; since sound is declared after that guard,
    // sf_close runs before the descriptor is closed.
    const SoundFile sound (fd >= 0 ? sf->sf_open_fd (fd, SFM_READ, &info, SF_FALSE) : nullptr, sf->sf_close);

    if (sound == nullptr || info.channels < 1 || info.channels > maxFileChannels)
        error = "could not read " + name;
    else if (info.samplerate < minFileRate || info.samplerate > maxFileRate)
        error = name + " has a sample rate of " + juce::String (info.samplerate) + " Hz - a test signal needs 1000 to 768000 Hz";
    else if (headerPromisesMore (*sf, sound.get()))
        error = name + " is truncated: its header promises more audio than the file holds";
    else if (info.frames <= 0)
        error = name + " holds no audio";
    if (error.isNotEmpty())
        return false;

    // Only what is used is read, a chunk at a time: memory stays bounded whatever the header says.
    const auto fileRate = static_cast<double> (info.samplerate);
    // At most maxSeconds of frames: 30 s at 48000 Hz allows 1,440,000, fewer when the file is
    // shorter.
    const auto wanted = std::min (info.frames, static_cast<sf_count_t> (maxSeconds * fileRate));
    std::vector<float> interleaved (static_cast<size_t> (chunkFrames * info.channels));
    signal.clear();
    signal.reserve (static_cast<size_t> (wanted));
    while (static_cast<sf_count_t> (signal.size()) < wanted)
    {
        const auto asked = std::min (chunkFrames, wanted - static_cast<sf_count_t> (signal.size()));
        const auto got = sf->sf_readf_float (sound.get(), interleaved.data(), asked);
        if (got <= 0)
            break;
        // Only the first channel is kept: with two channels, interleaved indices 0, 2, 4 and so on
        // are taken.
        for (sf_count_t i = 0; i < got; ++i)
            signal.push_back (interleaved[static_cast<size_t> (i * info.channels)]);
    }

    if (static_cast<sf_count_t> (signal.size()) < wanted)
    {
        error = name + " is truncated: it ends after " + juce::String (signal.size()) + " of its " + juce::String (wanted) + " frames";
        return false;
    }

    if (! std::all_of (signal.begin(), signal.end(), [] (float x) { return std::isfinite (x); }))
    {
        error = "the test signal contains NaN or infinity";
        return false;
    }

    // Rates within 1 Hz are used as they are. Otherwise the ratio sets the length: a 44100 Hz file
    // of 1,323,000 frames read at 48000 Hz gives ratio 0.91875 and 1,440,000 output samples.
    if (std::abs (fileRate - sampleRate) > 1.0)
    {
        const auto ratio = fileRate / sampleRate;
        std::vector<float> resampled (static_cast<size_t> (std::max (1, static_cast<int> (signal.size() / ratio))));
        juce::LagrangeInterpolator interpolator;
        interpolator.process (ratio, signal.data(), resampled.data(), static_cast<int> (resampled.size()),
                              static_cast<int> (signal.size()), 0);
        signal = std::move (resampled);
        name << " (resampled from " << static_cast<int> (fileRate) << " Hz)";
    }

    return true;
}
}
