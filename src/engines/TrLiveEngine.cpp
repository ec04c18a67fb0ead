/*
 * Runs a background thread that, whenever the settings ask for a stream, builds one block of test
 * signal, pushes it through every loaded slot's plugin without ever waiting for a slot's lock, and
 * every few blocks turns each slot's stream into a result through TrLiveFrames. Settings cross
 * from the message thread under paramsLock with a version counter; the thread copies them into
 * applied and resets all its own state whenever that version moves. Results are replaced per slot
 * under resultsLock, and readers only ever get copies. Pacing follows the wall clock from the last
 * restart, so the stream runs at the rate the settings name.
 */
#include "TrLiveEngine.h"

#include "analyzers/TrNullSignal.h"
#include "hosting/TrReportedLatency.h"
#include "render/TrRender.h"

#include <algorithm>
#include <sstream>

namespace
{
// Frame checks happen every this many blocks; in curve mode only every second check analyses.
constexpr int framePeriodBlocks = 8;     // a frame every 4096 samples
constexpr int idlePollMs = 50;
// The longest stretch of a null-test file that is handed to the reader as a limit.
constexpr double loopSecondsMax = 60.0;
/** Further behind the clock than this, the stream stops catching up and keeps pace from now. */
constexpr double maxLagSeconds = 0.1;
}

TrLiveEngine::TrLiveEngine (TrSlotManager& slots) : juce::Thread ("TESTRIG live analysis"), slotManager (slots)
{
    // The thread runs from construction on; its first pass applies whatever params holds at that
    // moment.
    startThread();
}

TrLiveEngine::~TrLiveEngine()
{
    // Flag first, then notify so that a pending wait returns at once; stopThread then waits up to
    // 3000 ms.
    signalThreadShouldExit();
    notify();
    stopThread (3000);
}

// The window is one multisine period; std::max keeps a zero rate from dividing by zero, giving
// period x 1000 ms instead.
juce::String TrLiveEngine::curveStartLine (double sampleRate)
{
    // In a standard stream's default number format: 85.3333 ms and 48000 Hz at 48 kHz.
    std::ostringstream line;
    line << "[TESTRIG] curve live START: window = " << TrLiveStimulus::Multisine::period << " samples ("
         << TrLiveStimulus::Multisine::period * 1000.0 / std::max (sampleRate, 1.0) << " ms at " << sampleRate << " Hz)";
    return line.str();
}

void TrLiveEngine::setSettings (const TrLiveSettings& settings)
{
    clearResults();
    const juce::ScopedLock sl (paramsLock);
    params = settings;
    // The route yields one value per sample, so the stream is mono and stereo is narrowed to left.
    if (params.channel == TrChannelMode::stereo)
        params.channel = TrChannelMode::left;
    // run compares this version with the one it applied, and notify cuts short an idle poll or a
    // pacing wait so the change takes effect at once.
    ++paramsVersion;
    notify();
}

TrLiveSettings TrLiveEngine::getSettings() const
{
    const juce::ScopedLock sl (paramsLock);
    return params;
}

bool TrLiveEngine::isStreaming() const
{
    const juce::ScopedLock sl (paramsLock);
    return params.mode != TrLiveSettings::Mode::off;
}

std::vector<TrHarmonicsResult> TrLiveEngine::harmonicsResults() const
{
    return copyOf (harmonics);
}

std::vector<TrCurveResult> TrLiveEngine::curveResults() const
{
    return copyOf (curves);
}

std::vector<TrDynamicsResult> TrLiveEngine::dynamicsResults() const
{
    return copyOf (dynamicsList);
}

std::vector<TrScopeResult> TrLiveEngine::scopeResults() const
{
    return copyOf (scopes);
}

std::vector<TrNullResult> TrLiveEngine::nullResults() const
{
    return copyOf (nulls);
}

// The copy is made under the lock, so the caller keeps a list of its own while the thread goes on
// publishing.
template <typename Record>
std::vector<Record> TrLiveEngine::copyOf (const std::vector<Record>& list) const
{
    const juce::ScopedLock sl (resultsLock);
    return list;
}

void TrLiveEngine::clearResults()
{
    const juce::ScopedLock sl (resultsLock);
    harmonics.clear();
    curves.clear();
    dynamicsList.clear();
    nulls.clear();
    scopes.clear();
}

