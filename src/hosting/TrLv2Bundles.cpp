#include "TrLv2Bundles.h"

#include "TrLv2World.h"
#include "TrPrivateTemp.h"
#include "base/TrSafeFiles.h"

#include <lilv/lilv.h>

#include <lv2/port-groups/port-groups.h>
#include <lv2/worker/worker.h>

#include <algorithm>
#include <dlfcn.h>
#include <map>
#include <mutex>

namespace TrLv2Bundles
{
namespace
{
std::vector<Plugin> pluginsDeclaredIn (const juce::File& bundle)
{
    std::vector<Plugin> found;

    auto* world = lilv_world_new();
    const auto folder = bundle.getFullPathName() + "/";
    auto* bundleUri = lilv_new_file_uri (world, nullptr, folder.toRawUTF8());
    auto* audio = lilv_new_uri (world, LILV_URI_AUDIO_PORT);
    auto* input = lilv_new_uri (world, LILV_URI_INPUT_PORT);
    auto* output = lilv_new_uri (world, LILV_URI_OUTPUT_PORT);

    lilv_world_load_bundle (world, bundleUri);

    const auto* all = lilv_world_get_all_plugins (world);
    LILV_FOREACH (plugins, it, all)
    {
        const auto* plugin = lilv_plugins_get (all, it);
        if (lilv_node_equals (lilv_plugin_get_bundle_uri (plugin), bundleUri))
            found.push_back ({ juce::String::fromUTF8 (lilv_node_as_uri (lilv_plugin_get_uri (plugin))),
                               static_cast<int> (lilv_plugin_get_num_ports_of_class (plugin, audio, input, nullptr)),
                               static_cast<int> (lilv_plugin_get_num_ports_of_class (plugin, audio, output, nullptr)) });
    }

    for (auto* node : { bundleUri, audio, input, output })
        lilv_node_free (node);
    lilv_world_free (world);
    return found;
}

juce::AudioPluginFormat* lv2Format (juce::AudioPluginFormatManager& formats)
{
    for (auto* format : formats.getFormats())
        if (format->getName() == juce::LV2PluginFormat::getFormatName())
            return format;

    return nullptr;
}

// The LV2 host can only be told to scan whole folders, and it complains about every neighbour
// that is no bundle. So it scans a folder that holds nothing but a link to the bundle, inside
// the process's private one: nobody else can put a bundle with the same URI beside it.
// The links must outlive the plugin instances (their binaries are opened through them), so the
// folders stay until the process ends.
class LinkFolders
{
public:
    juce::File folderHolding (const juce::File& bundle)
    {
        const juce::ScopedLock sl (lock);
        const auto folder = root.getChildFile (juce::String (next++));
        folder.createDirectory();
        bundle.createSymbolicLink (folder.getChildFile (bundle.getFileName()), true);
        return folder;
    }

    ~LinkFolders() { root.deleteRecursively (false); }

    std::vector<juce::File> linkedBundles()
    {
        const juce::ScopedLock sl (lock);
        std::vector<juce::File> bundles;
        for (const auto& folder : root.findChildFiles (juce::File::findDirectories, false))
            for (const auto& link : folder.findChildFiles (juce::File::findDirectories, false))
                bundles.push_back (link);
        return bundles;
    }

private:
    juce::CriticalSection lock;
    const juce::File root = TrPrivateTemp::folder().getChildFile ("lv2");
    int next = 0;
};

LinkFolders& linkFolders()
{
    static LinkFolders links;
    return links;
}

bool isKnown (juce::AudioPluginFormat& format, const juce::String& uri)
{
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, uri);
    return ! found.isEmpty();
}
}

std::vector<juce::File> bundlesMadeKnown()
{
    return linkFolders().linkedBundles();
}

bool isBundle (const juce::File& file)
{
    return file.isDirectory() && file.getFileExtension().equalsIgnoreCase (".lv2");
}

juce::String unreadableDescriptions (const juce::File& extraBundle)
{
    const auto checkBundle = [] (const juce::File& bundle, const juce::String& files) -> juce::String {
        for (const auto& entry : juce::RangedDirectoryIterator (bundle, false, files, juce::File::findFilesAndDirectories))
            if (const auto problem = TrSafeFiles::whyNotRegularFile (entry.getFile()); problem.isNotEmpty())
                return "the LV2 bundle " + bundle.getFullPathName() + " cannot be read: " + problem + " - move the bundle away";
        return {};
    };

    if (extraBundle != juce::File())
        if (const auto problem = checkBundle (extraBundle, "*.ttl"); problem.isNotEmpty())
            return problem;

    // The folders the framework's LV2 host reads when it is made (asking it would make one), and
    // LV2_PATH's, which our own lookups read: every bundle's manifest is read at once, the rest
    // of a plugin's description when it is looked at. The system's folders are root's, so only
    // their manifests are looked at; every description in the user's. Once per process.
    static const auto found = [&checkBundle] {
        juce::StringArray usersFolders { "~/.lv2" };
        usersFolders.addTokens (juce::SystemStats::getEnvironmentVariable ("LV2_PATH", {}), ":", "");
        const juce::StringArray systemFolders { "/usr/lib/lv2", "/usr/local/lib/lv2", "/usr/lib64/lv2", "/usr/local/lib64/lv2" };
        for (const auto& [folders, files] : { std::pair { usersFolders, "*.ttl" }, std::pair { systemFolders, "manifest.ttl" } })
            for (const auto& folder : folders)
                if (folder.startsWithChar ('/') || folder.startsWithChar ('~'))
                    for (const auto& entry : juce::RangedDirectoryIterator (juce::File (folder), false, "*", juce::File::findDirectories))
                        if (const auto problem = checkBundle (entry.getFile(), files); problem.isNotEmpty())
                            return problem;
        return juce::String();
    }();
    return found;
}

