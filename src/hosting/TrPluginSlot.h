#pragma once

#include "TrBundleStamp.h"
#include "TrEditorWindow.h"
#include "TrHostProtocol.h"
#include "results/TrBlockSize.h"
#include "results/TrChannelMode.h"

#include <juce_audio_processors/juce_audio_processors.h>

/** One hosted plugin (slot A = index 0, slot B = index 1) with its description, editor window
    and the lock every thread takes before touching the instance.

    A non-null instance is configured with its main channels (mono or stereo each way, or the
    first two of wider buses on both sides) at sampleRate / blockSize, prepared and in
    non-realtime mode.

    A slot that hosts apart runs its plugin in a host process of its own (TrRemotePlugin): the
    instance is then the host's proxy, and a crash or hang of the plugin ends only the host. The
    slot keeps the ended proxy, silent, until it is reloaded or unloaded. */
class TrPluginSlot final
{
public:
    TrPluginSlot (juce::AudioPluginFormatManager& formatManager, int index, bool hostApart = false);
    ~TrPluginSlot();

    /** Loads the first plugin found in a .vst3 bundle, or the plugin of a .lv2 bundle (the
        stereo one when it holds several); false with error on failure. Anything but a bundle is
        refused, so that a folder is never searched for plugins. */
    bool loadFromFile (const juce::File& file, juce::String& error);

    /** Loads a plugin from a scanned description; false with error on failure. */
    bool loadFromDescription (const juce::PluginDescription& d, juce::String& error);

    /** Loads what a user typed: a bundle path (absolute or relative to the working folder) or
        a plugin identifier such as an LV2 URI. */
    bool loadFromArgument (const juce::String& pathOrIdentifier, juce::String& error);

    void unload();

    /** Re-prepares the instance at a new rate and block size; does not notify. */
    void prepare (double newSampleRate, int newBlockSize);

    /** Opens the plugin's editor in its own window, or brings an open one to front; false when the
        slot is empty or the plugin has no editor. */
    bool showEditor();
    void closeEditor();
    bool isEditorOpen() const noexcept;

    bool isLoaded() const noexcept { return instance != nullptr; }

    /** When the plugin's host process ended unexpectedly: "<plugin> crashed while processing
        audio (SIGSEGV)", "<plugin> stopped answering while restoring its state"; else empty. */
    juce::String crashText() const;
    bool hasCrashed() const noexcept;

    /** The same without the plugin's name: "crashed while processing audio (SIGSEGV)". */
    juce::String crashReason() const;

    /** When the plugin was installed, in ms of juce::Time::getMillisecondCounterHiRes(). */
    double loadedAtMs = 0.0;

    /** Loads the plugin again as it was first loaded, then gives it the state last kept by
        keepState() (a plugin hosted apart keeps the one it loaded with). */
    bool reload (juce::String& error);

    /** Keeps the plugin's current state for reload(); does nothing once its host has ended. */
    void keepState();

    /** Whether the plugin changed its parameters by itself (its editor, a program) since the last
        call; only a plugin hosted apart tells. */
    bool takeChangesByPlugin();

    /** Looks at the loaded bundle's files on disk: true once they differ from what was loaded and
        have stayed the same for one look since (a build that is still writing them is waited
        for). Cheap enough for a look every second. */
    bool checkRebuilt();

    /** What the last checkRebuilt() found. */
    bool isRebuilt() const noexcept { return rebuilt; }

    /** Whether the last load of a plugin hosted apart ended (or hung) its host. */
    bool loadCrashed = false;

    /** How the host of the last plugin unloaded ended, when it did not end as asked. Read and
        cleared by whoever reports it. */
    juce::String unloadProblem;

    std::function<void()> onChange;
    const int index;
    juce::AudioPluginFormatManager& formatManager;
    juce::PluginDescription description;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    std::unique_ptr<TrEditorWindow> editorWindow;
    juce::File pluginFile;
    /** Where a load names its plugin while the plugin's code first runs (empty: nowhere). */
    juce::File loadPedal;
    juce::CriticalSection lock;
    const bool hostApart;
    /** Counts the instance's changes (installed, unloaded, prepared again); written and read under
        the lock, so a thread that streams through the slot notices one between two blocks. */
    juce::uint64 generation = 0;
    bool visible = true;
    double sampleRate = 48000.0;
    int blockSize = TrBlock::size;

private:
    std::unique_ptr<juce::AudioPluginInstance> createInstance (const juce::PluginDescription& d, const juce::File& file,
                                                               juce::String& error);
    bool install (std::unique_ptr<juce::AudioPluginInstance> newInstance,
                  const juce::PluginDescription& d, const juce::File& file, juce::String& error);
    bool loadFirstFound (const juce::StringArray& pathsOrIdentifiers, const juce::File& file,
                         const juce::String& shownPath, juce::String& error);
    bool scanAndInstall (const juce::StringArray& pathsOrIdentifiers, const juce::File& file,
                         const juce::String& shownPath, juce::String& error);
    bool canBeHosted (const juce::PluginDescription& d, const juce::File& lv2Bundle, juce::String& error);
    bool loadApart (TrHostProtocol::LoadBy by, const juce::String& what, const juce::String& shownName, juce::String& error);
    void releaseInstance();
    void noteLoaded();
    void notify();

    TrHostProtocol::LoadBy loadedBy = TrHostProtocol::LoadBy::file;
    juce::String loadedFrom;
    juce::MemoryBlock keptState;
    TrBundleStamp loadedStamp, lastStamp;
    bool rebuilt = false;
    // Reset first when the slot goes: a host's end reported later finds no slot to notify.
    std::shared_ptr<TrPluginSlot*> self = std::make_shared<TrPluginSlot*> (this);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TrPluginSlot)
};

/** Why a plugin with these main channel counts cannot be measured, or empty: it needs audio in
    and out, and a mono side faces one or two channels on the other. */
juce::String layoutRefusal (const juce::String& pluginName, int inputs, int outputs);

/** Checks the instance's main buses by layoutRefusal. */
bool verifyLayout (juce::AudioPluginInstance& instance, const juce::String& pluginName, juce::String& error);

/** Checks that the host can give every audio port the description declares a channel (for LV2;
    other formats always can). Enables all of an LV2 instance's buses. */
bool verifyPortsConnect (juce::AudioPluginInstance& instance, const juce::PluginDescription& d, juce::String& error);

/** The layout a loaded slot is measured with ("stereo", "mono", "mono to stereo", "stereo to
    mono"); empty when the slot is empty. */
juce::String slotLayoutName (const TrPluginSlot& slot);

/** Whether the instance is hosted through JUCE's LV2 format. */
bool isLv2 (const juce::AudioPluginInstance& instance);

/** Gives a released instance the play configuration of a measurement: its main channels (see
    mainChannelsOf) at the rate and block size, prepared, non-realtime; an LV2 plugin keeps every
    bus enabled. */
void preparePlugin (juce::AudioPluginInstance& instance, double sampleRate, int blockSize);

/** Releases and prepares the instance again on the message thread, where VST3 wants its
    processing set up and LV2 re-creates its instance; waits for it. The caller holds the slot's
    lock, which keeps other processing out meanwhile. False when the message thread could not
    serve it (it is waiting for this thread to end). */
bool reprepareOnMessageThread (juce::AudioPluginInstance& instance, double sampleRate, int blockSize);

/** Resets the instance on the message thread (a VST3 reset re-activates the plugin, which the
    format allows only there; an LV2 plugin is prepared again, as a new instance) and waits for
    it; false as above. */
bool resetOnMessageThread (juce::AudioPluginInstance& instance);
