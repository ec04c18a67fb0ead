#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/** One window per user and home: a lock file beside the settings, opened without following
    links and held with flock for the window's life. A second start finds it held, names the
    holder and asks it (SIGUSR1) to come to the front. */
namespace TrWindowLock
{
struct Outcome
{
    bool taken = false;
    int holder = 0;        // the running window's process, when the lock is held
    juce::String problem;  // why the lock could not be taken at all
};

/** Takes the lock in lockFile and keeps it until the process ends. */
Outcome take (const juce::File& lockFile);

/** Asks the window in process pid to come to the front, when that process is a TESTRIG. */
void raise (int pid);

/** Calls onRaise on the message thread whenever another start asks for the front. */
void listenForRaise (std::function<void()> onRaise);
}
