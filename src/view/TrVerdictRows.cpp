/*
 * Builds the verdict rows for the active tab from the view state. On the null tab it returns at
 * most one row, tagged slot -1. On every other tab each shown slot gets one row holding the worst
 * verdict among that slot's stored results, judged by the tab's TrVerdict function. Worst
 * accumulates verdicts, and visit feeds it one verdict per record of the slot. On HARMONICS the
 * chip's mode chooses which store is judged.
 */
#include "TrReadoutRows.h"

namespace
{
// Grades 1 to 4 keep their value, and anything else ranks 0, so it never outranks a grade in
// range; offer treats a higher rank as worse.
int rank (TrVerdict::Grade g)
{
    const auto v = static_cast<int> (g);
    return v >= 1 && v <= 4 ? v : 0;
}

/** The worst of a slot's verdicts: the first is kept unless a later one is graded worse. */
struct Worst
{
    void offer (const TrVerdict::Verdict& v)
    {
        // The first verdict is taken whatever its grade, and a later one replaces it only on a
        // strictly higher rank, so among equal grades the earliest stored wins.
        if (! any || (rank (v.grade) > rank (kept.grade)))
            kept = v;
        any = true;
    }

    bool any = false;
    TrVerdict::Verdict kept;
};

// Offers the judge's verdict for every record of the store measured in this slot, in store order.
template <typename Result, typename Judge>
void visit (Worst& worst, const std::vector<Result>& store, int slot, Judge&& judge)
{
    for (const auto& r : store)
        if (r.slotIndex == slot)
            worst.offer (judge (r));
}
}

std::vector<TrVerdict::SlotVerdict> buildVerdictRows (const TrViewState& state)
{
    const auto& s = state.stores;
    std::vector<TrVerdict::SlotVerdict> rows;

    // The null test compares both slots, so it yields one row tagged -1, built from the first
    // result without an error; when every result has an error, no row is returned.
    if (state.tab == TrTab::nullAb)
    {
        for (const auto& r : s.nulls)
            if (r.error.isEmpty())
            {
                rows.push_back ({ -1, TrVerdict::forNull (r) });
                break;
            }
        return rows;
    }

    for (int slot = 0; slot < static_cast<int> (state.slots.size()); ++slot)
    {
        if (! state.showsSlot (slot))
            continue;

        Worst worst;
        switch (state.tab)
        {
            case TrTab::curve:    visit (worst, s.curves, slot, TrVerdict::forCurve); break;
            case TrTab::dynamics: visit (worst, s.dynamics, slot, TrVerdict::forDynamics); break;
            case TrTab::scope:    visit (worst, s.scope, slot, TrVerdict::forScope); break;
            case TrTab::perf:     visit (worst, s.perf, slot, TrVerdict::forPerf); break;
            case TrTab::checks:   visit (worst, s.checks, slot, TrVerdict::forChecks); break;
            case TrTab::nullAb:   break;
            case TrTab::harmonics:
            {
                const auto mode = state.chips.harmonicsMode;
                // Mode 0 judges single tones and modes 1 and 2 judge THD sweeps. Any higher mode
                // judges every IMD result of the slot.
                if (mode == 0)
                    visit (worst, s.harmonics, slot, TrVerdict::forHarmonics);
                else if (mode <= 2)
                {
                    // Only the sweeps on the chart: a frequency sweep must not judge the level view.
                    for (const auto& r : s.thdSweeps)
                        if (r.slotIndex == slot && r.vsLevel == (mode == 2))
                            worst.offer (TrVerdict::forThdSweep (r));
                }
                else
                    visit (worst, s.imd, slot, TrVerdict::forImd);
                break;
            }
        }
        // A slot with nothing stored for this tab adds no row, so there can be fewer rows than
        // shown slots.
        if (worst.any)
            rows.push_back ({ slot, worst.kept });
    }
    return rows;
}
