#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** The plugin scan's way of looking into a VST3 bundle: in a process of its own (TESTRIG
    --plugin-scan <bundle>), since describing a VST3 plugin runs its code, and a plugin that
    crashes or hangs there is only blacklisted. An LV2 plugin is described from its data files
    alone, which no plugin code reads, so LV2 is looked at here. */
class TrScanApart final : public juce::KnownPluginList::CustomScanner
{
public:
    /** The hidden mode flag of the describing process. */
    static constexpr const char* modeFlag = "--plugin-scan";

    /** The describing process's side: the descriptions of the plugins in the VST3 bundle and an
        end line, for it to print. */
    static juce::String describe (const juce::String& bundle);

    bool findPluginTypesFor (juce::AudioPluginFormat& format, juce::OwnedArray<juce::PluginDescription>& result,
                             const juce::String& fileOrIdentifier) override;

    /** How long one bundle may take to describe before it counts as hung. */
    static constexpr int timeoutMs = 30000;
};
