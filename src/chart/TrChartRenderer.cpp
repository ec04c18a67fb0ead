/*
 * Paints a chart model into a rectangle at a given scale, in up to three layers chosen by a bit
 * mask: the grid with its numbers and titles, the data, and the legend with the badge. renderChart
 * works out the plot rectangle once and stops when it is too small. When either axis range cannot
 * be mapped it shows only a frame. The y axis is always mapped linearly, so it is checked and
 * drawn through a copy with its log flag cleared. The data layer is clipped to the revealed share
 * of the plot width and drawn in order: bands, then traces, then markers, so strokes sit over band
 * fills and markers over both.
 */
#include "TrChartGeometry.h"
#include "TrChartView.h"
#include "look/UxFonts.h"
#include "look/UxPanelTheme.h"

#include <cmath>

using namespace UxPanelTheme;
using TrChartGeometry::Plot;

namespace
{
// Alpha is given as a byte, 0..255; for example 0x1f is about 12 % opacity.
juce::Colour withAlphaByte (juce::Colour c, int alpha)
{
    return c.withAlpha (static_cast<juce::uint8> (alpha));
}

// Grid lines sit on whole pixels, the one holding their value, so that they stay crisp; a line on
// the plot's far edge is kept just inside it.
float gridPixel (float position, float farEdge, float thickness)
{
    // Example: with the far edge at 500 and thickness 1, a line at 500.0 lands on pixel 499 and
    // one at 230.6 on pixel 230.
    return std::min (std::floor (position), std::floor (farEdge - thickness));
}

void verticalLine (juce::Graphics& g, float x, const Plot& plot, float s)
{
    // Lines are a whole number of pixels thick and never thinner than 1; at scale 1.5 they are 2
    // px.
    const auto t = std::max (1.0f, std::round (s));
    g.fillRect (juce::Rectangle<float> (gridPixel (x, plot.right(), t), plot.y, t, plot.height));
}

void horizontalLine (juce::Graphics& g, float y, const Plot& plot, float s)
{
    const auto t = std::max (1.0f, std::round (s));
    g.fillRect (juce::Rectangle<float> (plot.x, gridPixel (y, plot.bottom(), t), plot.width, t));
}

// The y axis is mapped linearly. On a log axis the range check floors both ends at 1e-9, which
// would reject a level range at or below zero.
TrChart::Axis linearCopy (const TrChart::Axis& axis)
{
    auto copy = axis;
    copy.logScale = false;
    return copy;
}

// The x grid comes from the model's own ticks if it has any, else from the fixed frequency ticks
// on a log axis (unlabelled ones drawn as subtler minor lines), else from the automatic linear
// grid. Labels are centred under their line in a 48 px box 4 px below the plot.
void drawXGrid (juce::Graphics& g, const TrChart::Axis& axis, const Plot& plot, float s)
{
    g.setFont (UxFonts::monoFont (10.0f * s));
    const auto draw = [&] (double value, const juce::String& label, juce::Colour lineColour) {
        const auto x = TrChartGeometry::pixelX (value, axis, plot);
        g.setColour (lineColour);
        verticalLine (g, x, plot, s);
        if (label.isNotEmpty())
        {
            g.setColour (Colours::textDim);
            g.drawText (label, juce::Rectangle<float> (x - 24.0f * s, plot.bottom() + 4.0f * s, 48.0f * s, 14.0f * s),
                        juce::Justification::centredTop, false);
        }
    };

    if (! axis.ticks.empty())
    {
        for (const auto& [value, label] : axis.ticks)
            if (TrChartGeometry::tickInRange (value, axis))
                draw (value, label, Colours::line);
    }
    else if (axis.logScale)
    {
        for (const auto& [value, label] : TrChart::frequencyTicks())
            if (TrChartGeometry::tickInRange (value, axis))
                draw (value, label, label.isEmpty() ? Colours::lineSubtle : Colours::line);
    }
    else
    {
        for (const auto& [value, label] : TrChartGeometry::autoTicks (axis.min, axis.max))
            draw (value, label, Colours::line);
    }
}

// Model ticks win over the automatic grid, which emphasises its zero line. A model tick whose
// label starts with "=" is drawn on a brighter line with the sign dropped. Labels are
// right-aligned in a 34 px box starting 2 px right of bx, the bounds' left edge, which puts them
// in the gutter left of the plot.
void drawYGrid (juce::Graphics& g, const TrChart::Axis& axis, const Plot& plot, float bx, float s)
{
    g.setFont (UxFonts::monoFont (10.0f * s));
    const auto emphasised = brightened (Colours::line, 0.35f);
    const auto draw = [&] (double value, const juce::String& label, juce::Colour lineColour) {
        const auto y = TrChartGeometry::pixelY (value, axis, plot);
        g.setColour (lineColour);
        horizontalLine (g, y, plot, s);
        if (label.isNotEmpty())
        {
            g.setColour (Colours::textDim);
            g.drawText (label, juce::Rectangle<float> (bx + 2.0f * s, y - 7.0f * s, 34.0f * s, 14.0f * s),
                        juce::Justification::centredRight, false);
        }
    };

    if (! axis.ticks.empty())
    {
        for (const auto& [value, label] : axis.ticks)
            if (TrChartGeometry::tickInRange (value, axis))
            {
                if (label.startsWith ("="))
                    draw (value, label.substring (1), emphasised);
                else
                    draw (value, label, Colours::line);
            }
        return;
    }

    for (const auto& [value, label] : TrChartGeometry::autoTicks (axis.min, axis.max))
        draw (value, label, value == 0.0 ? emphasised : Colours::line);
}

// Titles are drawn in capitals inside the plot: the y title near the top-left corner, the x title
// right-aligned just above the bottom edge.
void drawAxisTitles (juce::Graphics& g, const TrChart::Model& model, const Plot& plot, float s)
{
    g.setFont (UxFonts::getGoogleSansFlexFont (10.0f * s, 600));
    g.setColour (Colours::textDim);
    if (model.yAxis.label.isNotEmpty())
        drawTracked (g, model.yAxis.label.toUpperCase(), { plot.x + 4.0f * s, plot.y + 14.0f * s, 240.0f * s, 12.0f * s },
                     juce::Justification::centredLeft, 1.2f * s);
    if (model.xAxis.label.isNotEmpty())
        drawTracked (g, model.xAxis.label.toUpperCase(),
                     { plot.right() - 244.0f * s, plot.bottom() - 15.0f * s, 240.0f * s, 12.0f * s },
                     juce::Justification::centredRight, 1.2f * s);
}

/** The polyline of a trace in pixels (y always linear); points that are not numbers break the line. */
juce::Path tracePath (const TrChart::Trace& trace, const TrChart::Model& model, const Plot& plot, bool reversed = false)
{
    juce::Path path;
    bool started = false;
    const auto count = trace.points.size();
    for (size_t i = 0; i < count; ++i)
    {
        const auto& p = trace.points[reversed ? count - 1 - i : i];
        if (! std::isfinite (p.x) || ! std::isfinite (p.y))
        {
            // A NaN or infinite point ends the current subpath, and the next finite point starts a
            // new one, leaving a gap.
            started = false;
            continue;
        }
        // Example: with a y range of -120..0, a point at -400 is drawn at -140.
        const auto y = juce::jlimit (model.yAxis.min - 20.0, model.yAxis.max + 20.0, p.y);
        const juce::Point<float> pixel (TrChartGeometry::pixelX (p.x, model.xAxis, plot), TrChartGeometry::pixelY (y, model.yAxis, plot));
        if (started)
            path.lineTo (pixel);
        else
            path.startNewSubPath (pixel);
        started = true;
    }
    return path;
}

// Fills the area between a trace and the trace its bandPartner indexes. It takes the trace's own
// path forwards, joins on the partner's points from last to first, closes the shape and fills it
// at about 12 % opacity. A partner index out of range, or either side with under two points, is
// skipped. Each subpath start in the partner becomes a lineTo, so gaps in the partner are bridged
// by straight edges.
void drawBands (juce::Graphics& g, const TrChart::Model& model, const Plot& plot)
{
    const auto count = static_cast<int> (model.traces.size());
    for (const auto& trace : model.traces)
    {
        const auto p = trace.bandPartner;
        if (p < 0 || p >= count || trace.points.size() < 2 || model.traces[static_cast<size_t> (p)].points.size() < 2)
            continue;

        auto band = tracePath (trace, model, plot);
        const auto back = tracePath (model.traces[static_cast<size_t> (p)], model, plot, true);
        juce::Path::Iterator it (back);
        while (it.next())
            if (it.elementType == juce::Path::Iterator::startNewSubPath || it.elementType == juce::Path::Iterator::lineTo)
                band.lineTo (it.x1, it.y1);
        band.closeSubPath();
        g.setColour (withAlphaByte (trace.colour, 0x1f));
        g.fillPath (band);
    }
}

// Draws traces in model order, so later ones sit on top. A filled trace first gets the area under
// its line, closed down to the plot bottom, with a vertical gradient from about 14 % opacity at
// the plot top to 2 % at the bottom. A glowing trace gets a stroke 2.8 times as wide at about 16 %
// opacity beneath its own line.
void drawTraces (juce::Graphics& g, const TrChart::Model& model, const Plot& plot, float s)
{
    for (const auto& trace : model.traces)
    {
        if (trace.points.empty())
            continue;

        const auto path = tracePath (trace, model, plot);
        if (trace.fill && ! path.isEmpty())
        {
            const auto first = path.getPointAlongPath (0.0f);
            const auto last = path.getCurrentPosition();
            auto area = path;
            area.lineTo (last.x, plot.bottom());
            area.lineTo (first.x, plot.bottom());
            area.closeSubPath();
            g.setGradientFill (juce::ColourGradient (withAlphaByte (trace.colour, 0x24), plot.x, plot.y,
                                                     withAlphaByte (trace.colour, 0x05), plot.x, plot.bottom(), false));
            g.fillPath (area);
        }

        const auto stroke = [&] (float width) {
            return juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
        };
        if (trace.glow)
        {
            g.setColour (withAlphaByte (trace.colour, 0x29));
            g.strokePath (path, stroke (trace.thickness * 2.8f * s));
        }
        g.setColour (trace.colour);
        g.strokePath (path, stroke (trace.thickness * s));
    }
}

// Skips markers right of the reveal edge, so a marker appears only once the sweep has passed it.
// Levels are clamped into the y range, so an off-scale marker sits on the plot edge. Alert markers
// take the mute colour instead of their own.
void drawMarkers (juce::Graphics& g, const TrChart::Model& model, const Plot& plot, float revealX, float s)
{
    std::vector<juce::Rectangle<float>> placed;
    const auto font = UxFonts::getGoogleSansFlexFont (10.0f * s, 700);
    for (const auto& marker : model.markers)
    {
        const auto px = TrChartGeometry::pixelX (marker.x, model.xAxis, plot);
        if (px > revealX || ! std::isfinite (marker.y))
            continue;
        const auto py = TrChartGeometry::pixelY (juce::jlimit (model.yAxis.min, model.yAxis.max, marker.y), model.yAxis, plot);
        const auto c = marker.alert ? Colours::mute : marker.colour;

        g.setColour (withAlphaByte (c, 0x59));
        g.drawLine (px, py + 3.0f * s, px, plot.bottom(), 1.0f * s);
        g.setColour (withAlphaByte (c, 0x40));
        g.fillEllipse (px - 5.0f * s, py - 5.0f * s, 10.0f * s, 10.0f * s);
        g.setColour (c);
        g.fillEllipse (px - 2.2f * s, py - 2.2f * s, 4.4f * s, 4.4f * s);

        if (marker.label.isEmpty())
            continue;

        // Each label box is at least 48 px wide and starts 20 px above its dot. A box that
        // overlaps an earlier one moves up 13 px at a time, at most six times, and is then placed
        // even if it still overlaps. Earlier markers keep their place, and unlabelled markers
        // reserve no space.
        const auto bw = std::max (font.getStringWidthFloat (marker.label) + 8.0f * s, 48.0f * s);
        juce::Rectangle<float> box (px - bw * 0.5f, py - 20.0f * s, bw, 12.0f * s);
        for (int moves = 0; moves < 6; ++moves)
        {
            const auto clash = std::any_of (placed.begin(), placed.end(), [&] (const auto& other) { return other.intersects (box); });
            if (! clash)
                break;
            box = box.translated (0.0f, -13.0f * s);
        }
        placed.push_back (box);
        g.setFont (font);
        g.drawText (marker.label, box, juce::Justification::centred, false);
    }
}

// Items are laid out right to left from 10 px inside the plot's right edge, walking the traces
// from last to first so that the row reads in model order. There is no legend with fewer than two
// traces, named or not.
void drawLegend (juce::Graphics& g, const TrChart::Model& model, const Plot& plot, float s)
{
    if (model.traces.size() < 2)
        return;

    const auto font = UxFonts::getGoogleSansFlexFont (10.0f * s, 600);
    std::vector<const TrChart::Trace*> named;
    for (auto it = model.traces.rbegin(); it != model.traces.rend(); ++it)
        if (it->name.isNotEmpty())
            named.push_back (&*it);

    const auto itemWidth = [&] (const TrChart::Trace& t) { return font.getStringWidthFloat (t.name) + 18.0f * s; };
    float needed = 0.0f;
    for (const auto* t : named)
        needed += itemWidth (*t) + 10.0f * s;

    // Items never run into the y numbers; those that do not fit are counted instead.
    const auto leftLimit = plot.x;
    auto cursor = plot.right() - 10.0f * s;
    const auto allFit = cursor - needed + 10.0f * s >= leftLimit;
    g.setFont (font);
    for (size_t i = 0; i < named.size(); ++i)
    {
        const auto& trace = *named[i];
        const auto iw = itemWidth (trace);
        const auto remaining = static_cast<int> (named.size() - i);
        // When not everything fits, each item must leave room for the "+N more" note that would
        // stand for the items after it. Example: five named items with room for two; the third
        // does not fit beside "+2 more", so "+3 more" is drawn instead and drawing stops. The note
        // is dropped too if it would cross the plot's left edge.
        const auto moreWidth = allFit ? 0.0f : font.getStringWidthFloat ("+" + juce::String (remaining - 1) + " more") + 10.0f * s;
        if (! allFit && cursor - iw - moreWidth < leftLimit)
        {
            const auto text = "+" + juce::String (remaining) + " more";
            const auto tw = font.getStringWidthFloat (text);
            if (cursor - tw >= leftLimit)
            {
                g.setColour (Colours::textDim);
                g.drawText (text, juce::Rectangle<float> (cursor - tw, plot.y + 3.0f * s, tw, 14.0f * s),
                            juce::Justification::centredLeft, false);
            }
            return;
        }

        cursor -= iw;
        g.setColour (trace.colour);
        g.fillEllipse (cursor, plot.y + 7.0f * s + 0.5f, 6.0f * s, 6.0f * s);
        g.setColour (Colours::textSecondary);
        g.drawText (trace.name, juce::Rectangle<float> (cursor + 10.0f * s, plot.y + 3.0f * s, iw - 10.0f * s, 14.0f * s),
                    juce::Justification::centredLeft, false);
        cursor -= 10.0f * s;
    }
}

// A fully rounded pill in the mute colour, 8 px in from the plot's left and 30 px down from its
// top, below the y title. Without badge text nothing is drawn.
void drawBadge (juce::Graphics& g, const juce::String& badge, const Plot& plot, float s)
{
    if (badge.isEmpty())
        return;

    const auto font = UxFonts::getGoogleSansFlexFont (10.0f * s, 800);
    const juce::Rectangle<float> pill (plot.x + 8.0f * s, plot.y + 30.0f * s,
                                       trackedWidth (font, badge, 1.2f * s) + 20.0f * s, 20.0f * s);
    g.setColour (withAlphaByte (Colours::mute, 0x29));
    g.fillRoundedRectangle (pill, 10.0f * s);
    g.setColour (Colours::mute);
    g.drawRoundedRectangle (pill.reduced (0.5f * s), 10.0f * s, 1.0f * s);
    g.setFont (font);
    drawTracked (g, badge, pill, juce::Justification::centred, 1.2f * s);
}
}

