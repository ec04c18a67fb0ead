/*
 * Draws the window from state kept elsewhere. paint lays down the backdrop, header, rail, content
 * panel and bottom bar. paintOverChildren then stacks the audition overlay, the checkup overlay,
 * the welcome card, the COPIED toast and the tooltip above the child components, each drawn only
 * when its state asks for it; the tooltip comes last. Painting also records hit areas for the rest
 * of the component: readoutAreas for hover tips over the read-out strip and verdict band, and
 * checkupTargets for the overlay's category boxes. Rectangles come from layout, chips from
 * currentChips and rows from buildReadoutRows and buildVerdictRows.
 */
#include "TrMainComponent.h"

#include "TrWindowButtons.h"
#include "export/TrCheckupRows.h"
#include "look/TrSlotStyle.h"
#include "look/TrTheme.h"
#include "look/UxFonts.h"
#include "view/TrAnalyzerTabs.h"
#include "view/TrReadoutRows.h"

// How the main component draws its frame: everything here reads state and decides nothing.

namespace
{
namespace C = UxPanelTheme::Colours;

juce::Font flex (float height, int weight)
{
    return UxFonts::getGoogleSansFlexFont (height, weight);
}

void drawButtonFace (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& text, bool hover, bool lit = false)
{
    UxPanelTheme::materialButton (g, area, 7.0f, lit, C::gold, hover);
    g.setFont (flex (11.5f, 800));
    g.setColour (lit ? C::gold : C::textPrimary);
    UxPanelTheme::drawTracked (g, text, area, juce::Justification::centred, 1.5f);
}

/** The empty chart's headline and the line under it. */
std::pair<juce::String, juce::String> emptyHint (const TrViewState& view, bool live)
{
    // Counts loaded slots from the view. The checks run in order: no plugin at all, then NULL/AB
    // with only one plugin, then the offline-only PERF and CHECKS tabs, then live, then the plain
    // measure hint. For example, one plugin on PERF while live still gets the offline-only line,
    // because that check comes before live.
    const auto loaded = static_cast<int> (view.slots[0].loaded) + static_cast<int> (view.slots[1].loaded);
    if (loaded == 0)
        return { "DROP A PLUGIN TO START", "drag a .vst3 or .lv2 onto a slot above - measurements land here" };
    if (view.tab == TrTab::nullAb && loaded < 2)
        return { "HIT MEASURE FOR A PRECISION PASS", "load a plugin into BOTH slots to compare" };
    if (view.tab == TrTab::perf || view.tab == TrTab::checks)
        return { "HIT MEASURE FOR A PRECISION PASS", "hit MEASURE - this analyzer runs offline only" };
    if (live)
        return { "LIVE PREVIEW STARTING...", "tweak the plugin and watch - hit MEASURE for a precision pass" };
    return { "HIT MEASURE FOR A PRECISION PASS", "hit MEASURE for a precision pass, or flip LIVE to tweak" };
}
}

void TrMainComponent::paint (juce::Graphics& g)
{
    UxPanelTheme::ambientBackdrop (g, getLocalBounds().toFloat(), C::gold, 1.0f);
    paintHeader (g);
    paintRail (g);
    paintContent (g);
    paintBottomBar (g);
}

void TrMainComponent::paintHeader (juce::Graphics& g)
{
    const auto header = layout.header.toFloat();
    // A 32 by 32 logo, 14 px from the left edge and vertically centred in the header, with the
    // wordmark 8 px to its right.
    const juce::Rectangle<float> logo { 14.0f, header.getCentreY() - 16.0f, 32.0f, 32.0f };
    TrTheme::drawBrandLogo (g, logo, C::gold);
    g.setFont (flex (15.0f, 800));
    g.setColour (C::textPrimary);
    UxPanelTheme::drawTracked (g, "TESTRIG", { logo.getRight() + 8.0f, logo.getY(), 100.0f, logo.getHeight() },
                               juce::Justification::centredLeft, 2.0f);

    // b.area is a pointer to a TrMainLayout member, so each window button names the rectangle it
    // occupies. Only the buttons marked inHeader are drawn here.
    for (const auto& b : TrWindowButtons::all())
        if (b.inHeader)
            drawButtonFace (g, (layout.*(b.area)).toFloat(), b.name, hoveredButton == b.name);
}

