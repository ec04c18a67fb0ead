/*
 * Translates the active tab and its chips into live-engine settings, copies the engine's results
 * back into the matching store, and holds displayed verdict grades steady. copyResults calls
 * settingsFor itself, so the store it fills always matches the mode the tab currently asks for.
 * TrGradeHold is fed once per frame through advance and then read through apply.
 */
#include "TrLiveView.h"

#include "base/TrConsole.h"

TrLiveSettings TrLiveView::settingsFor (const TrViewState& state)
{
    using Mode = TrLiveSettings::Mode;
    const auto& c = state.chips;
    TrLiveSettings s;
    s.sampleRate = c.sampleRate;
    // The live engine gets a single channel, so stereo is narrowed to left.
    s.channel = c.channel == TrChannelMode::stereo ? TrChannelMode::left : c.channel;
    // The harmonics tone and level are the defaults: SCOPE and HARMONICS keep them, and CURVE
    // overrides the level with its own.
    s.frequencyHz = c.harmonicsFrequencyHz;
    s.levelDb = c.harmonicsLevelDb;
    switch (state.tab)
    {
        case TrTab::curve:
            s.mode = Mode::curve;
            s.levelDb = c.curveLevelDb;
            break;
        case TrTab::harmonics:
            s.mode = c.harmonicsMode == 0 ? Mode::harmonics : Mode::off;
            break;
        case TrTab::dynamics:
            // The live preview covers the transfer curve only.
            s.mode = c.dynamicsView == 0 ? Mode::dynamics : Mode::off;
            s.sweepLowDb = c.dynamics.startDb;
            s.sweepHighDb = c.dynamics.endDb;
            break;
        case TrTab::scope:
            s.mode = Mode::scope;
            break;
        case TrTab::nullAb:
            s.mode = Mode::nullTest;
            s.filePath = c.nullSignalFile;
            break;
        case TrTab::perf:
        case TrTab::checks:
        default:
            s.mode = Mode::off;
            break;
    }
    return s;
}

bool TrLiveView::tabCanGoLive (TrTab tab)
{
    return tab != TrTab::perf && tab != TrTab::checks;
}

bool TrLiveView::copyResults (const TrLiveEngine& engine, TrViewState& state)
{
    auto& stores = state.stores;
    switch (settingsFor (state).mode)
    {
        // SCOPE replaces its store without setting a live flag, unlike the other kinds.
        case TrLiveSettings::Mode::harmonics: stores.harmonics = engine.harmonicsResults(); stores.harmonicsLive = true; return true;
        case TrLiveSettings::Mode::curve:     stores.curves = engine.curveResults(); stores.curvesLive = true; return true;
        case TrLiveSettings::Mode::dynamics:  stores.dynamics = engine.dynamicsResults(); stores.dynamicsLive = true; return true;
        case TrLiveSettings::Mode::scope:     stores.scope = engine.scopeResults(); return true;
        case TrLiveSettings::Mode::nullTest:  stores.nulls = engine.nullResults(); stores.nullsLive = true; return true;
        case TrLiveSettings::Mode::off:
        default:                              return false;
    }
}

void TrGradeHold::advance (const std::vector<TrVerdict::SlotVerdict>& rows)
{
    for (const auto& row : rows)
    {
        // Slots share state by key. Negative slots use key 0 and the others their low two bits, so
        // slot 5 shares key 1.
        const auto k = keyOf (row.slot);
        const auto g = row.verdict.grade;
        if (g == shown[k])
            count[k] = 0;
        else if (g == candidate[k])
        {
            // Trace: a new grade sets the count to 1, and the next frames raise it to 2, 3 and 4.
            // The fifth consecutive frame finds 4 >= 4 and shows the grade. Returning to the shown
            // grade resets the count but keeps the candidate.
            if (count[k]++ >= framesToChange - 1)
            {
                shown[k] = g;
                count[k] = 0;
            }
        }
        else
        {
            candidate[k] = g;
            count[k] = 1;
        }
    }
}

std::vector<TrVerdict::SlotVerdict> TrGradeHold::apply (std::vector<TrVerdict::SlotVerdict> rows) const
{
    // Until some grade has held for five frames, shown holds the value-initialized grade.
    for (auto& row : rows)
        row.verdict.grade = shown[keyOf (row.slot)];
    return rows;
}

void TrLiveView::printCurveStarts (const TrLiveEngine& engine, int& printed)
{
    const auto rate = engine.getSettings().sampleRate;
    // Example: printed 2 with starts 5 prints three lines, all stamped with the current rate, and
    // leaves printed at 5.
    for (const auto starts = engine.curveStarts(); printed < starts; ++printed)
        TrConsole::print (TrLiveEngine::curveStartLine (rate) + "\n");
}
