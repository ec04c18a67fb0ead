/*
 * Defines the shared drawing helpers and the popup-menu look on top of the palette in
 * UxPanelTheme::Colours. trackedWidth and drawTracked measure and place text one character at a
 * time, so a measured width always matches the drawn run. materialButton and recessedWell paint
 * raised and sunken boxes in layers, in a fixed order. MenuLookAndFeel reads its highlight colour
 * from the ids its constructor sets, and sizes its items to leave room for what drawPopupMenuItem
 * draws.
 */
#include "UxPanelTheme.h"

#include "UxFonts.h"

#include <cmath>

namespace UxPanelTheme
{
juce::Colour brightened (juce::Colour c, float amount)
{
    const auto lift = [amount] (juce::uint8 v) {
        // Each channel closes part of its gap to 255. With amount 1 and a channel of 55 the gap
        // 200 halves, giving 155; amount 0 leaves the colour unchanged.
        return static_cast<juce::uint8> (std::lround (255.0 - (255.0 - v) / (1.0 + static_cast<double> (amount))));
    };
    return juce::Colour (lift (c.getRed()), lift (c.getGreen()), lift (c.getBlue()), c.getAlpha());
}

float trackedWidth (const juce::Font& font, const juce::String& text, float trackingPx)
{
    // Empty text returns 0 rather than minus one tracking step.
    if (text.isEmpty())
        return 0.0f;

    float total = 0.0f;
    // Measures each character on its own, so pair kerning is ignored exactly as drawTracked
    // ignores it. "AB" with widths 7 and 8 and tracking 1.2 gives 7 + 8 + 1.2 = 16.2.
    for (auto c : text)
        total += font.getStringWidthFloat (juce::String::charToString (c)) + trackingPx;
    return total - trackingPx;
}

void drawTracked (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                  juce::Justification justification, float trackingPx)
{
    const auto font = g.getCurrentFont();
    const auto total = trackedWidth (font, text, trackingPx);

    auto x = area.getX();
    // The centred test comes first, so it wins if both flags are set. For example, area x 0, width
    // 100 and a run of 40 start at x = 30.
    if (justification.testFlags (juce::Justification::horizontallyCentred))
        x = area.getCentreX() - total * 0.5f;
    else if (justification.testFlags (juce::Justification::right))
        x = area.getRight() - total;

    // Each glyph is left-aligned at its own x, so the caller's horizontal justification places
    // only the whole run while its vertical flags still apply per glyph.
    const juce::Justification eachGlyph (justification.getOnlyVerticalFlags() | juce::Justification::left);
    for (auto c : text)
    {
        const auto glyph = juce::String::charToString (c);
        const auto width = font.getStringWidthFloat (glyph);
        // Each glyph's box is 2 px wider than its measured width; the pen still advances by width
        // plus tracking.
        g.drawText (glyph, juce::Rectangle<float> (x, area.getY(), width + 2.0f, area.getHeight()), eachGlyph, false);
        x += width + trackingPx;
    }
}

void materialButton (juce::Graphics& g, juce::Rectangle<float> area, float cornerRadius, bool lit,
                     juce::Colour accent, bool hover)
{
    // The body runs from the top colour down to 0.85 of its brightness; hover first raises the top
    // by 1.12.
    const auto top = hover ? Colours::surfaceTop.withMultipliedBrightness (1.12f) : Colours::surfaceTop;
    g.setGradientFill (juce::ColourGradient (top, area.getX(), area.getY(),
                                             top.withMultipliedBrightness (0.85f), area.getX(), area.getBottom(), false));
    g.fillRoundedRectangle (area, cornerRadius);

    if (lit)
    {
        // The accent wash is stronger at the top and fades toward the bottom, over the body.
        g.setGradientFill (juce::ColourGradient (accent.withAlpha (static_cast<juce::uint8> (0x3d)), area.getX(), area.getY(),
                                                 accent.withAlpha (static_cast<juce::uint8> (0x12)), area.getX(), area.getBottom(), false));
        g.fillRoundedRectangle (area, cornerRadius);
    }

    g.setColour (Colours::borderHi);
    // The highlight line is inset by the corner radius so it stays off the rounded corners.
    g.drawLine (area.getX() + cornerRadius, area.getY() + 0.5f, area.getRight() - cornerRadius, area.getY() + 0.5f, 1.0f);

    // The outline's alpha is 0.85 when lit, 0.6 on hover and 0.3 otherwise.
    const auto outlineAlpha = lit ? 0.85f : (hover ? 0.6f : 0.3f);
    g.setColour (accent.withAlpha (outlineAlpha));
    g.drawRoundedRectangle (area.reduced (0.5f), cornerRadius, 1.0f);
}

void recessedWell (juce::Graphics& g, juce::Rectangle<float> area, float cornerRadius)
{
    // Darker at the top and lighter at the bottom, which reads as sunk rather than raised.
    g.setGradientFill (juce::ColourGradient (Colours::well.darker (0.25f), area.getX(), area.getY(),
                                             Colours::well.brighter (0.08f), area.getX(), area.getBottom(), false));
    g.fillRoundedRectangle (area, cornerRadius);

    g.setColour (juce::Colours::black.withAlpha (static_cast<juce::uint8> (0x66)));
    // The inner shadow sits 0.8 px in. Its radius shrinks by the same amount but never goes below
    // 0, so a zero radius stays square.
    g.drawRoundedRectangle (area.reduced (0.8f), juce::jmax (0.0f, cornerRadius - 0.8f), 1.2f);

    g.setColour (juce::Colours::white.withAlpha (static_cast<juce::uint8> (0x06)));
    g.drawLine (area.getX() + cornerRadius, area.getBottom() - 0.5f, area.getRight() - cornerRadius, area.getBottom() - 0.5f, 1.0f);

    g.setColour (Colours::line);
    // The palette outline comes last so it sits over the shadow and highlight.
    g.drawRoundedRectangle (area.reduced (0.5f), cornerRadius, 1.0f);
}

void ambientBackdrop (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour tint, float strength)
{
    g.setColour (Colours::bgDeep);
    g.fillRect (area);

    // Each stop's alpha scales by strength and is clamped to [0, 1]. At strength 0 every stop is
    // transparent and only the deep fill remains.
    const auto alpha = [strength] (int a) { return juce::jlimit (0.0f, 1.0f, static_cast<float> (a) / 255.0f * strength); };
    // A radial gradient (the final true) centred 15% of the height above the area. It reaches 10%
    // below the bottom, so the glow fades downward.
    juce::ColourGradient glow (tint.withAlpha (alpha (0x1a)), area.getCentreX(), area.getY() - area.getHeight() * 0.15f,
                               tint.withAlpha (0.0f), area.getCentreX(), area.getBottom() + area.getHeight() * 0.1f, true);
    glow.addColour (0.35, tint.withAlpha (alpha (0x0a)));
    glow.addColour (0.7, tint.withAlpha (alpha (0x02)));
    g.setGradientFill (glow);
    g.fillRect (area);
}

//==============================================================================
MenuLookAndFeel::MenuLookAndFeel()
{
    // The same 0xf7 alpha drawPopupMenuBackground uses for its base colour.
    setColour (juce::PopupMenu::backgroundColourId, Colours::bgPanel.withAlpha (static_cast<juce::uint8> (0xf7)));
    setColour (juce::PopupMenu::textColourId, Colours::textPrimary);
    setColour (juce::PopupMenu::headerTextColourId, Colours::textDim);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, Colours::gold.withAlpha (static_cast<juce::uint8> (0x2e)));
    setColour (juce::PopupMenu::highlightedTextColourId, Colours::textPrimary);
}

void MenuLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    const auto area = juce::Rectangle<float> (0.0f, 0.0f, static_cast<float> (width), static_cast<float> (height));
    const auto base = Colours::bgPanel.withAlpha (static_cast<juce::uint8> (0xf7));
    // Slightly brighter at the top, then a faint 1 px white frame around the edge.
    g.setGradientFill (juce::ColourGradient (base.brighter (0.06f), 0.0f, 0.0f, base, 0.0f, area.getBottom(), false));
    g.fillRect (area);
    g.setColour (juce::Colours::white.withAlpha (static_cast<juce::uint8> (0x24)));
    g.drawRect (area, 1.0f);
}

void MenuLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                                         bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                                         const juce::String& shortcutKeyText, const juce::Drawable*, const juce::Colour* textColour)
{
    if (isSeparator)
    {
        g.setColour (Colours::line);
        // A separator is a 1 px line through the row's centre, inset 10 px at each end; nothing
        // else is drawn for it.
        g.fillRect (area.reduced (10, 0).withHeight (1).withCentre (area.getCentre()));
        return;
    }

    auto r = area.toFloat().reduced (4.0f, 1.0f);
    // Only active items show the highlight, in the colour set for that id in the constructor.
    if (isHighlighted && isActive)
    {
        g.setColour (findColour (juce::PopupMenu::highlightedBackgroundColourId));
        g.fillRoundedRectangle (r, 5.0f);
    }

    if (isTicked)
    {
        g.setColour (Colours::gold);
        // A ticked item gets a 6 px gold dot 12 px into the row instead of a check mark.
        g.fillEllipse (juce::Rectangle<float> (6.0f, 6.0f).withCentre ({ r.getX() + 12.0f, r.getCentreY() }));
    }

    auto colour = textColour != nullptr ? *textColour : Colours::textPrimary;
    // An inactive item is dim even when the menu supplied its own text colour.
    if (! isActive)
        colour = Colours::textDim;
    g.setColour (colour);
    g.setFont (getPopupMenuFont());

    // Text starts 26 px in, past the tick column, and stops 22 px from the right when a submenu
    // arrow follows, otherwise 8 px.
    auto textArea = r.withTrimmedLeft (26.0f).withTrimmedRight (hasSubMenu ? 22.0f : 8.0f);
    g.drawFittedText (text, textArea.toNearestInt(), juce::Justification::centredLeft, 1);

    if (shortcutKeyText.isNotEmpty())
    {
        g.setColour (Colours::textDim);
        // The shortcut is right-aligned inside the same text area as the item text.
        g.drawText (shortcutKeyText, textArea, juce::Justification::centredRight, true);
    }

    if (hasSubMenu)
    {
        const auto x = r.getRight() - 12.0f;
        juce::Path arrow;
        arrow.addTriangle (x - 3.0f, r.getCentreY() - 4.0f, x - 3.0f, r.getCentreY() + 4.0f, x + 2.0f, r.getCentreY());
        g.setColour (Colours::textSecondary);
        g.fillPath (arrow);
    }
}

void MenuLookAndFeel::drawPopupMenuSectionHeader (juce::Graphics& g, const juce::Rectangle<int>& area,
                                                  const juce::String& sectionName)
{
    g.setFont (UxFonts::getGoogleSansFlexFont (9.5f, 700));
    g.setColour (Colours::textDim);
    drawTracked (g, sectionName.toUpperCase(), area.toFloat().withTrimmedLeft (14.0f).withTrimmedTop (4.0f),
                 juce::Justification::centredLeft, 1.2f);
}

juce::Font MenuLookAndFeel::getPopupMenuFont()
{
    return UxFonts::getGoogleSansFlexFont (13.0f, 500);
}

void MenuLookAndFeel::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int, int& idealWidth,
                                                 int& idealHeight)
{
    if (isSeparator)
    {
        // Separators get a fixed 50 x 9.
        idealWidth = 50;
        idealHeight = 9;
        return;
    }

    idealHeight = 26;
    // The 64 px covers the 4 px insets, the 26 px tick column and up to 22 px for a submenu arrow.
    idealWidth = juce::roundToInt (getPopupMenuFont().getStringWidthFloat (text)) + 64;
}

int MenuLookAndFeel::getPopupMenuBorderSize()
{
    return 6;
}
}