std::vector<Plugin> plugins (juce::AudioPluginFormatManager& formats, const juce::File& bundle)
{
    const auto found = pluginsDeclaredIn (bundle);
    auto* format = lv2Format (formats);

    if (format != nullptr && ! found.empty() && TrPrivateTemp::folder() != juce::File() && ! isKnown (*format, found.front().uri))
    {
        format->searchPathsForPlugins (juce::FileSearchPath (linkFolders().folderHolding (bundle).getFullPathName()),
                                       false, false);
    }

    return found;
}

juce::String choosePlugin (const std::vector<Plugin>& plugins, const juce::File& bundle, juce::String& error)
{
    if (plugins.size() == 1)
        return plugins.front().uri;

    juce::StringArray all, stereo;
    for (const auto& p : plugins)
    {
        all.add (p.uri);
        if (p.audioInputs == 2 && p.audioOutputs == 2)
            stereo.add (p.uri);
    }

    if (stereo.size() == 1)
        return stereo[0];

    if (! all.isEmpty())
        error = bundle.getFullPathName() + " holds " + juce::String (all.size()) + " plugins (" + all.joinIntoString (", ")
              + ") - give the URI of the one to measure";

    return {};
}

juce::String whyNotOpened (const juce::String& uri, const juce::File& bundle)
{
    TrLv2Lookup lookup (uri, bundle);
    const auto* library = lookup.plugin != nullptr ? lilv_plugin_get_library_uri (lookup.plugin) : nullptr;
    auto* path = library != nullptr ? lilv_file_uri_parse (lilv_node_as_uri (library), nullptr) : nullptr;

    juce::String reason;
    if (path == nullptr)
    {
        reason = "its binary is not declared";
    }
    else if (auto* handle = dlopen (path, RTLD_NOW | RTLD_LOCAL))
    {
        dlclose (handle);
        reason = "its binary opens, but the plugin refused to start";
    }
    else
    {
        reason = juce::String::fromUTF8 (dlerror());
    }

    lilv_free (path);
    return reason;
}

namespace
{
/** Whether two port symbols name the channels of one pair: they differ only in a channel's mark
    ("in_l" and "in_r", "input1" and "input2", "in" and "in1", "input" and "inputR"). */
bool namedAsPair (const juce::String& first, const juce::String& second)
{
    auto a = first.toLowerCase(), b = second.toLowerCase();
    while (a.isNotEmpty() && b.isNotEmpty() && a[0] == b[0])
        a = a.substring (1), b = b.substring (1);
    while (a.isNotEmpty() && b.isNotEmpty() && a.getLastCharacter() == b.getLastCharacter())
        a = a.dropLastCharacters (1), b = b.dropLastCharacters (1);

    static const juce::StringArray marks[] { { "l", "r" }, { "left", "right" }, { "1", "2" }, { "0", "1" }, { "", "1" }, { "", "2" }, { "", "r" }, { "", "l" } };
    for (const auto& m : marks)
        if ((a == m[0] && b == m[1]) || (a == m[1] && b == m[0]))
            return true;
    return false;
}
}

