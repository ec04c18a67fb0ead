/*
 * Declares a final look-and-feel built on MenuLookAndFeel, so popup menus keep that class's
 * drawing while this class covers the remaining controls. Its two static helpers decide, from a
 * font's name and style, whether an embedded face replaces the font and in which weight.
 * getTypefaceForFont and getLabelFont both rely on them.
 */
#pragma once

#include "UxPanelTheme.h"

/** The application's look: every standard control in the palette and on the embedded faces. */
class UxLookAndFeel final : public UxPanelTheme::MenuLookAndFeel
{
public:
    UxLookAndFeel();

    /** Whether a font asks for the window's own face: no name, "Figtree", "Google Sans Flex" or
        the framework's sans-serif placeholder. */
    static bool drawsWithOwnFace (const juce::Font& font);

    /** 700 when the style holds the whole word "Bold" (any case), else 400. */
    static int weightForStyle (const juce::String& style);

    /* Returns an embedded face only for fonts drawsWithOwnFace accepts; otherwise it defers to the
       LookAndFeel_V4 choice. */
    juce::Typeface::Ptr getTypefaceForFont (const juce::Font& font) override;

    void drawScrollbar (juce::Graphics&, juce::ScrollBar&, int x, int y, int width, int height, bool vertical,
                        int thumbStart, int thumbSize, bool isMouseOver, bool isMouseDown) override;

    /* Draws a raised face whether or not the button is toggled; the toggle state only lights it. */
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& background, bool highlighted,
                               bool down) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool highlighted, bool down) override;
    void drawTickBox (juce::Graphics&, juce::Component&, float x, float y, float w, float h, bool ticked,
                      bool isEnabled, bool highlighted, bool down) override;

    void drawTreeviewPlusMinusBox (juce::Graphics&, const juce::Rectangle<float>& area, juce::Colour background,
                                   bool isOpen, bool isMouseOver) override;

    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;

    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    /* Leaves room at the right of the box for the arrow drawComboBox paints. */
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;

    void drawLabel (juce::Graphics&, juce::Label&) override;
    juce::Font getLabelFont (juce::Label&) override;

    /* Must use the same font and tracking as drawTabButton, or captions can be clipped; change
       both together. */
    int getTabButtonBestWidth (juce::TabBarButton&, int tabDepth) override;
    void drawTabButton (juce::TabBarButton&, juce::Graphics&, bool isMouseOver, bool isMouseDown) override;
    void drawTabAreaBehindFrontButton (juce::TabbedButtonBar&, juce::Graphics&, int w, int h) override;
};
