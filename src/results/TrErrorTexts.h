#pragma once

#include "TrNumberFormat.h"

#include <juce_core/juce_core.h>

/** The standard failure texts every measurement reports in its record's error field. */
namespace TrErrorText
{
    inline const juce::String noPlugin = "no plugin loaded";
    inline const juce::String aborted = "aborted";
    inline const juce::String nonFinite = "plugin produced non-finite output (NaN/inf)";
    inline const juce::String implausible = "plugin produced implausible output (> +40 dBFS)";
    inline const juce::String nothingMeasured = "nothing measured";
    inline const juce::String silentOutput = "output below -100 dB re stimulus (silent or gated output?)";
    inline const juce::String noSideOnMonoOutput = "a mono output has no side channel";
    inline const juce::String invalidBlockSize = "block size must be at least 1 sample";

    /** A measurement asked for another rate than the one its plugin was prepared at: the two
        must agree, or the settling and the analysis would run at different rates. */
    inline juce::String preparedElsewhere (double preparedHz, double askedHz)
    {
        return "the plugin is prepared at " + TrNumberFormat::plain (preparedHz) + " Hz, not at the "
               + TrNumberFormat::plain (askedHz) + " Hz to measure at";
    }
}