std::vector<int> sidechainsInMainInput (const juce::String& uri)
{
    static std::mutex lock;
    static std::map<juce::String, std::vector<int>> known;

    const std::lock_guard<std::mutex> guard (lock);
    if (const auto found = known.find (uri); found != known.end())
        return found->second;

    std::vector<int> channels;
    TrLv2Lookup lookup (uri, {});
    if (const auto* plugin = lookup.plugin)
    {
        const auto* audio = lookup.node (LV2_CORE__AudioPort);
        const auto* input = lookup.node (LV2_CORE__InputPort);
        const auto* optional = lookup.node (LV2_CORE__connectionOptional);
        const auto* sidechain = lookup.node (LV2_CORE_PREFIX "isSideChain");
        const auto* group = lookup.node (LV2_PORT_GROUPS__group);

        int channel = 0;
        bool grouped = false;
        int outputs = 0;
        std::vector<std::pair<int, juce::String>> plain; // channel and symbol of each other input
        for (uint32_t i = 0; i < lilv_plugin_get_num_ports (plugin); ++i)
        {
            const auto* port = lilv_plugin_get_port_by_index (plugin, i);
            if (lilv_port_is_a (plugin, port, audio) && ! lilv_port_is_a (plugin, port, input))
                ++outputs;
            if (! lilv_port_is_a (plugin, port, audio) || ! lilv_port_is_a (plugin, port, input))
                continue;

            if (auto* portGroup = lilv_port_get (plugin, port, group))
            {
                grouped = true;
                lilv_node_free (portGroup);
            }

            if (lilv_port_has_property (plugin, port, optional))
                continue;

            if (lilv_port_has_property (plugin, port, sidechain))
                channels.push_back (channel);
            else
                plain.push_back ({ channel, juce::String::fromUTF8 (lilv_node_as_string (lilv_port_get_symbol (plugin, port))) });
            ++channel;
        }

        // Two inputs into one output that are not named as a stereo pair are an input and a key, a
        // modulator or a control signal at audio rate (a delay time, a coordinate): the input is
        // the one named so, else the first.
        const auto isInput = [] (const auto& p) { return p.second.equalsIgnoreCase ("input") || p.second.equalsIgnoreCase ("in"); };
        if (outputs == 1 && plain.size() == 2 && ! namedAsPair (plain[0].second, plain[1].second))
        {
            channels.push_back (isInput (plain[1]) && ! isInput (plain[0]) ? plain[0].first : plain[1].first);
            std::sort (channels.begin(), channels.end());
        }

        // With port groups the main bus is a group of its own, and sidechains sit in theirs.
        if (grouped)
            channels.clear();
    }

    known[uri] = channels;
    return channels;
}

bool usesWorker (const juce::String& uri)
{
    static std::mutex lock;
    static std::map<juce::String, bool> known;

    const std::lock_guard<std::mutex> guard (lock);
    if (const auto found = known.find (uri); found != known.end())
        return found->second;

    bool uses = false;
    TrLv2Lookup lookup (uri, {});
    if (const auto* plugin = lookup.plugin)
    {
        auto* features = lilv_plugin_get_supported_features (plugin);
        uses = lilv_nodes_contains (features, lookup.node (LV2_WORKER__schedule));
        lilv_nodes_free (features);
    }

    known[uri] = uses;
    return uses;
}

MainOutput mainOutputOf (const juce::String& uri)
{
    static std::mutex lock;
    static std::map<juce::String, MainOutput> known;

    const std::lock_guard<std::mutex> guard (lock);
    if (const auto found = known.find (uri); found != known.end())
        return found->second;

    MainOutput main;
    TrLv2Lookup lookup (uri, {});
    if (const auto* plugin = lookup.plugin)
    {
        const auto* audio = lookup.node (LV2_CORE__AudioPort);
        const auto* output = lookup.node (LV2_CORE__OutputPort);
        const auto* group = lookup.node (LV2_PORT_GROUPS__group);

        // Each output group with its ports' indices; an ungrouped port is a bus of its own.
        std::map<juce::String, std::vector<uint32_t>> groups;
        std::vector<uint32_t> ungrouped;
        juce::String firstGroup;
        for (uint32_t i = 0; i < lilv_plugin_get_num_ports (plugin); ++i)
        {
            const auto* port = lilv_plugin_get_port_by_index (plugin, i);
            if (! lilv_port_is_a (plugin, port, audio) || ! lilv_port_is_a (plugin, port, output))
                continue;

            auto* portGroup = lilv_port_get (plugin, port, group);
            if (portGroup == nullptr)
            {
                ungrouped.push_back (i);
                continue;
            }
            const auto name = juce::String::fromUTF8 (lilv_node_as_string (portGroup));
            lilv_node_free (portGroup);
            if (firstGroup.isEmpty())
                firstGroup = name;
            groups[name].push_back (i);
        }

        auto* declared = lilv_plugin_get_value (plugin, lookup.node (LV2_PORT_GROUPS__mainOutput));
        const auto hasDeclaredMain = declared != nullptr && lilv_nodes_size (declared) > 0;
        lilv_nodes_free (declared);

        if (! hasDeclaredMain && firstGroup.isNotEmpty() && firstGroup != groups.begin()->first)
        {
            // The host's order: the first group by URI, then every other bus by its lowest port.
            const auto& first = groups.begin()->second;
            const auto lowest = groups[firstGroup].front();
            main.firstChannel = static_cast<int> (first.size());
            for (const auto& [name, ports] : groups)
                if (name != groups.begin()->first && ports.front() < lowest)
                    main.firstChannel += static_cast<int> (ports.size());
            for (auto port : ungrouped)
                if (port < lowest)
                    ++main.firstChannel;
            main.channels = static_cast<int> (groups[firstGroup].size());
        }
    }

    known[uri] = main;
    return main;
}

bool looksLikeIdentifier (const juce::String& text)
{
    const auto colon = text.indexOfChar (':');
    if (colon < 1)
        return false;

    const auto scheme = text.substring (0, colon);
    return juce::CharacterFunctions::isLetter (scheme[0])
        && scheme.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+.-");
}
}
