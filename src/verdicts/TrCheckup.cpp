#include "TrVerdict.h"

#include "results/TrDcClaims.h"
#include "results/TrDelayClaims.h"
#include "results/TrNumberFormat.h"

#include <algorithm>
#include <optional>

namespace TrVerdict
{
namespace
{
template <typename Result>
Verdict partVerdict (const Result* result, Verdict (*judge) (const Result&))
{
    return result != nullptr ? judge (*result) : detail_::notMeasured();
}

template <typename Result>
bool failed (const Result* result)
{
    return result != nullptr && result->error.isNotEmpty();
}

/** The larger processing cost the tone and the sweep measured, as percent of real time; 0 when
    neither measured one. */
double costPercent (const TrHarmonicsResult* harmonics, const TrCurveResult* curve)
{
    double percent = 0.0;
    if (harmonics != nullptr && harmonics->error.isEmpty())
        percent = std::max (percent, harmonics->cpuNsPerSample * harmonics->sampleRate / 1e7);
    if (curve != nullptr && curve->error.isEmpty())
        percent = std::max (percent, curve->cpuNsPerSample * curve->sampleRate / 1e7);
    return percent;
}
}

Checkup forCheckup (const TrHarmonicsResult* measuredHarmonics, const TrCurveResult* measuredCurve, const TrChecksResult* measuredChecks)
{
    // One answer per fact. The sweep and the noise probe each tell the polarity and whether the
    // reported delay is right; where both measured and they disagree (a level-dependent plugin
    // answers each stimulus its own way), neither part accuses the plugin: an accusation must
    // hold for both.
    std::optional<TrCurveResult> curveCopy;
    std::optional<TrChecksResult> checksCopy;
    const auto* curve = measuredCurve;
    const auto* checks = measuredChecks;
    if (curve != nullptr && checks != nullptr && ! failed (curve) && ! failed (checks))
    {
        curveCopy = *curve;
        checksCopy = *checks;
        if (curve->polarityInverted != checks->polarityInverted)
            curveCopy->polarityInverted = checksCopy->polarityInverted = false;
        if (curveFindsWrongDelay (*curve) != checksFindWrongDelay (*checks))
        {
            curveCopy->latencyUnclear = true;
            checksCopy->latencyDisputed = true;
        }
        curve = &*curveCopy;
        checks = &*checksCopy;
    }

    // DC is one fact too, but the tone and the checks play at different levels, and an offset
    // that comes with the level is an offset all the same: found by either, both name it, each
    // at the largest level measured.
    std::optional<TrHarmonicsResult> harmonicsCopy;
    const auto* harmonics = measuredHarmonics;
    if (harmonics != nullptr && checks != nullptr && ! failed (harmonics) && ! failed (checks)
        && addsDcOffset (*harmonics) != addsDcOffset (*checks))
    {
        if (! checksCopy)
            checksCopy = *checks;
        harmonicsCopy = *harmonics;
        const auto harmonicsDbfs = harmonics->dcDb + harmonics->fundamentalDbfs;
        const auto checksDbfs = std::max (checks->dcSignalDbfs, checks->dcIdleDbfs);
        checksCopy->dcSignalDbfs = std::max (checksCopy->dcSignalDbfs, harmonicsDbfs);
        harmonicsCopy->dcDb = std::max (harmonicsCopy->dcDb, checksDbfs - harmonics->fundamentalDbfs);
        checks = &*checksCopy;
        harmonics = &*harmonicsCopy;
    }

    Checkup c;
    c.harmonics = partVerdict (harmonics, forHarmonics);
    c.curve = partVerdict (curve, forCurve);
    c.checks = partVerdict (checks, forChecks);

    auto worst = Grade::good;
    for (const auto* part : { &c.harmonics, &c.curve, &c.checks })
        if (severity (part->grade) > severity (worst))
            worst = part->grade;

    // Nothing that needs more than a core is light, whatever else it gets right; nor is what
    // costs many times more once the audio stops.
    const auto cost = costPercent (harmonics, curve);
    const auto realTime = cost < 100.0;
    const auto denormalTrouble = checks != nullptr && ! failed (checks) && checks->silenceCostRatio > TrPerfResult::denormalTroubleRatio;
    if (! realTime || denormalTrouble)
        worst = Grade::bad;

    c.overall.grade = worst;

    if (failed (harmonics) || failed (curve) || failed (checks))
        c.overall.text = "Measurement failed"; // a failure must not read as a finding about the plugin
    else if (! realTime)
        c.overall.text = "Cannot run in real time - it needs " + TrNumberFormat::fixed (cost, 0) + " % of one core";
    else if (denormalTrouble)
        c.overall.text = "CPU explodes when the audio stops (denormal bug) - " + TrNumberFormat::fixed (checks->silenceCostRatio, 1)
                       + "x cost on silence";
    else if (worst == Grade::good && harmonics != nullptr && harmonics->unchanged)
        c.overall.text = "Passes the audio through untouched - at these settings it does nothing";
    else if (worst == Grade::good)
        c.overall.text = "Clean, honest and light - safe on anything";
    else if (c.checks.grade == Grade::warn || c.checks.grade == Grade::bad)
        c.overall.text = c.checks.text;
    else if (c.harmonics.grade == Grade::bad)
        c.overall.text = "Adds audible artefacts - use with care";
    else if (c.curve.grade == Grade::bad)
        c.overall.text = c.curve.text; // the one finding that made it bad, in its own words
    else if (severity (c.harmonics.grade) <= severity (Grade::good) && severity (c.curve.grade) <= severity (Grade::good))
        c.overall.text = c.checks.text; // the only reservation is the checks' own: the sound is untouched
    else if (c.checks.grade == Grade::ok)
        c.overall.text = "Colors the sound on purpose; " + c.checks.text.substring (0, 1).toLowerCase() + c.checks.text.substring (1);
    else
        c.overall.text = "Colors the sound on purpose; honest plugin";

    return c;
}
}
