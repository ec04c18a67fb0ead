#pragma once

#include <ctime>

/** A plugin that runs somewhere else (a host process) says what its last block cost there: the
    time a caller measures around processBlock would include the crossing. */
class TrBlockCost
{
public:
    virtual ~TrBlockCost() = default;

    /** CPU seconds the plugin's own processBlock took for the last block, on the thread it ran on. */
    virtual double lastBlockCpuSeconds() const noexcept = 0;
};

/** A nanosecond steady clock, read cheaply: JUCE's high-resolution ticks are whole microseconds
    on Linux, coarser than one block of a light plugin. */
inline double steadySecondsNow() noexcept
{
    timespec t {};
    clock_gettime (CLOCK_MONOTONIC, &t);
    return static_cast<double> (t.tv_sec) + 1e-9 * static_cast<double> (t.tv_nsec);
}

/** This thread's own processor time (a system call, dearer than the steady clock): a block's cost without the moments the process was not
    running, which wall-clock time counts (a preempted light block read as dear as a heavy one). */
inline double threadCpuSecondsNow() noexcept
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double> (t.tv_sec) + 1e-9 * static_cast<double> (t.tv_nsec);
}
