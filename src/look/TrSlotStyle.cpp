/*
 * Maps slot indices and grade numbers to the colours and letters used wherever slots and grades
 * are drawn.
 */
#include "TrSlotStyle.h"

#include "UxPanelTheme.h"

namespace
{
const juce::Colour green { 0xff5cbf86 };
}

juce::Colour TrSlotStyle::slotColour (int slot)
{
    using namespace UxPanelTheme;
    // The double modulo keeps negative indices in range: -1 gives 3, which is green.
    switch (((slot % 4) + 4) % 4)
    {
        case 0:  return Colours::gold;
        case 1:  return Colours::steel;
        case 2:  return Colours::magenta;
        default: return green;
    }
}

juce::String TrSlotStyle::slotLetter (int slot)
{
    if (slot < 0)
        return "A/B";
    // The letter wraps after Z: slot 26 gives "A" again.
    return juce::String::charToString (static_cast<juce::juce_wchar> ('A' + slot % 26));
}

juce::Colour TrSlotStyle::gradeColour (int grade)
{
    using namespace UxPanelTheme;
    switch (grade)
    {
        case 1:  return green;
        case 2:  return Colours::solo;
        // Warn sits between solo and mute, 55 % of the way toward mute.
        case 3:  return Colours::solo.interpolatedWith (Colours::mute, 0.55f);
        case 4:  return Colours::mute;
        default: return Colours::textSecondary;
    }
}

juce::Colour TrSlotStyle::statusColour (int status)
{
    return status == 0 ? UxPanelTheme::Colours::textPrimary : gradeColour (status);
}