// Replaces the slot's earlier entry and keeps the list ordered by slot; for example, a slot 0
// record arriving into [1] gives [0, 1]. Every call counts as one published frame.
template <typename Record>
void TrLiveEngine::publish (std::vector<Record>& list, Record record)
{
    {
        const juce::ScopedLock sl (resultsLock);
        list.erase (std::remove_if (list.begin(), list.end(), [&record] (const Record& r) { return r.slotIndex == record.slotIndex; }), list.end());
        list.push_back (std::move (record));
        std::sort (list.begin(), list.end(), [] (const Record& x, const Record& y) { return x.slotIndex < y.slotIndex; });
    }
    ++published;
}

// Drops the slot's entries from the four per-slot lists only.
void TrLiveEngine::withdraw (int slot)
{
    const juce::ScopedLock sl (resultsLock);
    const auto other = [slot] (const auto& r) { return r.slotIndex == slot; };
    harmonics.erase (std::remove_if (harmonics.begin(), harmonics.end(), other), harmonics.end());
    curves.erase (std::remove_if (curves.begin(), curves.end(), other), curves.end());
    dynamicsList.erase (std::remove_if (dynamicsList.begin(), dynamicsList.end(), other), dynamicsList.end());
    scopes.erase (std::remove_if (scopes.begin(), scopes.end(), other), scopes.end());
}

void TrLiveEngine::readLoopFile()
{
    const auto key = std::make_pair (applied.filePath, applied.sampleRate);
    if (applied.mode != TrLiveSettings::Mode::nullTest || applied.filePath.isEmpty())
        return;
    // Path and rate form the key, so a restart with the same file and rate keeps the decoded loop.
    if (key == loopKey)
        return;

    loop.clear();
    loopProblem.clear();
    // The key is taken before reading, so a file that fails is not read again on each restart;
    // loopProblem keeps the reason meanwhile.
    loopKey = key;
    const juce::File file (applied.filePath);
    if (! file.existsAsFile())
    {
        loopProblem = "the file " + file.getFullPathName() + " does not exist";
        return;
    }
    // A failure here must not end the thread: the null test then plays pink noise and says why.
    try
    {
        juce::String name, error;
        if (! TrNullSignal::readFile (file, applied.sampleRate, loopSecondsMax, loop, name, error))
        {
            loop.clear();
            loopProblem = error;
        }
    }
    catch (const std::exception& e)
    {
        loop.clear();
        loopProblem = "reading " + file.getFileName() + " failed: " + e.what();
    }
}

void TrLiveEngine::reset()
{
    // Bin and period depend on the frequency and the rate, so they are worked out again on every
    // reset.
    harmonicsBin = TrLiveStimulus::harmonicsBin (applied.frequencyHz, applied.sampleRate);
    scopePeriod = TrLiveStimulus::scopePeriod (applied.frequencyHz, applied.sampleRate);
    for (int i = 0; i < TrSlotManager::numSlots; ++i)
    {
        auto& s = slotStates[static_cast<size_t> (i)];
        // Dropping stream and route makes processSlots build each plugin's route and buffer again
        // on the next block.
        s.stream.reset();
        s.route.reset();
        if (! s.loaded)
            withdraw (i);
    }
    // With the position back at zero, the next block is the first block that processSlots is told
    // of.
    stimulusPosition = 0;
    loopPosition = 0;
    nullMemory = {};

    // A new multisine is built at the current level, and the start is counted for curveStarts.
    if (applied.mode == TrLiveSettings::Mode::curve)
    {
        multisine = TrLiveStimulus::Multisine::build (applied.levelDb);
        ++starts;
    }
    readLoopFile();

    // With the mode off, nothing stays published.
    if (applied.mode == TrLiveSettings::Mode::off)
        clearResults();
}

void TrLiveEngine::fillNullSignal (float* block, int count)
{
    // Empty loop means pink noise: no path, a missing file or a failed read. Otherwise the file
    // wraps around, for example with three samples position 2 goes to 0.
    for (int i = 0; i < count; ++i)
    {
        if (loop.empty())
            block[i] = pink.next();
        else
        {
            block[i] = loop[loopPosition];
            loopPosition = (loopPosition + 1) % loop.size();
        }
    }
}