void TrMainComponent::paintRail (juce::Graphics& g)
{
    const auto& tabs = analyzerTabs();
    for (int i = 0; i < trTabCount; ++i)
    {
        const auto area = layout.railEntry (i).toFloat();
        // An entry that would reach past the rail's bottom stops the loop, so a short window cuts
        // the list rather than drawing outside the rail.
        if (area.getBottom() > static_cast<float> (layout.rail.getBottom()))
            break;

        const auto active = static_cast<int> (view.tab) == i;
        UxPanelTheme::materialButton (g, area, 8.0f, active, C::gold, hoveredTab == i);
        g.setColour (active ? C::gold : (hoveredTab == i ? C::textPrimary : C::textSecondary));
        g.setFont (flex (10.5f, 800));
        // The name fills the upper half of the entry, aligned to its bottom. The subtitle starts 3
        // px below the middle with a 4 px inset on each side. Both are fitted to one line and may
        // shrink to 80 %.
        g.drawFittedText (tabs[static_cast<size_t> (i)].name, area.withTrimmedBottom (area.getHeight() * 0.5f).toNearestInt(),
                          juce::Justification::centredBottom, 1, 0.8f);
        g.setColour (active ? C::textPrimary.withAlpha (0.8f) : C::textDim);
        g.setFont (flex (9.5f, 500));
        g.drawFittedText (tabs[static_cast<size_t> (i)].subtitle,
                          area.withTrimmedTop (area.getHeight() * 0.5f + 3.0f).reduced (4.0f, 0.0f).toNearestInt(),
                          juce::Justification::centredTop, 1, 0.8f);
    }
}

void TrMainComponent::paintContent (juce::Graphics& g)
{
    UxPanelTheme::recessedWell (g, layout.panel.toFloat(), 10.0f);
    // Emptied on each paint of the content and refilled by paintVerdictBand and paintReadoutStrip,
    // so hover lookups use the areas of the last frame drawn.
    readoutAreas.clear();
    paintVerdictBand (g);
    // With results, the read-out strip is drawn. Without results, the hint is centred in the
    // chart: the headline in 24 px just above the centre line, and the second line from 6 px below
    // it.
    if (tabHasResults (view))
    {
        paintReadoutStrip (g);
        return;
    }

    const auto [headline, line] = emptyHint (view, liveMode);
    const auto chart = layout.chart.toFloat();
    const auto centre = chart.getCentreY();
    g.setColour (C::textSecondary);
    g.setFont (flex (15.0f, 800));
    UxPanelTheme::drawTracked (g, headline, chart.withY (centre - 24.0f).withHeight (24.0f), juce::Justification::centred, 2.5f);
    g.setColour (C::textDim);
    g.setFont (flex (12.0f, 500));
    g.drawText (line, chart.withY (centre + 6.0f).withHeight (20.0f), juce::Justification::centred);
}

