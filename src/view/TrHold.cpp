/*
 * Freezes chart traces as grey references, stored per tab in the view state, either when HOLD is
 * pressed or before a slot's plugin is reloaded. Both paths keep the axis labels and the harmonics
 * and spectrum views with the traces, and both build each trace through heldCopy. The "HOLD "
 * prefix that heldCopy adds also lets later passes skip traces that are already held. A copy
 * replaces the tab's reference only when at least one trace qualified, so an empty chart leaves
 * the stored reference as it was.
 */
#include "TrHold.h"

#include "TrSettingsSummary.h"
#include "look/TrSlotStyle.h"

namespace
{
const juce::String heldPrefix = "HOLD ";
}

TrChart::Trace TrHold::heldCopy (const TrChart::Trace& trace, const juce::String& rateSuffix)
{
    TrChart::Trace copy;
    copy.name = heldPrefix + trace.name + rateSuffix;
    copy.points = trace.points;
    // Keeps hue and brightness but cuts saturation to 0.3 of its value, then sets alpha to 0x80,
    // so the reference sits greyed and translucent behind the live traces.
    copy.colour = juce::Colour::fromHSV (trace.colour.getHue(), trace.colour.getSaturation() * 0.3f, trace.colour.getBrightness(), 1.0f)
                      .withAlpha (static_cast<juce::uint8> (0x80));
    copy.thickness = 1.2f;
    copy.glow = false;
    copy.fill = false;
    copy.bandPartner = -1;
    return copy;
}

void TrHold::toggle (TrViewState& state, const TrChart::Model& shown)
{
    auto& held = state.held[static_cast<size_t> (state.tab)];
    // A press while a reference is held always clears it, even on a tab that has no results now.
    if (held.held)
    {
        held = {};
        return;
    }
    if (! tabHasResults (state))
        return;

    // The rate the results were measured at, which the RATE chip may have left since.
    const auto suffix = shown.xAxis.label == "Hz" ? " @ " + rateLabel (measuredRate (state)) : juce::String();

    TrHeldTraces copy;
    copy.xLabel = shown.xAxis.label;
    copy.yLabel = shown.yAxis.label;
    copy.harmonicsMode = state.chips.harmonicsMode;
    copy.spectrumView = state.chips.spectrumView;
    for (const auto& t : shown.traces)
        if (t.name.isNotEmpty() && ! t.name.startsWith (heldPrefix))
            copy.traces.push_back (heldCopy (t, suffix));
    copy.held = ! copy.traces.empty();
    if (copy.held)
        held = std::move (copy);
}

void TrHold::holdPreviousBuild (TrViewState& state, const TrChart::Model& shown, int slotIndex, const juce::String& pluginName)
{
    if (! tabHasResults (state))
        return;

    const auto letter = TrSlotStyle::slotLetter (slotIndex);
    TrHeldTraces copy;
    copy.xLabel = shown.xAxis.label;
    copy.yLabel = shown.yAxis.label;
    copy.harmonicsMode = state.chips.harmonicsMode;
    copy.spectrumView = state.chips.spectrumView;
    for (const auto& t : shown.traces)
    {
        if (t.name.startsWith (heldPrefix) || ! (t.name == letter || t.name.startsWith (letter + " ")))
            continue;
        // A spectrum's trace names its plugin after the letter already.
        const auto rest = t.name.substring (letter.length()).replace ("  " + pluginName, {});
        auto held = heldCopy (t, {});
        held.name = pluginName + " (previous build)" + rest;
        copy.traces.push_back (held);
    }
    copy.held = ! copy.traces.empty();
    if (copy.held)
        state.held[static_cast<size_t> (state.tab)] = std::move (copy);
}
