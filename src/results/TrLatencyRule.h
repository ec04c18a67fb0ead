#pragma once

#include "TrNumberFormat.h"

#include <cmath>

/** How a plugin's reported latency compares with the measured one. */
enum class TrLatencyFit
{
    agrees,    // within 3 samples
    disagrees, // further apart, and not explained by the plugin's phase
    dispersed, // further apart, but within the range of group delays the plugin's phase spreads
               // its arrival over, as an all-pass network's: no single delay to check it against
    builds     // the response begins where reported but its body arrives later (a dry path before an
               // echo, a filter's rise): a host aligns its start, not its arrival
};

/** The comparison, given the earliest and latest group delay of the plugin's phase across the
    passband (both the measured latency when it does not spread its arrival). A range that starts
    before time zero comes of a phase too noisy to read (a distortion's) and explains nothing.
    A report from where the response begins (its onset, when known) up to the measured arrival is
    no lie: a host aligning by it hears nothing early, though the body of the sound comes later. */
inline TrLatencyFit fitOfLatency (double measuredSamples, int reportedSamples, double earliestSamples, double latestSamples,
                                  double onsetSamples = std::nan (""))
{
    constexpr double tolerance = 3.0;
    if (std::abs (measuredSamples - reportedSamples) <= tolerance)
        return TrLatencyFit::agrees;

    const auto readable = earliestSamples >= -tolerance;
    const auto spread = latestSamples - earliestSamples > tolerance;
    const auto within = reportedSamples >= earliestSamples - tolerance && reportedSamples <= latestSamples + tolerance;
    if (readable && spread && within)
        return TrLatencyFit::dispersed;

    const auto from = std::isfinite (onsetSamples) ? std::min (onsetSamples, measuredSamples) : measuredSamples;
    return reportedSamples >= from - tolerance && reportedSamples < measuredSamples ? TrLatencyFit::builds : TrLatencyFit::disagrees;
}

/** "it reports 0 smp; its response begins there but arrives at 31.4 smp - a host will not
    compensate the rest", as the reports explain a fit that builds. */
inline juce::String lateArrivalText (int reportedSamples, double measuredSamples)
{
    return "it reports " + juce::String (reportedSamples) + " smp; its response begins there but arrives at "
         + TrNumberFormat::fixed (measuredSamples, 1) + " smp - a host will not compensate the rest";
}

/** A plugin that reports no delay while its output comes late says nothing false; it leaves the
    delay out. For a wet delay or an HRTF the delay is the effect itself, for others it is one a
    host will not compensate: either way what is seen is told, not called a lie. */
inline bool leavesDelayUnreported (int reportedSamples)
{
    return reportedSamples == 0;
}

/** "its output arrives 480.0 smp late and it reports 0 - ...", or "more than" the probe's reach
    when the delay lies beyond it. */
inline juce::String unreportedDelayText (double measuredSamples, bool beyondReach)
{
    return "its output arrives " + juce::String (beyondReach ? "more than " : "") + TrNumberFormat::fixed (measuredSamples, 1)
         + " smp late and it reports 0 - a host will not compensate this; for a wet delay or an HRTF this is the effect itself";
}

/** "phase spreads the arrival from 0.3 to 27.6 smp", as the reports explain a dispersed fit. */
inline juce::String arrivalSpreadText (double earliestSamples, double latestSamples)
{
    return "phase spreads the arrival from " + TrNumberFormat::fixed (earliestSamples, 1) + " to " + TrNumberFormat::fixed (latestSamples, 1) + " smp";
}