void TrMainComponent::paintBottomBar (juce::Graphics& g)
{
    const auto chips = currentChips();
    for (size_t i = 0; i < chips.size(); ++i)
    {
        const auto& chip = chips[i];
        const auto area = layout.chip (static_cast<int> (i)).toFloat();
        // A chip without an action is drawn dim and never lights up on hover.
        const auto clickable = chip.action != nullptr;
        const auto lit = clickable && hoveredChip == static_cast<int> (i);
        // The audition switch is lit while something plays.
        const auto on = chip.kind == TrChips::audition && audition.isPlaying();
        // Frame colour: gold while the audition chip is on, steel for clickable chips, dim for the
        // rest.
        UxPanelTheme::materialButton (g, area, 7.0f, on, on ? C::gold : clickable ? C::steel : C::textDim, lit);

        g.setColour (C::textDim);
        g.setFont (flex (9.0f, 700));
        // The label takes the top 45 % of the chip, less 4 px at the top. The value takes the
        // rest, less 3 px at the bottom, with 8 px side padding.
        UxPanelTheme::drawTracked (g, chip.label, area.withHeight (area.getHeight() * 0.45f).withTrimmedTop (4.0f),
                                   juce::Justification::centredBottom, 1.2f);
        g.setColour (clickable ? C::textPrimary : C::textDim);
        g.setFont (flex (12.0f, 700));
        const auto valueArea = area.withTrimmedTop (area.getHeight() * 0.45f).withTrimmedBottom (3.0f);
        g.drawFittedText (chip.value, valueArea.reduced (8.0f, 0.0f).toNearestInt(), juce::Justification::centred, 1, 0.8f);

        // Only clickable menu chips get the small down-pointing triangle, 11 px in from the right
        // edge on the value's centre line.
        if (chip.kind == TrChips::menu && clickable)
        {
            juce::Path triangle;
            const auto x = area.getRight() - 11.0f, y = valueArea.getCentreY();
            triangle.addTriangle (x - 3.0f, y - 1.5f, x + 3.0f, y - 1.5f, x, y + 2.0f);
            g.setColour (C::textDim);
            g.fillPath (triangle);
        }
    }

    for (const auto& b : TrWindowButtons::all())
    {
        const juce::String name (b.name);
        // MEASURE is drawn by paintMeasureButton, and header buttons were already drawn by
        // paintHeader.
        if (b.inHeader || name == "MEASURE")
            continue;
        // HOLD reads HELD while the active tab has frozen traces, and LIVE is lit while live mode
        // is on.
        const auto held = name == "HOLD" && view.held[static_cast<size_t> (view.tab)].held;
        drawButtonFace (g, (layout.*(b.area)).toFloat(), held ? juce::String ("HELD") : name, hoveredButton == name,
                        name == "LIVE" && liveMode);
    }
    paintMeasureButton (g);
}

void TrMainComponent::paintMeasureButton (juce::Graphics& g)
{
    const auto area = layout.measure.toFloat();
    // Idle: a lit gold MEASURE. Busy: CANCEL in the top 45 %, RUNNING below it, then a 3 px
    // progress bar.
    if (! engine.isBusy())
    {
        UxPanelTheme::materialButton (g, area, 7.0f, true, C::gold, hoveredButton == "MEASURE");
        g.setFont (flex (12.5f, 800));
        g.setColour (C::gold);
        UxPanelTheme::drawTracked (g, "MEASURE", area, juce::Justification::centred, 2.0f);
        return;
    }

    UxPanelTheme::materialButton (g, area, 7.0f, false, C::mute, hoveredButton == "MEASURE");
    auto inner = area.reduced (10.0f, 6.0f);
    g.setColour (C::textPrimary);
    g.setFont (flex (11.5f, 800));
    UxPanelTheme::drawTracked (g, "CANCEL", inner.removeFromTop (inner.getHeight() * 0.45f), juce::Justification::centred, 1.5f);
    g.setColour (C::textDim);
    g.setFont (flex (8.5f, 700));
    UxPanelTheme::drawTracked (g, "RUNNING", inner.removeFromTop (11.0f), juce::Justification::centred, 1.2f);
    const auto bar = inner.withTrimmedTop (2.0f).withHeight (3.0f);
    g.setColour (C::line);
    g.fillRoundedRectangle (bar, 1.5f);
    g.setColour (C::gold);
    // Progress is clamped to 0..1 before scaling, so a value out of range never overdraws the
    // track. For example, 0.4 on a 100 px bar fills 40 px.
    g.fillRoundedRectangle (bar.withWidth (bar.getWidth() * juce::jlimit (0.0f, 1.0f, engine.progress.load())), 1.5f);
}

