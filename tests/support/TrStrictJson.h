#pragma once

#include <juce_core/juce_core.h>

namespace TrTest
{
/** Reads JSON text exactly as the standard has it, refusing what juce::JSON lets through (escapes
    JSON does not have, raw control characters in strings, trailing text): a reader independent of
    the writer under test. The value, or void with the reason in error. */
juce::var strictJson (const juce::String& text, juce::String& error);
}
