#pragma once

#include "TrChecksRecords.h"
#include "TrCurveRecords.h"
#include "TrLatencyRule.h"

/** Whether a measurement finds that a plugin reports its delay wrong: the one rule every verdict
    and the checkup read, so that no two lines about one plugin decide it apart. */
inline bool curveFindsWrongDelay (const TrCurveResult& r)
{
    return ! r.latencyUnclear && fitOfLatency (r.measuredLatency, r.reportedLatency, r.arrivalEarliest, r.arrivalLatest, r.arrivalOnset) == TrLatencyFit::disagrees;
}

/** Beyond the probe's reach a delay cannot be measured, only seen to lie there: a report as long
    is no lie, a shorter one is. */
inline bool checksFindWrongDelay (const TrChecksResult& r)
{
    if (r.latencyDisputed)
        return false;
    return r.latencyAtSearchLimit ? r.reportedLatencyAfter < TrChecksResult::latencySearchLimit
                                  : ! r.latencyUnclear
                                        && fitOfLatency (r.measuredLatency, r.reportedLatencyAfter, r.arrivalEarliest, r.arrivalLatest, r.arrivalOnset) == TrLatencyFit::disagrees;
}
