#pragma once

#include <juce_core/juce_core.h>

/** What the settings file must be before the properties reader may have it: the reader follows
    any link, blocks on a FIFO and recurses once per nesting level. */
namespace TrSettingsFile
{
/** Why the file cannot be read as a settings file: not a regular file, too large, nested too
    deep, not complete XML, not a properties file. Empty when it is missing or fine. */
juce::String whyUnreadable (const juce::File& file);

/** Copies the file older versions kept, "TestRig/TestRig.settings" two folders above ours, into
    place when there is none yet. What the user should be told when it was there but not taken
    over, or empty. */
juce::String copyLegacyFile (const juce::File& file);
}
