/*
 * Checks slots of a TrSlotManager built with true, whose instances are TrRemotePlugin proxies for
 * a plugin running in another process, as hostPid shows. Audio, parameters, state and latency
 * cross to that process, including blocks longer than the shared region and offline runs of slow
 * blocks timed block by block. A host that crashes, exits or stops answering becomes the slot's
 * crashText, while the slot stays loaded, goes silent, and the other slot keeps playing. Reload
 * brings back kept state, and crashes while loading or unloading are reported as errors or
 * unloadProblem. ApartSlot supplies play, which sends a 0.5 sine through an instance, and
 * processExists, which tells whether the host process is gone.
 */
#include "TrFixtureSlot.h"
#include "TrTestPaths.h"
#include "dsp/TrBlockBatch.h"
#include "hosting/TrRemotePlugin.h"
#include "hosting/TrSlotManager.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>

namespace
{
struct ApartSlot : ::testing::Test
{
    TrSlotManager manager { true };
    TrPluginSlot& a = manager.slot (0);
    TrPluginSlot& b = manager.slot (1);

    // A dynamic_cast to a reference throws std::bad_cast when the instance is not a remote proxy,
    // which fails the test.
    TrRemotePlugin& remote (TrPluginSlot& slot) { return dynamic_cast<TrRemotePlugin&> (*slot.instance); }

    /** One block of a 1 kHz sine at 0.5 through the slot's instance; returns what came back. */
    static juce::AudioBuffer<float> play (juce::AudioPluginInstance& plugin, int samples = 512)
    {
        juce::AudioBuffer<float> buffer (2, samples);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < samples; ++i)
                buffer.setSample (c, i, 0.5f * std::sin (juce::MathConstants<float>::twoPi * 1000.0f * static_cast<float> (i) / 48000.0f));
        juce::MidiBuffer midi;
        // The sine is processed in place, so the returned buffer is the plugin's output.
        plugin.processBlock (buffer, midi);
        return buffer;
    }

    /** Whether a process of that id still exists, a zombie included. */
    static bool processExists (int pid)
    {
        // Signal 0 is never delivered: kill only reports whether the id can be signalled.
        return kill (pid, 0) == 0;
    }
};

float peak (const juce::AudioBuffer<float>& b)
{
    // Peak of channel 0 alone, over the whole buffer.
    return b.getMagnitude (0, 0, b.getNumSamples());
}
}

TEST_F (ApartSlot, APluginInItsOwnProcessProcessesAsInThisOne)
{
    ASSERT_EQ (TrTest::loadFixture (a, { "Mode=Gain", "Gain=-6" }), "");
    auto& plugin = remote (a);
    EXPECT_NE (plugin.hostPid(), getpid());
    EXPECT_EQ (a.description.name, "TESTRIG Fixture");
    EXPECT_EQ (a.instance->getMainBusNumInputChannels(), 2);
    EXPECT_EQ (a.instance->getMainBusNumOutputChannels(), 2);

    const auto out = play (*a.instance);
    // -6 dB is a gain of about 0.5012, so a 0.5 peak should come back near 0.2506.
    EXPECT_NEAR (peak (out), 0.5f * juce::Decibels::decibelsToGain (-6.0f), 1.0e-4f);

    // A block longer than the shared region crosses in pieces, every sample processed.
    a.prepare (48000.0, 20000);
    const auto longOut = play (*a.instance, 20000);
    // Only the last 5000 of the 20000 samples are checked, with a looser tolerance, so the end of
    // the block shows it came back processed.
    EXPECT_NEAR (longOut.getMagnitude (0, 15000, 5000), 0.5f * juce::Decibels::decibelsToGain (-6.0f), 1.0e-3f);
}

TEST_F (ApartSlot, ParametersStateAndLatencyCrossToTheHost)
{
    ASSERT_EQ (TrTest::loadFixture (a, { "Delay=37" }), "");
    // A Delay of 37 is reported as 37 samples of latency by the proxy.
    EXPECT_EQ (a.instance->getLatencySamples(), 37);

    juce::MemoryBlock state;
    a.instance->getStateInformation (state);
    ASSERT_EQ (TrTest::setParameters (*a.instance, { "Mode=Invert", "Delay=0" }), "");
    EXPECT_EQ (a.instance->getLatencySamples(), 0);
    EXPECT_LT (play (*a.instance).getSample (0, 100), 0.0f);

    // The state saved at Delay=37 is restored; a block is played before latency is read again.
    a.instance->setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    play (*a.instance);
    EXPECT_EQ (a.instance->getLatencySamples(), 37);
    auto* delay = [&]() -> juce::AudioProcessorParameter* {
        for (auto* p : a.instance->getParameters())
            if (p->getName (64) == "Delay")
                return p;
        return nullptr;
    }();
    ASSERT_NE (delay, nullptr);
    // The text for the current value agrees with the text for the same value asked for explicitly.
    EXPECT_EQ (delay->getCurrentValueAsText(), delay->getText (delay->getValue(), 64));
    EXPECT_TRUE (delay->getText (delay->getValue(), 64).startsWith ("37"));
}

