#pragma once

#include <juce_core/juce_core.h>

/** JSON text that every JSON reader accepts. JUCE's writer turns a bell character (0x07) into
    "\a", an escape JSON does not have, so one such character in a plugin's, a parameter's or a
    trace's name made the whole document unreadable; here it is written as "\u0007". */
namespace TrJsonText
{
    /** The value as juce::JSON::toString writes it, with every escape a valid JSON one. */
    juce::String of (const juce::var& value, int maximumDecimalPlaces = 15);
}
