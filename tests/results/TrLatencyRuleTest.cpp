/*
 * Checks how fitOfLatency classes a reported latency as agrees, disagrees, dispersed or builds. It
 * is checked against the measured delay, the earliest and latest band delays and, in the second
 * test, the response's onset. Each row's label is printed with a failing expectation so the row
 * can be found.
 */
#include "results/TrLatencyRule.h"

#include <gtest/gtest.h>

// From the rows: 102.9 measured against 100 reported agrees, and a spread of 2.5 (4.0 to 6.5) is
// not dispersed, so a report of 0 disagrees. A spread of 27.3 (0.3 to 27.6) is dispersed for
// reports of 0 and 20, but 200 disagrees.
TEST (LatencyRule, AReportIsHeldAgainstTheDelayOrTheSpreadOfAnAllPassNetwork)
{
    const struct
    {
        const char* label;
        double measured;
        int reported;
        double earliest, latest;
        TrLatencyFit fit;
    } cases[] {
        { "a wire", 0.0, 0, 0.0, 0.0, TrLatencyFit::agrees },
        { "within 3 samples", 102.9, 100, 102.9, 102.9, TrLatencyFit::agrees },
        { "a hidden delay", 100.0, 0, 100.0, 100.0, TrLatencyFit::disagrees },
        { "a reported delay that is not there", 0.0, 64, 0.0, 0.0, TrLatencyFit::disagrees },
        { "spread a little, within the tolerance", 5.0, 0, 4.0, 6.5, TrLatencyFit::disagrees },
        { "an all-pass network reporting none", 7.7, 0, 0.3, 27.6, TrLatencyFit::dispersed },
        { "one reporting a figure within its spread", 7.7, 20, 0.3, 27.6, TrLatencyFit::dispersed },
        { "one reporting more than its slowest band", 7.7, 200, 0.3, 27.6, TrLatencyFit::disagrees },
        { "one behind a hidden delay: even its fastest band is late", 107.7, 0, 100.3, 127.6, TrLatencyFit::disagrees },
        { "a phase too noisy to read", 31.8, 0, -715.3, 43.0, TrLatencyFit::disagrees },
    };

    for (const auto& c : cases)
        EXPECT_EQ (fitOfLatency (c.measured, c.reported, c.earliest, c.latest), c.fit) << c.label;
}

// With arrival 300 and onset 0, reports of 0, 300 and 400 give builds, agrees and disagrees. An
// onset equal to the arrival, or a NaN one, leaves a report of 0 disagreeing.
TEST (LatencyRule, AReportFromWhereTheResponseBeginsUpToItsArrivalIsNoLieButALateArrival)
{
    const struct
    {
        const char* label;
        double measured;
        int reported;
        double onset;
        TrLatencyFit fit;
    } cases[] {
        { "a quiet dry path at 0 before a stronger echo, reporting 0", 300.0, 0, 0.0, TrLatencyFit::builds },
        { "the same reporting the echo", 300.0, 300, 0.0, TrLatencyFit::agrees },
        { "the same reporting more than the echo", 300.0, 400, 0.0, TrLatencyFit::disagrees },
        { "a filter rising from sample 2, arriving at 8, reporting 0", 8.0, 0, 2.0, TrLatencyFit::builds },
        { "a hidden delay begins where it arrives", 100.0, 0, 100.0, TrLatencyFit::disagrees },
        { "an unknown onset changes nothing", 100.0, 0, std::nan (""), TrLatencyFit::disagrees },
    };

    // Measured is passed as both earliest and latest, so no row here is dispersed.
    for (const auto& c : cases)
        EXPECT_EQ (fitOfLatency (c.measured, c.reported, c.measured, c.measured, c.onset), c.fit) << c.label;
}
