#pragma once

#include "TrReadout.h"
#include "TrViewState.h"
#include "verdicts/TrVerdict.h"

/** The read-out strip of the active tab: one row per measured plugin (per comparison on NULL / AB). */
std::vector<ReadoutRow> buildReadoutRows (const TrViewState& state);

/** One verdict per shown slot (the worst of its results), or the comparison's on NULL / AB. */
std::vector<TrVerdict::SlotVerdict> buildVerdictRows (const TrViewState& state);

/** The figures every picture of one tone shows, in order: THD (%), ALIAS (flagged where it sits at
    the floor, is broadband or audible), TP, LAT and CPU. The report cards show these; the window
    adds its own around them. */
std::vector<ReadoutChip> toneChips (const TrHarmonicsResult& result);

/** The explanation of a read-out label or of "VERDICT"; empty for any other label. */
Tooltip readoutTooltip (const juce::String& label);
