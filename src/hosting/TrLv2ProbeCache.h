#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/** The LV2 probe's verdicts, kept per build of a plugin in ~/.cache/TESTRIG/lv2-probe/, so that
    the probe (a child process making and freeing instances) runs once per build, not at every
    load. An entry whose key differs from the one asked for is never used. */
namespace TrLv2ProbeCache
{
    /** What identifies one build of a plugin for this build of TESTRIG: the plugin's URI and its
        binary's path, size and modification time (to the nanosecond). Empty when the binary
        cannot be looked at: nothing is then kept. */
    juce::String keyOf (const juce::String& uri, const juce::File& binary);

    /** The verdict kept for key (empty text: hostable), if any. */
    std::optional<juce::String> find (const juce::String& key);

    /** Keeps the verdict for key. A failure to write only costs the next run a probe. */
    void keep (const juce::String& key, const juce::String& verdict);

    /** Where the entries are. */
    juce::File folder();
}