void TrMainComponent::paintVerdictBand (juce::Graphics& g)
{
    const auto band = layout.verdictBand.toFloat();
    // While measuring, the band shows only a placeholder and records no hover area, so no verdict
    // tip appears.
    if (engine.isBusy())
    {
        UxPanelTheme::recessedWell (g, band.reduced (4.0f, 3.0f), 6.0f);
        g.setColour (C::gold);
        g.setFont (flex (10.5f, 800));
        UxPanelTheme::drawTracked (g, "MEASURING...", band, juce::Justification::centred, 3.0f);
        return;
    }

    // While live, the rows pass through gradeHold, which timerCallback advances with each new live
    // result.
    const auto rows = liveMode ? gradeHold.apply (buildVerdictRows (view)) : buildVerdictRows (view);
    if (rows.empty())
        return;
    // The whole band is one hover area, keyed "VERDICT", whatever the number of rows.
    readoutAreas.push_back ({ band, "VERDICT" });

    const auto inner = band.reduced (4.0f, 3.0f);
    const auto count = static_cast<float> (rows.size());
    // The boxes share the width with 8 px gaps between them. For example, a 600 px inner band with
    // 3 rows gives (600 - 16) / 3 ≈ 194.7 px each, starting at offsets 0, 202.7 and 405.3.
    const auto width = (inner.getWidth() - 8.0f * (count - 1.0f)) / count;
    for (size_t i = 0; i < rows.size(); ++i)
    {
        const auto& row = rows[i];
        const auto box = juce::Rectangle<float> (inner.getX() + static_cast<float> (i) * (width + 8.0f), inner.getY(), width, inner.getHeight());
        const auto colour = TrSlotStyle::gradeColour (static_cast<int> (row.verdict.grade));
        g.setColour (colour.withAlpha (static_cast<juce::uint8> (0x1a)));
        g.fillRoundedRectangle (box, 6.0f);
        g.setColour (colour.withAlpha (static_cast<juce::uint8> (0x66)));
        g.drawRoundedRectangle (box.reduced (0.5f), 6.0f, 1.0f);

        auto text = box.reduced (8.0f, 0.0f);
        // A negative slot marks a comparison row, whose letter column is wider: 30 px against 16.
        const auto comparison = row.slot < 0;
        g.setFont (flex (11.5f, 700));
        g.setColour (comparison ? C::textPrimary : TrSlotStyle::slotColour (row.slot));
        g.drawText (TrSlotStyle::slotLetter (row.slot), text.removeFromLeft (comparison ? 30.0f : 16.0f), juce::Justification::centredLeft);

        auto line = row.verdict.text;
        // The detail is appended only when there is a single row, which then has the whole band to
        // itself.
        if (rows.size() == 1 && row.verdict.detail.isNotEmpty())
            line << "  -  " << row.verdict.detail;
        g.setColour (C::textPrimary);
        g.setFont (flex (12.0f, 700));
        g.drawFittedText (line, text.toNearestInt(), juce::Justification::centredLeft, 1, 0.85f);
    }
}

