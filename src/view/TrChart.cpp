/*
 * Builds the default log frequency axis and the shared 20 Hz to 40 kHz grid.
 */
#include "TrChart.h"

TrChart::Axis TrChart::frequencyAxis (double sampleRate)
{
    Axis a;
    a.logScale = true;
    a.min = 20.0;
    // At 96 kHz the axis ends at 48 kHz. At 44.1 kHz half the rate is 22.05 kHz, so the 24 kHz
    // floor applies.
    a.max = juce::jmax (sampleRate * 0.5, 24000.0);
    a.label = "Hz";
    return a;
}

const std::vector<std::pair<double, juce::String>>& TrChart::frequencyTicks()
{
    // Entries with empty labels draw grid lines without text.
    static const std::vector<std::pair<double, juce::String>> ticks {
        { 20.0, "20" },   { 30.0, "" },      { 50.0, "50" },    { 70.0, "" },      { 100.0, "100" },   { 200.0, "200" },
        { 300.0, "" },    { 500.0, "500" },  { 700.0, "" },     { 1000.0, "1k" },  { 2000.0, "2k" },   { 3000.0, "" },
        { 5000.0, "5k" }, { 7000.0, "" },    { 10000.0, "10k" }, { 20000.0, "20k" }, { 40000.0, "40k" }
    };
    return ticks;
}
