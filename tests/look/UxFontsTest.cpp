/*
 * Tests the embedded font faces: which face a numeric weight maps to, that the faces load with
 * distinct widths, which fonts UxLookAndFeel redraws with its own face, and the sizes of popup
 * menu items.
 */
#include "look/UxFonts.h"
#include "look/UxLookAndFeel.h"

#include <gtest/gtest.h>

TEST (Fonts, EachWeightPicksTheNearestFace)
{
    using F = UxFonts::Face;
    // A weight exactly midway between two faces takes the lighter one: 350 gives light but 351
    // regular, and 750 gives bold but 751 extraBold. Weights past either end clamp to light or
    // extraBold.
    const struct
    {
        int weight;
        F face;
    } cases[] { { 100, F::light }, { 300, F::light }, { 350, F::light }, { 351, F::regular }, { 400, F::regular },
                { 450, F::regular }, { 500, F::medium }, { 550, F::medium }, { 600, F::semiBold }, { 650, F::semiBold },
                { 700, F::bold }, { 750, F::bold }, { 751, F::extraBold }, { 900, F::extraBold } };

    for (const auto& c : cases)
        EXPECT_EQ (UxFonts::faceForWeight (c.weight), c.face) << c.weight;
}

TEST (Fonts, TheEmbeddedFacesLoadAndSaySo)
{
    EXPECT_EQ (UxFonts::initialize(), "UxFonts: Google Sans Flex fonts loaded successfully");

    // Six distinct Flex faces, heavier ones wider, and a monospaced code face.
    const auto text = juce::String ("Harmonic distortion");
    float previous = 0.0f;
    // Each weight must resolve to the typeface of its face and keep the requested 20-point height.
    // It must also measure strictly wider than the previous weight, which shows six different
    // faces were loaded.
    for (const auto weight : { 300, 400, 500, 600, 700, 800 })
    {
        const auto font = UxFonts::getGoogleSansFlexFont (20.0f, weight);
        EXPECT_EQ (font.getTypefacePtr(), UxFonts::getGoogleSansFlexTypeface (UxFonts::faceForWeight (weight))) << weight;
        EXPECT_EQ (font.getHeight(), 20.0f);
        const auto width = font.getStringWidthFloat (text);
        EXPECT_GT (width, previous) << weight;
        previous = width;
    }
    EXPECT_EQ (UxFonts::getGoogleSansFlexTypeface()->getName(), "Google Sans Flex");

    const auto mono = UxFonts::monoFont (12.0f);
    EXPECT_EQ (mono.getTypefacePtr(), UxFonts::getGoogleSansCodeTypeface());
    // Equal widths for four narrow and four wide glyphs show the code face is monospaced.
    EXPECT_FLOAT_EQ (mono.getStringWidthFloat ("1111"), mono.getStringWidthFloat ("WWWW"));
}

TEST (LookAndFeel, PlainAndPlaceholderFontsDrawWithTheFlexFaceBoldOrRegular)
{
    UxLookAndFeel look;
    const auto flex = [] (int weight) { return UxFonts::getGoogleSansFlexTypeface (UxFonts::faceForWeight (weight)); };

    // Unnamed fonts, the "Figtree" family, the default sans-serif placeholder and the Flex family
    // all draw with the Flex face. A bold style gives the 700 face and any other style the 400
    // face, so "SemiBold" is not taken as bold while "bold Italic" is.
    const struct
    {
        const char* label;
        juce::Font font;
        juce::Typeface::Ptr expected;
    } cases[] {
        { "no name", juce::Font (13.0f), flex (400) },
        { "no name, bold", juce::Font (13.0f, juce::Font::bold), flex (700) },
        { "Figtree", juce::Font ("Figtree", 13.0f, juce::Font::plain), flex (400) },
        { "Google Sans Flex bold", juce::Font ("Google Sans Flex", 13.0f, juce::Font::bold), flex (700) },
        { "placeholder", juce::Font (juce::Font::getDefaultSansSerifFontName(), 13.0f, juce::Font::plain), flex (400) },
        { "SemiBold is not the word Bold", juce::Font ("Google Sans Flex", "SemiBold", 13.0f), flex (400) },
        { "bold italic", juce::Font ("Figtree", "bold Italic", 13.0f), flex (700) },
    };

    for (const auto& c : cases)
        EXPECT_EQ (look.getTypefaceForFont (c.font), c.expected) << c.label;

    // Any other named family is left to the framework, so drawsWithOwnFace is false and the
    // typeface is not the Flex regular one.
    const juce::Font other ("DejaVu Sans", 13.0f, juce::Font::plain);
    EXPECT_FALSE (UxLookAndFeel::drawsWithOwnFace (other));
    EXPECT_NE (look.getTypefaceForFont (other), flex (400)) << "any other font keeps the framework's choice";
}

TEST (LookAndFeel, MenuItemsHaveTheirIdealSizes)
{
    UxPanelTheme::MenuLookAndFeel menu;
    int w = 0, h = 0;
    // A separator item is asked with empty text and a standard height of 20, and only its width is
    // checked.
    menu.getIdealPopupMenuItemSize ({}, true, 20, w, h);
    EXPECT_EQ (w, 50) << "separator";

    const juce::String text ("Load plugin...");
    menu.getIdealPopupMenuItemSize (text, false, 20, w, h);
    EXPECT_EQ (h, 26);
    // A text item is 26 high and as wide as its text in the 13-point weight 500 face, rounded,
    // plus 64.
    EXPECT_EQ (w, juce::roundToInt (UxFonts::getGoogleSansFlexFont (13.0f, 500).getStringWidthFloat (text)) + 64);
    EXPECT_EQ (menu.getPopupMenuBorderSize(), 6);
}