void TrMainComponent::paintReadoutStrip (juce::Graphics& g)
{
    const auto rows = buildReadoutRows (view);
    if (rows.empty())
        return;

    const auto strip = layout.readoutStrip.toFloat().reduced (10.0f, 4.0f);
    // The rows share the strip's height equally, after 10 px side and 4 px top and bottom insets.
    const auto rowHeight = strip.getHeight() / static_cast<float> (rows.size());
    for (size_t i = 0; i < rows.size(); ++i)
    {
        const auto& row = rows[i];
        auto area = strip.withY (strip.getY() + rowHeight * static_cast<float> (i)).withHeight (rowHeight);
        const auto comparison = row.slot < 0;
        g.setFont (flex (11.5f, 700));
        g.setColour (comparison ? C::textPrimary : TrSlotStyle::slotColour (row.slot));
        g.drawText (TrSlotStyle::slotLetter (row.slot), area.removeFromLeft (comparison ? 34.0f : 18.0f), juce::Justification::centredLeft);

        // A row with an error shows only that text, in the mute colour, and adds no hover areas.
        if (row.error.isNotEmpty())
        {
            g.setColour (C::mute);
            g.setFont (flex (10.5f, 600));
            g.drawFittedText (row.error, area.toNearestInt(), juce::Justification::centredLeft, 1, 0.85f);
            continue;
        }

        auto x = area.getX() + 6.0f;
        // The x position where each chip starts is recorded, so its hover area can be set once its
        // width is known.
        std::vector<std::pair<float, juce::String>> starts;
        for (const auto& chip : row.chips)
        {
            starts.push_back ({ x, chip.label });
            const auto drawPart = [&] (const juce::String& text, const juce::Font& font, juce::Colour colour) {
                g.setFont (font);
                g.setColour (colour);
                const auto w = font.getStringWidthFloat (text);
                g.drawText (text, juce::Rectangle<float> (x, area.getY(), w + 1.0f, area.getHeight()), juce::Justification::centredLeft, false);
                // Each part moves x on by its text width plus 5 px, and each chip adds another 12
                // px after its last part.
                x += w + 5.0f;
            };
            const auto valueColour = TrSlotStyle::statusColour (chip.status);
            if (chip.label.isNotEmpty())
                drawPart (chip.label, flex (8.5f, 700), C::textDim);
            drawPart (chip.value, flex (11.0f, 600), valueColour);
            if (chip.flag.isNotEmpty())
                drawPart (chip.flag.toUpperCase(), flex (8.5f, 700), valueColour);
            x += 12.0f;
        }
        for (size_t c = 0; c < starts.size(); ++c)
        {
            // A chip's area ends 12 px before the next chip starts, which is 5 px past its own
            // last part. The last chip's area ends at x - 12 for the same reason.
            const auto end = c + 1 < starts.size() ? starts[c + 1].first - 12.0f : x - 12.0f;
            // Chips without a label get no hover area.
            if (starts[c].second.isNotEmpty())
                readoutAreas.push_back ({ { starts[c].first, area.getY(), end - starts[c].first, area.getHeight() }, starts[c].second });
        }
    }
}

void TrMainComponent::paintOverChildren (juce::Graphics& g)
{
    if (audition.isPlaying())
        paintAudition (g);
    if (checkupShown)
        paintCheckup (g);
    if (! onboardSeen)
        paintWelcome (g);
    if (isCopiedShown())
        paintCopied (g);
    if (hover.visible)
        paintTooltip (g);
}

void TrMainComponent::paintCopied (juce::Graphics& g)
{
    // At the top right of the chart, which is what went to the clipboard.
    const auto chart = layout.chart.toFloat();
    // 92 by 26 px, 12 px in from the chart's right edge and 10 px below its top.
    const juce::Rectangle<float> toast { chart.getRight() - 104.0f, chart.getY() + 10.0f, 92.0f, 26.0f };
    g.setColour (C::gold);
    g.fillRoundedRectangle (toast, 13.0f);
    g.setColour (C::bgDeep);
    g.setFont (flex (10.5f, 800));
    UxPanelTheme::drawTracked (g, "COPIED", toast, juce::Justification::centred, 1.5f);
}

