#pragma once

#include <ctime>

/** A nanosecond steady clock, read cheaply: JUCE's high-resolution ticks are whole microseconds
    on Linux, coarser than one block of a light plugin. */
inline double steadySecondsNow() noexcept
{
    timespec t {};
    clock_gettime (CLOCK_MONOTONIC, &t);
    return static_cast<double> (t.tv_sec) + 1e-9 * static_cast<double> (t.tv_nsec);
}

/** The steady clock in milliseconds, the unit of the hosts' time-outs. */
inline double steadyMsNow() noexcept
{
    return 1000.0 * steadySecondsNow();
}

/** This thread's own processor time, a system call dearer than the steady clock: a block's cost
    without the moments the process was not running, which wall-clock time counts (a preempted
    light block would read as dear as a heavy one). */
inline double threadCpuSecondsNow() noexcept
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double> (t.tv_sec) + 1e-9 * static_cast<double> (t.tv_nsec);
}