TEST_F (ApartSlot, AHostThatEndsIsASlotEventThatSaysWhy)
{
    struct Case
    {
        const char* mode;
        juce::String expected;
    };
    const Case cases[] {
        { "Crash", "TESTRIG Fixture crashed while processing audio (SIGSEGV)" },
        { "Exit", "TESTRIG Fixture ended its process while processing audio (it called exit)" },
        { "Hang", "TESTRIG Fixture stopped answering while processing audio" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.mode);
        // Each case starts by loading a fresh fixture into both slots, replacing the proxy the
        // previous case left ended.
        ASSERT_EQ (TrTest::loadFixture (a), "");
        ASSERT_EQ (TrTest::loadFixture (b, { "Mode=Gain", "Gain=-6" }), "");
        const auto pid = remote (a).hostPid();
        ASSERT_EQ (TrTest::setParameters (*a.instance, { juce::String ("Mode=") + c.mode }), "");

        const auto out = play (*a.instance);
        // The block during which the host ended comes back as pure silence.
        EXPECT_EQ (peak (out), 0.0f);
        EXPECT_EQ (a.crashText(), c.expected);
        EXPECT_TRUE (a.isLoaded());
        // processExists counts a zombie, so false here means the ended host was also reaped.
        EXPECT_FALSE (processExists (pid));

        // The ended proxy stays silent and answers nothing; the other slot plays on.
        EXPECT_EQ (peak (play (*a.instance)), 0.0f);
        EXPECT_NEAR (peak (play (*b.instance)), 0.5f * juce::Decibels::decibelsToGain (-6.0f), 1.0e-4f);
        EXPECT_EQ (b.crashText(), "");
    }
}

TEST_F (ApartSlot, ARunOfSlowBlocksIsGivenTimeForEachBlockNotForTheRunAsAWhole)
{
    // Offline, blocks cross in runs. Each block takes 0.2 s once the plugin hears sound: a run of
    // eight (1.6 s) outlasts the 1 s one block may take, yet no block does.
    ASSERT_EQ (TrTest::loadFixture (a, { "Mode=Slow" }), "");
    a.instance->setNonRealtime (true);
    constexpr int blocks = 8, blockSize = 512;
    // At least eight blocks must fit in one crossing, so all eight go over as a single run.
    ASSERT_GE (blocksPerCrossing (*a.instance, blockSize), blocks);

    juce::AudioBuffer<float> buffer (2, blocks * blockSize);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (c, i, 0.5f * std::sin (0.1f * static_cast<float> (i)));
    juce::MidiBuffer midi;
    processBlocks (*a.instance, buffer, blockSize, blocks, midi);

    EXPECT_EQ (a.crashText(), "");
    // A non-silent last block shows the whole run came back in time.
    EXPECT_NEAR (buffer.getMagnitude (0, (blocks - 1) * blockSize, blockSize), 0.5f, 1.0e-3f) << "the last block came back";
}

TEST_F (ApartSlot, ReloadBringsThePluginBackWithItsKeptState)
{
    ASSERT_EQ (TrTest::loadFixture (a, { "Mode=Gain", "Gain=-6" }), "");
    // The state is kept while the gain is -6 dB, before the fixture is made to crash.
    a.keepState();
    ASSERT_EQ (TrTest::setParameters (*a.instance, { "Mode=Crash" }), "");
    play (*a.instance);
    ASSERT_TRUE (a.crashText().isNotEmpty());

    juce::String error;
    // Reload starts a new host, clears crashText and applies the kept state, so -6 dB is heard
    // again.
    ASSERT_TRUE (a.reload (error)) << error;
    EXPECT_EQ (a.crashText(), "");
    EXPECT_NEAR (peak (play (*a.instance)), 0.5f * juce::Decibels::decibelsToGain (-6.0f), 1.0e-4f);
}

TEST_F (ApartSlot, APluginThatCrashesWhileLoadingOrUnloadingLeavesTheWindowUp)
{
    juce::String error;
    EXPECT_FALSE (a.loadFromFile (TrTest::fixture ("TestrigCrashOnLoad"), error));
    // The load error names the signal, and the slot stays empty.
    EXPECT_TRUE (error.contains ("crashed while loading (SIG")) << error;
    EXPECT_FALSE (a.isLoaded());

    ASSERT_EQ (TrTest::loadFixture (a, {}, "TestrigCrashOnUnload"), "");
    const auto pid = remote (a).hostPid();
    a.unload();
    // The crash while unloading is kept in unloadProblem, since unload has no error argument.
    EXPECT_TRUE (a.unloadProblem.startsWith ("TESTRIG Fixture crashed while being unloaded (SIG")) << a.unloadProblem;
    EXPECT_FALSE (processExists (pid));
}