void TrMainComponent::paintCheckup (juce::Graphics& g)
{
    // Rebuilt on each paint of the overlay, so the click targets match the boxes just drawn.
    checkupTargets.clear();
    g.setColour (C::bgDeep.withAlpha (static_cast<juce::uint8> (0xd1)));
    g.fillRect (getLocalBounds());

    const auto rows = checkupRowsFor (view.stores, loadedNames());
    // Columns are 360 px wide with 24 px gaps, and at least one column's width is used. For
    // example, two rows give 360 × 2 + 24 = 744 px, and zero rows give 360 px. The overlay is 330
    // px high, centred in the window.
    const auto width = 360.0f * static_cast<float> (juce::jmax<size_t> (1, rows.size())) + 24.0f * static_cast<float> (juce::jmax<size_t> (1, rows.size()) - 1);
    const auto whole = getLocalBounds().toFloat().withSizeKeepingCentre (width, 330.0f);

    g.setColour (C::gold);
    g.setFont (flex (16.5f, 800));
    UxPanelTheme::drawTracked (g, "PLUGIN CHECKUP", whole.withHeight (24.0f), juce::Justification::centred, 3.0f);
    g.setColour (C::textDim);
    g.setFont (flex (10.5f, 500));
    g.drawText ("click a category to see the detail  -  click outside to close", whole.withTrimmedTop (26.0f).withHeight (18.0f),
                juce::Justification::centred);

    // Each category box opens the tab that shows its detail: SOUND opens harmonics, TONE opens
    // curve, HONESTY opens checks.
    const std::pair<const char*, TrTab> categories[] { { "SOUND", TrTab::harmonics }, { "TONE", TrTab::curve }, { "HONESTY", TrTab::checks } };
    for (size_t i = 0; i < rows.size(); ++i)
    {
        const auto& row = rows[i];
        // 384 px per column step is the 360 px column plus the 24 px gap used in the width above.
        // The columns sit 56 px below the title.
        const auto column = juce::Rectangle<float> (whole.getX() + static_cast<float> (i) * 384.0f, whole.getY() + 56.0f, 360.0f, 274.0f);
        UxPanelTheme::recessedWell (g, column, 10.0f);
        auto inner = column.reduced (14.0f, 12.0f);

        g.setFont (flex (12.5f, 800));
        g.setColour (TrSlotStyle::slotColour (row.slot));
        g.drawFittedText (TrSlotStyle::slotLetter (row.slot) + "   " + row.pluginName, inner.removeFromTop (20.0f).toNearestInt(),
                          juce::Justification::centredLeft, 1, 0.85f);

        const auto overall = TrSlotStyle::gradeColour (static_cast<int> (row.checkup.overall.grade));
        g.setColour (overall);
        g.setFont (flex (15.0f, 800));
        g.drawFittedText (row.checkup.overall.text, inner.removeFromTop (40.0f).toNearestInt(), juce::Justification::centredLeft, 2, 0.85f);
        inner.removeFromTop (6.0f);

        // Three verdicts in the same order as categories, so index c pairs each verdict with its
        // label and tab.
        const TrVerdict::Verdict* parts[] { &row.checkup.harmonics, &row.checkup.curve, &row.checkup.checks };
        for (size_t c = 0; c < 3; ++c)
        {
            // Each category box is a 58 px row with 3 px trimmed from its top and bottom.
            const auto box = inner.removeFromTop (58.0f).reduced (0.0f, 3.0f);
            const auto colour = TrSlotStyle::gradeColour (static_cast<int> (parts[c]->grade));
            g.setColour (colour.withAlpha (static_cast<juce::uint8> (0x1a)));
            g.fillRoundedRectangle (box, 6.0f);
            g.setColour (colour.withAlpha (static_cast<juce::uint8> (0x66)));
            g.drawRoundedRectangle (box.reduced (0.5f), 6.0f, 1.0f);
            auto text = box.reduced (10.0f, 6.0f);
            g.setColour (C::textDim);
            g.setFont (flex (8.5f, 700));
            UxPanelTheme::drawTracked (g, categories[c].first, text.removeFromTop (12.0f), juce::Justification::centredLeft, 1.2f);
            g.setColour (C::textPrimary);
            g.setFont (flex (12.0f, 700));
            g.drawFittedText (parts[c]->text, text.removeFromTop (18.0f).toNearestInt(), juce::Justification::centredLeft, 1, 0.85f);
            g.setColour (C::textSecondary);
            g.setFont (flex (10.0f, 500));
            g.drawFittedText (parts[c]->detail, text.toNearestInt(), juce::Justification::centredLeft, 1, 0.85f);
            // The box becomes a click target for its category's tab.
            checkupTargets.push_back ({ box, categories[c].second });
        }
    }
}