bool TrLiveEngine::processSlots (const std::vector<float>& stimulus, bool firstBlock)
{
    auto& output = readBack;
    for (int i = 0; i < TrSlotManager::numSlots; ++i)
    {
        auto& state = slotStates[static_cast<size_t> (i)];
        auto& slot = slotManager.slot (i);
        // Never blocks: a busy slot whose stream already holds samples restarts the whole
        // analysis, since a skipped block would put its stream out of step; before its first
        // sample the slot is just passed over.
        const juce::ScopedTryLock tryLock (slot.lock);
        if (! tryLock.isLocked())
        {
            // Busy elsewhere (an editor, a parameter change, a load): never waited for.
            if (state.stream.totalSamples > 0)
                return false;
            continue;
        }

        // Read under the lock: a load, an unload or a prepare in between changes all of it. A
        // plugin whose host ended plays nothing more; its card says why.
        const auto loaded = slot.instance != nullptr && ! slot.hasCrashed();
        // A change of load state or generation while streaming restarts everything.
        if (loaded != state.loaded || slot.generation != state.generation)
        {
            state.loaded = loaded;
            state.generation = slot.generation;
            // Both streams start again together, so that A and B stay in step; on the first
            // block after a reset they already do.
            if (! firstBlock)
                return false;
            if (! loaded)
                withdraw (i);
        }
        if (! loaded)
            continue;

        auto& plugin = *slot.instance;
        // Built lazily on the first locked block after a reset, with the applied channel mode.
        if (state.route == nullptr)
        {
            state.route = std::make_unique<TrChannelRoute> (plugin, applied.channel);
            state.buffer = makeRenderBuffer (plugin, blockSize);
        }
        for (int n = 0; n < blockSize; ++n)
            state.route->write (state.buffer, n, stimulus[static_cast<size_t> (n)]);

        // A fresh, empty MIDI buffer for every block.
        juce::MidiBuffer midi;
        // Plugin time is summed in high-resolution ticks; the frames turn it into nanoseconds per
        // sample.
        const auto started = juce::Time::getHighResolutionTicks();
        plugin.processBlock (state.buffer, midi);
        state.stream.cpuTicks += juce::Time::getHighResolutionTicks() - started;
        state.stream.cpuSamples += blockSize;
        state.stream.pluginName = slot.description.name;
        state.stream.latency = reportedLatency (plugin);

        // readBack is reused scratch, one value per sample read back through the route.
        for (int n = 0; n < blockSize; ++n)
            output[static_cast<size_t> (n)] = static_cast<float> (state.route->read (state.buffer, n));
        state.stream.write (output.data(), blockSize);
        // Dynamics is tracked on every block, so that each short window of output feeds its level
        // map; frames only read that map.
        if (applied.mode == TrLiveSettings::Mode::dynamics)
            TrLiveFrames::trackDynamics (state.stream, output.data(), blockSize, applied);
    }
    return true;
}

void TrLiveEngine::analyseFrame()
{
    // The null test compares slots 0 and 1 and needs both loaded; nullMemory carries its state
    // from frame to frame.
    if (applied.mode == TrLiveSettings::Mode::nullTest)
    {
        const auto& a = slotStates[0];
        const auto& b = slotStates[1];
        if (! a.loaded || ! b.loaded)
            return;
        if (auto r = TrLiveFrames::null (a.stream, b.stream, applied, ! loop.empty(), nullMemory))
        {
            // A path was given but no loop exists, so pink noise played: the result's name says
            // why.
            if (applied.filePath.isNotEmpty() && loop.empty())
                r->signalName << " - " << loopProblem;
            {
                const juce::ScopedLock sl (resultsLock);
                // The null list is replaced whole, so it never holds more than one entry.
                nulls = { std::move (*r) };
            }
            ++published;
        }
        return;
    }

    // Each loaded slot gets its own result of the active kind; an empty optional means its stream
    // is not ready yet.
    for (int i = 0; i < TrSlotManager::numSlots; ++i)
    {
        auto& state = slotStates[static_cast<size_t> (i)];
        if (! state.loaded)
            continue;
        switch (applied.mode)
        {
            case TrLiveSettings::Mode::harmonics:
                if (auto r = TrLiveFrames::harmonics (state.stream, i, applied, harmonicsBin))
                    publish (harmonics, std::move (*r));
                break;
            case TrLiveSettings::Mode::curve:
                if (auto r = TrLiveFrames::curve (state.stream, i, applied, multisine))
                    publish (curves, std::move (*r));
                break;
            case TrLiveSettings::Mode::dynamics:
                if (auto r = TrLiveFrames::dynamics (state.stream, i, applied))
                    publish (dynamicsList, std::move (*r));
                break;
            case TrLiveSettings::Mode::scope:
                if (auto r = TrLiveFrames::scope (state.stream, i, applied, scopePeriod))
                    publish (scopes, std::move (*r));
                break;
            case TrLiveSettings::Mode::nullTest:
            case TrLiveSettings::Mode::off:
            default:
                break;
        }
    }
}

