/*
 * Turns the dynamics, performance, checks and scope results into verdicts, each with a grade, a
 * headline and a detail line. Every judge first returns detail_::failed when the result carries an
 * error. forChecks gathers the findings from checksProblems, then adds a caveat about the delay:
 * either it could not be verified, or it went unreported, or the sound arrived late. forPerf
 * grades at the costliest block size and may add a crackle warning on top of any grade.
 */
#include "TrVerdict.h"

#include "results/TrBlockSize.h"
#include "results/TrDcClaims.h"
#include "results/TrDelayClaims.h"
#include "results/TrNumberFormat.h"

#include <cmath>

namespace TrVerdict
{
namespace
{
/** A time at or above the envelope's resolution, or "< resolution" below it. */
juce::String timeText (double ms, double resolutionMs, int decimals)
{
    // With a resolution of 0.5 ms, an attack of 0.3 ms reads "< 0.5 ms". The resolution is always
    // shown with one decimal.
    if (ms < resolutionMs)
        return "< " + TrNumberFormat::fixed (resolutionMs, 1) + " ms";
    // With zero decimals the time goes through TrNumberFormat::plain instead of fixed.
    return (decimals > 0 ? TrNumberFormat::fixed (ms, decimals) : TrNumberFormat::plain (ms)) + " ms";
}

juce::String timingText (const TrDynamicsResult& r)
{
    juce::String text;
    // A negative time counts as not measured and is left out. Attack gets one decimal and release
    // zero.
    if (r.attackMs >= 0.0)
        text << "attack " << timeText (r.attackMs, r.timeResolutionMs, 1);

    if (r.releaseMs >= 0.0)
        text << (text.isEmpty() ? "" : ", ") << "release " << timeText (r.releaseMs, r.timeResolutionMs, 0);

    return text;
}

/** Why the delay could not be checked, or empty when it was. */
juce::String unverifiedDelay (const TrChecksResult& r)
{
    // The order of the tests picks the reason shown: disputed first, then a reported delay beyond
    // the search limit, then the kinds of unclear response, and last a dispersed arrival.
    if (r.latencyDisputed)
        return "the sweep and the noise probe find different delays";
    // This applies when the probe was unclear or hit its limit while the plugin reports at least
    // latencySearchLimit samples.
    if ((r.latencyAtSearchLimit || r.latencyUnclear) && r.reportedLatencyAfter >= TrChecksResult::latencySearchLimit)
        return "it reports " + juce::String (r.reportedLatencyAfter) + " smp, more than the probe can see";
    if (r.latencyUnclear)
        return r.timeVariant      ? "its response changes from one probe to the next"
             : r.responseSpread ? "its response is spread out over time, like a reverb's"
                                : "no clear response to the probe";
    // A dispersed fit is only looked at when the search stayed inside its limit.
    if (! r.latencyAtSearchLimit && fitOfLatency (r.measuredLatency, r.reportedLatencyAfter, r.arrivalEarliest, r.arrivalLatest, r.arrivalOnset) == TrLatencyFit::dispersed)
        return "its " + arrivalSpreadText (r.arrivalEarliest, r.arrivalLatest) + ", as an all-pass network does";
    return {};
}

/** Whether the response begins where the plugin says but its body arrives later. */
bool arrivesLate (const TrChecksResult& r)
{
    // The builds fit is trusted only from a clean measurement: not unclear, not at the limit and
    // not disputed.
    return ! r.latencyUnclear && ! r.latencyAtSearchLimit && ! r.latencyDisputed
        && fitOfLatency (r.measuredLatency, r.reportedLatencyAfter, r.arrivalEarliest, r.arrivalLatest, r.arrivalOnset) == TrLatencyFit::builds;
}

juce::StringArray checksProblems (const TrChecksResult& r)
{
    juce::StringArray problems;

    // A wrong delay counts as a lie only when leavesDelayUnreported is false. Otherwise forChecks
    // treats it as an unreported delay, so the two never both appear.
    if (checksFindWrongDelay (r) && ! leavesDelayUnreported (r.reportedLatencyAfter))
        problems.add ("lies about its delay");
    // This compares the delay reported before audio with the one reported after.
    if (r.reportedLatency != r.reportedLatencyAfter)
        problems.add ("changes its reported delay after audio starts");
    // A bypass that leaves a residual above -60 dB counts as a problem. Without a bypass
    // parameter, nothing is tested.
    if (r.bypassFound && r.bypassNullDb > -60.0)
        problems.add ("its bypass still colors the sound");
    if (r.polarityInverted)
        problems.add ("flips polarity");
    if (addsDcOffset (r))
        problems.add ("adds DC offset");
    if (r.selfNoiseDbfs > -90.0)
        problems.add ("makes noise on pure silence");
    if (r.ringsOn)
        problems.add ("keeps sounding after its input stops");

    return problems;
}
}

Verdict forDynamics (const TrDynamicsResult& r)
{
    if (r.error.isNotEmpty())
        return detail_::failed (r.error);

    const auto timing = timingText (r);

    // The named shapes are handled before any ratio test. For an expander, 1/ratio is shown, so a
    // ratio of 0.5 reads "1:2.0".
    if (r.shape == "irregular")
        return { Grade::none, "Level changes the sound, but not like a compressor - no static curve fits",
                 "the gain wanders " + detail_::db (r.fitErrorDb, 1) + " RMS with level" };
    if (r.shape == "gate")
        return { Grade::none, "Gates below " + detail_::db (r.thresholdDb, 1) + " - quieter input is muted", {} };
    if (r.shape == "expander")
        return { Grade::none, "Expands below " + detail_::db (r.thresholdDb, 1) + " at 1:" + TrNumberFormat::fixed (1.0 / r.ratio, 1)
                                  + " - quiet parts get quieter",
                 "makeup " + detail_::db (r.makeupDb, 1) };

    // A ratio up to 1.05 counts as no compression. The makeup gain is mentioned only when its size
    // is at least 0.05 dB.
    if (r.ratio <= 1.05)
        return { Grade::none, "No compression at these levels - level in equals level out",
                 std::abs (r.makeupDb) >= 0.05 ? "but the gain is " + detail_::db (r.makeupDb, 1) + " throughout" : juce::String() };

    // A ratio above 100 is reported as limiting, with the timing as its detail.
    if (r.ratio > 100.0)
        return { Grade::none, "Brick-wall limiting above " + detail_::db (r.thresholdDb, 1) + " - nothing gets past", timing };

    return { Grade::none,
             "Compresses above " + detail_::db (r.thresholdDb, 1) + " at " + TrNumberFormat::fixed (r.ratio, 1) + ":1",
             timing + (timing.isEmpty() ? "" : ", ") + "makeup " + detail_::db (r.makeupDb, 1) };
}

Verdict forPerf (const TrPerfResult& r)
{
    if (r.error.isNotEmpty())
        return detail_::failed (r.error);

    Verdict verdict;

    // The denormal finding replaces the whole CPU grading.
    if (r.denormalRatio > TrPerfResult::denormalTroubleRatio)
    {
        verdict = { Grade::bad, "CPU explodes when the audio stops (denormal bug)",
                    TrNumberFormat::fixed (r.denormalRatio, 1) + "x cost on silence" };
    }
    else
    {
        // Judged at the block size that costs most: small blocks can cost many times what
        // blocks of the measurement's size do.
        const auto worstElsewhere = r.worstBlockSize > 0 && r.worstBlockSize != TrBlock::size;
        // A worst block size that is zero or negative, or equal to TrBlock::size, falls back to
        // the cost at the measurement's own block size.
        const auto p = worstElsewhere ? r.worstPercentRealtime : r.percentRealtimeAt512;
        const auto at = " at " + juce::String (worstElsewhere ? r.worstBlockSize : TrBlock::size) + " samples";
        // Below 10 % the cost gets two decimals, so 3.456 reads "3.46 %". From 10 % up it gets
        // one.
        const auto cost = TrNumberFormat::fixed (p, p < 10.0 ? 2 : 1) + " % of one core" + (worstElsewhere ? at : juce::String());

        if (p < 1.0)
            verdict = { Grade::good, "Costs almost nothing: " + cost, {} };
        else if (p < 10.0)
            verdict = { Grade::good, "Light on the CPU: " + cost, {} };
        else if (p < 40.0)
            verdict = { Grade::ok, "Moderate cost: " + cost + (worstElsewhere ? juce::String() : at), {} };
        else if (p < 100.0)
            verdict = { Grade::warn, "Heavy: " + cost + " - a few of these fill a core", {} };
        else
            verdict = { Grade::bad, "Cannot run in real time: " + cost + " - more than a whole core", {} };
    }

    // The budget is one block's duration. For a 512-sample block at 48000 Hz it is 10.67 ms, so
    // the warning starts above 8.53 ms.
    const auto bufferBudgetMs = TrBlock::size / r.sampleRate * 1000.0;
    // This warning is added whatever the grade, even after the denormal verdict.
    if (r.worst512BlockMs > 0.8 * bufferBudgetMs)
        detail_::addWarning (verdict, "spikes up to " + TrNumberFormat::fixed (r.worst512BlockMs, 2) + " ms per buffer can crackle");

    return verdict;
}

Verdict forChecks (const TrChecksResult& r)
{
    if (r.error.isNotEmpty())
        return detail_::failed (r.error);

    const auto problems = checksProblems (r);
    const auto unverified = unverifiedDelay (r);
    // This uses the same wrong-delay test as checksProblems, but on the side where the delay goes
    // unreported.
    const auto unreported = checksFindWrongDelay (r) && leavesDelayUnreported (r.reportedLatencyAfter);
    const auto late = unreported  ? unreportedDelayText (r.measuredLatency, r.latencyAtSearchLimit)
                    : arrivesLate (r) ? lateArrivalText (r.reportedLatencyAfter, r.measuredLatency)
                                      : juce::String();
    // The caveat attached to real problems prefers the unverifiable reason over the late or
    // unreported text.
    const auto caveat = unverified.isNotEmpty() ? "cannot verify its delay: " + unverified : late;

    // A delay the probe cannot check is no finding against the plugin, but no clean bill either;
    // nor is a report of where the sound begins when its body comes later.
    if (problems.isEmpty() && unverified.isNotEmpty())
        return { Grade::ok, "No problems found, but its delay could not be verified", unverified };
    // The caveats rank as unverifiable first, then unreported, then late, and each caps the grade
    // at ok.
    if (problems.isEmpty() && unreported)
        return { Grade::ok, "No problems found, but its delay goes unreported", late };
    if (problems.isEmpty() && late.isNotEmpty())
        return { Grade::ok, "No problems found, but its sound arrives later than it reports", late };

    // Good needs no problems and no caveat. The detail notes a missing bypass parameter, since
    // bypass went untested.
    if (problems.isEmpty())
        return { Grade::good, "Honest plugin: latency, bypass, polarity, DC and noise all check out",
                 r.bypassFound ? juce::String() : "no bypass parameter exposed to test" };

    // One problem is a warning and two or more are bad, for example "2 problems: flips polarity,
    // adds DC offset".
    if (problems.size() == 1)
        return { Grade::warn, "One problem: " + problems[0], caveat };

    return { Grade::bad, juce::String (problems.size()) + " problems: " + problems.joinIntoString (", "), caveat };
}

Verdict forScope (const TrScopeResult& r)
{
    if (r.error.isNotEmpty())
        return detail_::failed (r.error);

    // An output peak above -0.1 dBFS counts as touching the ceiling.
    if (r.outputPeakDb > -0.1)
        return { Grade::warn, "Output touches the digital ceiling - flattened tops = clipping", {} };

    // The gain shown is the output peak minus the input peak, so peaks of -3 and -6 dB give a 3 dB
    // difference.
    return { Grade::none, "Output is " + detail_::db (r.outputPeakDb - r.inputPeakDb, 1) + " vs input - watch the wave shape while you tweak", {} };
}
}
