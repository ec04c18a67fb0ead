/*
 * Checks the layout arithmetic of the message panel. It covers the card's width for a given panel
 * width, the rectangles of the title, text and button for a given laid-out text height, and the
 * clamping of the text box's height.
 */
#include "look/UxFonts.h"
#include "ui/TrMessage.h"

#include <gtest/gtest.h>

TEST (MessagePanel, TheCardIsAtLeast320AndAtMost460WideWith40PxMargins)
{
    const struct
    {
        float panelWidth, cardWidth;
    } cases[] { { 300, 320 }, { 399, 320 }, { 400, 320 }, { 500, 420 }, { 540, 460 }, { 1440, 460 } };

    // Read off the cases, the width is the panel's width less 80, held between 320 and 460: 500
    // gives 420, 400 and below give 320, and 540 and up give 460.
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (TrMessage::cardWidthFor (c.panelWidth), c.cardWidth) << c.panelWidth;
}

TEST (MessagePanel, TitleTextAndButtonHaveTheirPlacesInTheCentredCard)
{
    // 1440 x 900, text laid out 40 px high: card 460 x (42 + 148), centred.
    const auto l = TrMessage::layoutFor (1440, 900, 40);
    // The card is centred: (1440 - 460) / 2 = 490 and (900 - 190) / 2 = 355.
    EXPECT_EQ (l.card, juce::Rectangle<float> (490, 355, 460, 190));
    // The title and text start 30 px inside the card and are 460 - 60 = 400 wide; the button's
    // right edge at 920 lines up with the text's.
    EXPECT_EQ (l.title, juce::Rectangle<float> (520, 383, 400, 18));
    EXPECT_EQ (l.text, juce::Rectangle<float> (520, 417, 400, 42));
    EXPECT_EQ (l.button, juce::Rectangle<float> (808, 483, 112, 36));

    // 300 x 500: a 320 card wider than the panel, still centred.
    const auto narrow = TrMessage::layoutFor (300, 500, 16);
    // A 16 px text still gets an 18 px box, so the card is 18 + 148 = 166 high, and its x is (300
    // - 320) / 2 = -10.
    EXPECT_EQ (narrow.card, juce::Rectangle<float> (-10, 500.0f / 2 - 166.0f / 2, 320, 166));
}

TEST (MessagePanel, TheTextBoxIsBetween18And220PxHigh)
{
    UxFonts::initialize();
    // 460 - 60 = 400, the same text column width that the rectangles above show.
    const auto width = TrMessage::cardWidthFor (1440) - 60;
    const auto fortyLines = juce::String::repeatedString ("line\n", 40);

    const struct
    {
        const char* label;
        juce::String text;
        float height;
    } cases[] { { "one word", "Failed", 18 }, { "forty lines", fortyLines, 220 } };

    for (const auto& c : cases)
    {
        const auto laidOut = TrMessage::textHeightFor (c.text, width);
        // The raw laid-out height goes through layoutFor, which is where the 18 and 220 px limits
        // are applied.
        EXPECT_FLOAT_EQ (TrMessage::layoutFor (1440, 900, laidOut).text.getHeight(), c.height) << c.label << " laid out " << laidOut;
    }

    // Two lines need more than one.
    const auto one = TrMessage::textHeightFor ("word", width);
    const auto two = TrMessage::textHeightFor ("word\nword", width);
    EXPECT_GT (two, one * 1.8f);
}