void TrLiveEngine::run()
{
    juce::uint64 appliedVersion = 0;
    bool first = true;
    bool restart = false;
    // The block buffer is sized once; blockSize is a compile-time constant.
    std::vector<float> stimulus (blockSize);
    int blocksSinceFrame = 0;
    bool curveArmed = false;
    double clockStart = 0.0;
    std::int64_t blocksSinceClock = 0;

    while (! threadShouldExit())
    {
        {
            const juce::ScopedLock sl (paramsLock);
            // The first pass always applies the settings, even though the version still equals
            // zero.
            if (first || paramsVersion != appliedVersion)
            {
                applied = params;
                appliedVersion = paramsVersion;
                first = false;
                restart = true;
            }
        }
        if (restart)
        {
            reset();
            restart = false;
            blocksSinceFrame = 0;
            curveArmed = false;
            clockStart = juce::Time::getMillisecondCounterHiRes();
            blocksSinceClock = 0;
        }

        if (applied.mode == TrLiveSettings::Mode::off)
        {
            wait (idlePollMs);
            continue;
        }

        // Null test plays the file or pink noise; every other mode uses the generated stimulus at
        // the running position.
        if (applied.mode == TrLiveSettings::Mode::nullTest)
            fillNullSignal (stimulus.data(), blockSize);
        else
            TrLiveStimulus::fill (stimulus.data(), blockSize, stimulusPosition, applied, harmonicsBin, scopePeriod, multisine);
        stimulusPosition += blockSize;

        // The position equals one block only right after a reset. A failure only restarts: reset
        // runs again with the same applied settings.
        if (! processSlots (stimulus, stimulusPosition == blockSize))
        {
            restart = true;
            continue;
        }

        // In curve mode checks alternate between arming and analysing, so with checks at blocks 8,
        // 16, 24 and 32 only 16 and 32 analyse; other modes analyse at every check.
        if (++blocksSinceFrame >= framePeriodBlocks)
        {
            blocksSinceFrame = 0;
            // A curve frame needs a whole period after the last one to have passed the plugin.
            if (applied.mode == TrLiveSettings::Mode::curve && ! curveArmed)
                curveArmed = true;
            else
            {
                curveArmed = false;
                const auto anyLoaded = std::any_of (slotStates.begin(), slotStates.end(), [] (const SlotState& s) { return s.loaded; });
                if (anyLoaded)
                    analyseFrame();
            }
        }

        // Real time: block k is due at start + k x blockSize / rate, whatever the rate and mode.
        ++blocksSinceClock;
        // For example, with 480-sample blocks at 48000 Hz, block 100 is due 1000 ms after
        // clockStart.
        const auto due = clockStart + 1000.0 * static_cast<double> (blocksSinceClock) * blockSize / applied.sampleRate;
        const auto now = juce::Time::getMillisecondCounterHiRes();
        // More than 100 ms late, the clock starts afresh from now instead of racing through the
        // backlog; early, the thread waits the rounded-up remainder; slightly late, it goes on
        // without waiting and catches up.
        if (now - due > 1000.0 * maxLagSeconds)
        {
            clockStart = now;
            blocksSinceClock = 0;
        }
        else if (due > now)
            wait (static_cast<int> (std::ceil (due - now)));
    }
}
