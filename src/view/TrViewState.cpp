/*
 * Answers whether a slot's results are shown and whether the active tab has anything to show, and
 * prunes stored results whose plugin has left its slot. dropStaleResults edits the stores in
 * place, comparing each record with the plugin names now in the two slots.
 */
#include "TrViewState.h"

#include <algorithm>

bool TrViewState::showsSlot (int slot) const
{
    // Any out-of-range index, -1 included, counts as shown, so such results are never hidden by
    // slot visibility.
    if (slot < 0 || slot >= static_cast<int> (slots.size()))
        return true;
    const auto& s = slots[static_cast<size_t> (slot)];
    return s.loaded && s.visible;
}

bool tabHasResults (const TrViewState& state)
{
    const auto& s = state.stores;
    switch (state.tab)
    {
        case TrTab::curve:    return ! s.curves.empty();
        case TrTab::dynamics: return ! s.dynamics.empty();
        case TrTab::scope:    return ! s.scope.empty();
        case TrTab::nullAb:   return ! s.nulls.empty();
        case TrTab::perf:     return ! s.perf.empty();
        case TrTab::checks:   return ! s.checks.empty();
        case TrTab::harmonics:
        {
            const auto mode = state.chips.harmonicsMode;
            if (mode == 0)
                return ! s.harmonics.empty();
            if (mode <= 2)
                return std::any_of (s.thdSweeps.begin(), s.thdSweeps.end(), [mode] (const auto& r) { return r.vsLevel == (mode == 2); });
            // Mode 4 counts only CCIF results, and mode 3 counts any other standard.
            return std::any_of (s.imd.begin(), s.imd.end(), [mode] (const auto& r) { return (r.standard == "CCIF") == (mode == 4); });
        }
    }
    return false;
}

namespace
{
template <typename Records>
void keepCurrent (Records& records, const std::array<juce::String, 2>& names)
{
    // A record goes when its slot index is out of range, when its slot is now empty, or when the
    // slot holds a differently named plugin; for example, a slot-1 record of X is erased once slot
    // 1 holds Y.
    records.erase (std::remove_if (records.begin(), records.end(), [&names] (const auto& r) {
                       return r.slotIndex < 0 || r.slotIndex >= static_cast<int> (names.size())
                              || names[static_cast<size_t> (r.slotIndex)].isEmpty()
                              || names[static_cast<size_t> (r.slotIndex)] != r.pluginName;
                   }),
                   records.end());
}
}

void dropStaleResults (TrResultStores& stores, const std::array<juce::String, 2>& names)
{
    keepCurrent (stores.harmonics, names);
    keepCurrent (stores.thdSweeps, names);
    keepCurrent (stores.imd, names);
    keepCurrent (stores.curves, names);
    keepCurrent (stores.dynamics, names);
    keepCurrent (stores.scope, names);
    keepCurrent (stores.perf, names);
    keepCurrent (stores.checks, names);

    // A null result holds only while both slots are filled, with its plugin A in slot 0 and its
    // plugin B in slot 1.
    const auto nullStillHolds = [&names] (const TrNullResult& r) {
        return names[0].isNotEmpty() && names[1].isNotEmpty() && r.nameA == names[0] && r.nameB == names[1];
    };
    // One stale null result clears the whole list, not just itself; an empty list passes all_of
    // and stays as it is.
    if (! std::all_of (stores.nulls.begin(), stores.nulls.end(), nullStillHolds))
        stores.nulls.clear();
}
