#include "TrLv2Probe.h"

#include "TrBinaryCheck.h"
#include "TrLv2ProbeCache.h"
#include "TrLv2World.h"
#include "TrReportedLatency.h"

#include <lv2/urid/urid.h>

#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <malloc.h>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace TrLv2Probe
{
namespace
{
constexpr int probeSeconds = 10;
constexpr int runSeconds = 2;
constexpr uint32_t blockLength = 512;
constexpr double probeRate = 48000.0;

/** The URID map and unmap most plugins need before they will instantiate at all. */
struct UridFeatures
{
    std::vector<std::string> uris;
    LV2_URID_Map map { this, [] (LV2_URID_Map_Handle h, const char* uri) -> LV2_URID {
                          auto& all = static_cast<UridFeatures*> (h)->uris;
                          for (size_t i = 0; i < all.size(); ++i)
                              if (all[i] == uri)
                                  return static_cast<LV2_URID> (i + 1);
                          all.emplace_back (uri);
                          return static_cast<LV2_URID> (all.size());
                      } };
    LV2_URID_Unmap unmap { this, [] (LV2_URID_Unmap_Handle h, LV2_URID urid) -> const char* {
                              auto& all = static_cast<UridFeatures*> (h)->uris;
                              return urid >= 1 && urid <= all.size() ? all[urid - 1].c_str() : nullptr;
                          } };
    LV2_Feature mapFeature { LV2_URID__map, &map };
    LV2_Feature unmapFeature { LV2_URID__unmap, &unmap };
    const LV2_Feature* list[3] { &mapFeature, &unmapFeature, nullptr };
};

int countPorts (const LilvPlugin* plugin, const LilvNode* kind)
{
    int count = 0;
    for (uint32_t i = 0; i < lilv_plugin_get_num_ports (plugin); ++i)
        count += lilv_port_is_a (plugin, lilv_plugin_get_port_by_index (plugin, i), kind) ? 1 : 0;
    return count;
}

/** What the child was doing, told to the parent before each step: the last one heard names the
    step that crashed, hung or ended the process. */
enum Step : char
{
    makingFirst = '1',
    makingSecond = '2',
    freeingFirst = 'f',
    running = 'r',
    finished = 'd',
    latencyFollows = 'L', // then the latency port's value, a float's four bytes
};

/** How the child ended: the step it was in, and the signal that ended it (-1: it did not end in
    time), or the status it exited with. */
struct Outcome
{
    bool probed = false; // false: no child could be started
    char step = finished;
    int signal = 0;
    int exitStatus = 0;
    std::optional<float> latency; // what the latency port held after one block
};

/** Makes two instances and frees the first, unused one, in a child process, as the LV2 host does
    when it prepares a plugin; then runs the second for a block of silence at its ports' defaults,
    so that the latency it reports is known before any instance of it runs in this process. */
Outcome unusedInstanceOutcome (const LilvPlugin* plugin, const LilvNode* control)
{
    int steps[2] { -1, -1 };
    if (pipe2 (steps, O_CLOEXEC) != 0)
        return {};
    const auto child = fork();
    if (child < 0)
    {
        close (steps[0]);
        close (steps[1]);
        return {};
    }

    if (child == 0)
    {
        close (steps[0]);
        for (const auto s : { SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGINT, SIGTERM })
            std::signal (s, SIG_DFL);
        const auto quiet = open ("/dev/null", O_WRONLY);
        dup2 (quiet, STDOUT_FILENO);
        dup2 (quiet, STDERR_FILENO);
        // A plugin that calls exit() ends the child with its own status, before any handler of the
        // parent's runs (one would report the exit as the parent's, another remove its files).
        on_exit ([] (int status, void*) { _exit (status); }, nullptr);
        const auto tell = [fd = steps[1]] (Step step) {
            const char byte = step;
            [[maybe_unused]] const auto written = write (fd, &byte, 1);
        };

        // Fresh memory in a young process is mostly zero, which hides a clean-up that frees a
        // pointer it never set; in the host's own heap it is not. So what malloc hands out next
        // is made of garbage: blocks of every small size are filled and freed first.
        mallopt (M_PERTURB, 0xa5);
        std::vector<void*> blocks;
        for (size_t size = 16; size <= 4096; size += 16)
            for (int i = 0; i < 8; ++i)
                if (auto* block = std::malloc (size))
                    blocks.push_back (std::memset (block, 0xa5, size));
        for (auto* block : blocks)
            std::free (block);

        UridFeatures features;
        tell (makingFirst);
        auto* first = lilv_plugin_instantiate (plugin, probeRate, features.list);
        std::vector<float> values (lilv_plugin_get_num_ports (plugin), 0.0f);
        if (first != nullptr)
            for (uint32_t i = 0; i < values.size(); ++i)
                lilv_instance_connect_port (first, i, control != nullptr && lilv_port_is_a (plugin, lilv_plugin_get_port_by_index (plugin, i), control) ? &values[i] : nullptr);
        tell (makingSecond);
        auto* second = first != nullptr ? lilv_plugin_instantiate (plugin, probeRate, features.list) : nullptr;
        tell (freeingFirst);
        if (second != nullptr)
            lilv_instance_free (first);

        tell (running);
        const auto ports = lilv_plugin_get_num_ports (plugin);
        if (second != nullptr && lilv_plugin_has_latency (plugin) && lilv_plugin_get_latency_port_index (plugin) < ports)
        {
            std::vector<float> defaults (ports, 0.0f);
            lilv_plugin_get_port_ranges_float (plugin, nullptr, nullptr, defaults.data());
            std::vector<std::vector<float>> buffers (ports, std::vector<float> (blockLength, 0.0f));
            for (uint32_t i = 0; i < ports; ++i)
            {
                const auto isControl = control != nullptr && lilv_port_is_a (plugin, lilv_plugin_get_port_by_index (plugin, i), control);
                values[i] = std::isnan (defaults[i]) ? 0.0f : defaults[i];
                lilv_instance_connect_port (second, i, isControl ? &values[i] : buffers[i].data());
            }
            lilv_instance_activate (second);
            lilv_instance_run (second, blockLength);
            char record[1 + sizeof (float)] { latencyFollows };
            std::memcpy (record + 1, &values[lilv_plugin_get_latency_port_index (plugin)], sizeof (float));
            [[maybe_unused]] const auto written = write (steps[1], record, sizeof (record));
        }
        tell (finished);
        _exit (0);
    }

    close (steps[1]);
    fcntl (steps[0], F_SETFL, O_NONBLOCK);
    Outcome outcome;
    outcome.probed = true;
    outcome.step = makingFirst;
    std::string heard;
    const auto readSteps = [&] {
        char bytes[64];
        for (ssize_t n; (n = read (steps[0], bytes, sizeof (bytes))) > 0;)
            heard.append (bytes, static_cast<size_t> (n));
        for (size_t i = 0; i < heard.size();)
        {
            if (heard[i] == latencyFollows && heard.size() - i > sizeof (float))
            {
                float value = 0.0f;
                std::memcpy (&value, heard.data() + i + 1, sizeof (float));
                outcome.latency = value;
                i += 1 + sizeof (float);
            }
            else if (heard[i] == latencyFollows)
                break;
            else
                outcome.step = heard[i++];
        }
    };

    // Each step gets its own time: a plugin that takes long to load (but loads) is no hang. The
    // block of silence is only asked for its latency, which is not worth a long wait.
    int status = 0;
    auto ended = false;
    auto step = outcome.step;
    for (int waited = 0; waited < (outcome.step == running ? runSeconds : probeSeconds) * 100 && ! ended; ++waited)
    {
        ended = waitpid (child, &status, WNOHANG) == child;
        readSteps();
        if (outcome.step != step)
        {
            step = outcome.step;
            waited = 0;
        }
        if (! ended)
            usleep (10000);
    }
    if (! ended)
    {
        kill (child, SIGKILL);
        waitpid (child, &status, 0);
    }
    readSteps();
    close (steps[0]);

    if (! ended)
        outcome.signal = -1;
    else if (WIFSIGNALED (status))
        outcome.signal = WTERMSIG (status);
    else
        outcome.exitStatus = WEXITSTATUS (status);
    return outcome;
}

juce::String describeStep (char step)
{
    switch (step)
    {
        case makingFirst:  return "while an instance is made";
        case makingSecond: return "while a second instance is made";
        default:           return "when an instance that never ran is freed, which the LV2 host does each time it prepares the plugin";
    }
}

juce::String libraryPath (const LilvPlugin* plugin)
{
    const auto* library = lilv_plugin_get_library_uri (plugin);
    if (library == nullptr)
        return {};
    auto* path = lilv_file_uri_parse (lilv_node_as_uri (library), nullptr);
    const auto text = path != nullptr ? juce::String::fromUTF8 (path) : juce::String();
    lilv_free (path);
    return text;
}

/** The probe's verdict on the plugin, and whether it may be kept for later runs: a probe that
    could not start or was given up as hung (perhaps only on a busy machine) is tried again. */
std::pair<juce::String, bool> probeVerdict (const juce::String& pluginName, TrLv2Lookup& lookup)
{
    const auto outcome = unusedInstanceOutcome (lookup.plugin, lookup.node (LV2_CORE__ControlPort));
    const auto keepable = outcome.probed && outcome.signal >= 0;
    // A plugin that fails only when it runs is refused by no one here: the host runs it at its
    // own settings, which may suit it better.
    if (outcome.step == running)
        return { {}, keepable };
    if (outcome.signal > 0)
        return { pluginName + " crashes (" + juce::String (strsignal (outcome.signal)) + ") " + describeStep (outcome.step) + " - it cannot be measured", keepable };
    if (outcome.signal < 0)
        return { pluginName + " does not answer within " + juce::String (probeSeconds) + " s " + describeStep (outcome.step) + " - it cannot be measured", keepable };
    if (outcome.step != finished)
        return { pluginName + " ends the process (exit status " + juce::String (outcome.exitStatus) + ") " + describeStep (outcome.step)
                     + " - it cannot be measured",
                 keepable };
    if (outcome.latency)
        if (const auto problem = latencyProblem (*outcome.latency, probeRate); problem.isNotEmpty())
            return { pluginName + ": " + problem, keepable };
    return { {}, keepable };
}
}

juce::String whyUnhostable (const juce::String& pluginName, const juce::String& uri, const juce::File& bundle)
{
    TrLv2Lookup lookup (uri, bundle);
    if (lookup.plugin == nullptr)
        return {};

    if (const auto cvPorts = countPorts (lookup.plugin, lookup.node (LV2_CORE__CVPort)); cvPorts > 0)
        return pluginName + " has " + juce::String (cvPorts) + " control-voltage port" + (cvPorts == 1 ? "" : "s")
             + ", which the LV2 host cannot connect - the plugin would read unconnected memory";

    // A missing binary is left to the loader, whose own words name it.
    const auto library = libraryPath (lookup.plugin);
    if (library.isNotEmpty() && juce::File (library).exists())
        if (const auto problem = TrBinaryCheck::whyNotLoadable (juce::File (library)); problem.isNotEmpty())
            return pluginName + ": the plugin's binary " + problem + " - it cannot be measured";

    const auto key = library.isNotEmpty() ? TrLv2ProbeCache::keyOf (uri, juce::File (library)) : juce::String();
    if (const auto kept = TrLv2ProbeCache::find (key))
        return *kept;
    const auto [verdict, keepable] = probeVerdict (pluginName, lookup);
    if (keepable)
        TrLv2ProbeCache::keep (key, verdict);
    return verdict;
}

bool takesBlockLength (const juce::String& uri, const juce::File& bundle, int samples)
{
    TrLv2Lookup lookup (uri, bundle);
    if (lookup.plugin == nullptr)
        return true;

    const auto declared = [&lookup] (const char* property) {
        auto* values = lilv_plugin_get_value (lookup.plugin, lookup.node (property));
        const auto* first = values != nullptr ? lilv_nodes_get_first (values) : nullptr;
        const auto value = first != nullptr && lilv_node_is_int (first) ? lilv_node_as_int (first) : 0;
        lilv_nodes_free (values);
        return value;
    };
    const auto smallest = declared ("http://lv2plug.in/ns/ext/buf-size#minBlockLength");
    const auto largest = declared ("http://lv2plug.in/ns/ext/buf-size#maxBlockLength");
    return samples >= smallest && (largest <= 0 || samples <= largest);
}
}
