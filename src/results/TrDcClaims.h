#pragma once

#include "TrChecksRecords.h"
#include "TrHarmonicsRecords.h"

/** Whether a measurement finds DC worth naming: the rules every verdict and the checkup read, so
    that no two lines about one plugin decide it apart. */
inline constexpr double dcOffsetBoundDbfs = -60.0;

/** The checks: an offset on the tone or on silence. */
inline bool addsDcOffset (const TrChecksResult& r)
{
    return std::max (r.dcSignalDbfs, r.dcIdleDbfs) > dcOffsetBoundDbfs;
}

/** The harmonics: above -60 dB re the tone and above -60 dBFS of its own, so that a plugin that
    turns the tone down to nearly nothing (a ring modulator moves it away) is not said to add the
    little DC it leaves. */
inline bool addsDcOffset (const TrHarmonicsResult& r)
{
    return r.dcDb > dcOffsetBoundDbfs && r.dcDb + r.fundamentalDbfs > dcOffsetBoundDbfs;
}