void TrMainComponent::paintWelcome (juce::Graphics& g)
{
    // The same dimming veil as the checkup overlay, over the whole component.
    g.setColour (C::bgDeep.withAlpha (static_cast<juce::uint8> (0xd1)));
    g.fillRect (getLocalBounds());

    const auto card = getLocalBounds().toFloat().withSizeKeepingCentre (560.0f, 250.0f);
    UxPanelTheme::materialButton (g, card, 14.0f, true, C::gold, false);
    g.setColour (C::gold);
    g.setFont (flex (20.0f, 800));
    UxPanelTheme::drawTracked (g, "WELCOME TO TESTRIG", card.withHeight (70.0f).withTrimmedTop (22.0f), juce::Justification::centred, 3.0f);

    const char* const steps[] { "1.  DROP A PLUGIN ONTO A SLOT ABOVE", "2.  PICK A QUESTION ON THE LEFT RAIL",
                                "3.  HIT MEASURE - EVERY RESULT ENDS IN A PLAIN-LANGUAGE VERDICT" };
    g.setColour (C::textPrimary);
    g.setFont (flex (12.5f, 700));
    // The three steps start 84 px below the card's top and are spaced 32 px apart.
    auto y = card.getY() + 84.0f;
    for (const auto* step : steps)
    {
        UxPanelTheme::drawTracked (g, step, { card.getX() + 40.0f, y, card.getWidth() - 80.0f, 22.0f },
                                   juce::Justification::centredLeft, 0.8f);
        y += 32.0f;
    }
    g.setColour (C::textDim);
    g.setFont (flex (11.0f, 500));
    g.drawText ("(click anywhere to dismiss)", card.withTrimmedTop (card.getHeight() - 44.0f).withTrimmedBottom (16.0f),
                juce::Justification::centred);
}

void TrMainComponent::paintTooltip (juce::Graphics& g)
{
    constexpr float width = 320.0f, pad = 12.0f;
    const auto bodyFont = flex (12.0f, 400);
    juce::AttributedString body;
    body.append (hover.tip.body, bodyFont, C::textSecondary);
    body.setWordWrap (juce::AttributedString::byWord);
    juce::TextLayout text;
    text.createLayout (body, width - 2.0f * pad);

    // The title row takes 22 px only when the tip has a title. The body's height comes from laying
    // it out wrapped to 296 px, which is 320 less two 12 px pads.
    const auto titleHeight = hover.tip.title.isEmpty() ? 0.0f : 22.0f;
    const auto height = pad * 2.0f + titleHeight + text.getHeight();
    const auto bounds = getLocalBounds().toFloat().reduced (6.0f);

    // Below what it explains when there is room, else above; always inside the window.
    auto y = hover.anchor.getBottom() + 8.0f;
    // If the tip would pass the bottom of the window, it flips to sit 8 px above its anchor.
    if (y + height > bounds.getBottom())
        y = hover.anchor.getY() - 8.0f - height;
    // The tip is centred under the anchor, then clamped inside the window. The jmax keeps the
    // range valid when the window is narrower than the tip. For example, with bounds from 6 to
    // 1434 the x range is 6..1114, so an anchor centred at 1400 gives 1240, which is clamped to
    // 1114.
    const auto x = juce::jlimit (bounds.getX(), juce::jmax (bounds.getX(), bounds.getRight() - width),
                                 hover.anchor.getCentreX() - width * 0.5f);
    // y gets the same clamp, so even the flipped position cannot go above the top of the window.
    const juce::Rectangle<float> box { x, juce::jlimit (bounds.getY(), juce::jmax (bounds.getY(), bounds.getBottom() - height), y), width, height };

    g.setColour (C::bgPanel.withAlpha (0.97f));
    g.fillRoundedRectangle (box, 8.0f);
    g.setColour (C::borderHi);
    g.drawRoundedRectangle (box.reduced (0.5f), 8.0f, 1.0f);

    auto inner = box.reduced (pad);
    if (titleHeight > 0.0f)
    {
        g.setColour (C::gold);
        g.setFont (flex (12.5f, 800));
        g.drawText (hover.tip.title, inner.removeFromTop (titleHeight), juce::Justification::topLeft);
    }
    text.draw (g, inner);
}