void TrChartView::renderChart (juce::Graphics& g, const TrChart::Model& model, juce::Rectangle<float> bounds, float s, int layers)
{
    const auto plot = TrChartGeometry::plotFor (bounds, s);
    if (! plot.drawable())
        return;

    // A stale zoom or an empty result can leave a range nothing maps into: show the frame only.
    if (! TrChartGeometry::hasUsableRange (model.xAxis) || ! TrChartGeometry::hasUsableRange (linearCopy (model.yAxis)))
    {
        if ((layers & gridLayer) == 0)
            return;
        g.setColour (Colours::line);
        g.drawRect (juce::Rectangle<float> (plot.x, plot.y, plot.width, plot.height), std::max (1.0f, s));
        return;
    }

    if ((layers & gridLayer) != 0)
    {
        drawXGrid (g, model.xAxis, plot, s);
        // bx is the bounds' left edge, where the y numbers go, outside the plot.
        drawYGrid (g, linearCopy (model.yAxis), plot, bounds.getX(), s);
        drawAxisTitles (g, model, plot, s);
    }

    // The clip keeps 2 px either side of the revealed part for round line caps; before the reveal
    // has begun nothing of the data shows at all.
    const auto reveal = juce::jlimit (0.0f, 1.0f, model.reveal);
    const auto revealX = plot.x + reveal * plot.width;
    if (reveal > 0.0f && (layers & dataLayer) != 0)
    {
        juce::Graphics::ScopedSaveState state (g);
        // Example: plot at x 44 and 400 wide with reveal 0.5 gives revealX 244, and the clip spans
        // x 42 to 246; it also reaches 4 px below the plot bottom.
        g.reduceClipRegion (juce::Rectangle<int> (static_cast<int> (plot.x - 2.0f), static_cast<int> (plot.y - 2.0f),
                                                  static_cast<int> (revealX - plot.x + 4.0f), static_cast<int> (plot.height + 6.0f)));
        drawBands (g, model, plot);
        drawTraces (g, model, plot, s);
        drawMarkers (g, model, plot, revealX, s);
    }

    // Legend and badge are outside the reveal clip and show whenever their layer is asked for.
    if ((layers & labelLayer) != 0)
    {
        drawLegend (g, model, plot, s);
        drawBadge (g, model.badge, plot, s);
    }
}
