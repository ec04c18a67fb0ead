#pragma once

#include "TrChecksRecords.h"
#include "TrCurveRecords.h"
#include "TrHarmonicsRecords.h"

/** What a checkup measures, wherever it runs: one tone at 1 kHz and -6 dBFS, a sweep at -12 dBFS
    on the left channel played twice, and the honesty checks, all at the chosen rate. Nothing else
    a user set changes it, so the window's checkup and the command line's agree. */
struct TrCheckupRecipe
{
    TrHarmonicsParams tone;
    TrCurveParams curve;
    TrChecksParams checks;

    static TrCheckupRecipe at (double sampleRate)
    {
        TrCheckupRecipe recipe;
        recipe.tone.sampleRate = recipe.curve.sampleRate = recipe.checks.sampleRate = sampleRate;
        recipe.curve.repeat = true;
        return recipe;
    }
};
