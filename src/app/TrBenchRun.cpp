#include "TrBenchRun.h"

#include "TrBenchJson.h"
#include "base/TrConsole.h"
#include "hosting/TrApplyParams.h"
#include "hosting/TrReportedLatency.h"

namespace TrBenchRun
{
void printSetLine (const juce::String& line)
{
    TrConsole::print (line + "\n");
}

int fail (const juce::String& text)
{
    TrConsole::print ("error: " + text + "\n");
    TrBenchJson::fail (text);
    return 1;
}

std::optional<TrBenchArgs> readArgs (const juce::StringArray& args, const juce::String& flag)
{
    const auto& syntax = TrModeSyntaxes::of (flag);
    if (syntax.option ("--json") != nullptr && args.contains ("--json"))
        TrBenchJson::begin (flag);

    TrBenchArgs options (args, syntax);
    if (options.problem().isNotEmpty())
    {
        fail (options.problem());
        return std::nullopt;
    }

    for (int i = 0; i < syntax.paths; ++i)
    {
        if (options.path (i).isEmpty())
        {
            TrConsole::print (syntax.usage() + "\n");
            TrBenchJson::fail (syntax.usage());
            return std::nullopt;
        }
    }

    return options;
}

bool load (TrPluginSlot& slot, const juce::String& path, double prepareRate, const juce::StringArray& assignments,
           const juce::String& paramOption, const juce::String& errorPrefix)
{
    // "error A: " names slot A of two; the document keeps the plugins apart by their keys.
    const auto which = errorPrefix.fromFirstOccurrenceOf ("error", false, false).upToFirstOccurrenceOf (":", false, false).trim();
    // Made at the measurement's rate: some plugins read the rate once, when they are created.
    slot.prepare (prepareRate, blockSize);
    juce::String error;
    if (! slot.loadFromArgument (path, error))
    {
        TrConsole::print (errorPrefix + error + "\n");
        TrBenchJson::fail (which.isEmpty() ? error : "slot " + which + ": " + error);
        return false;
    }

    TrBenchJson::set (which.isEmpty() ? "plugin" : "plugin_" + which.toLowerCase(), TrBenchJson::plugin (slot));

    const juce::ScopedLock sl (slot.lock);
    if (! assignments.isEmpty())
        if (const auto problem = applyParams (*slot.instance, assignments, paramOption, printSetLine); problem.isNotEmpty())
        {
            fail (problem);
            return false;
        }

    // Every measurement skips and aligns by the reported latency: one that cannot be a latency
    // is named here rather than turned into a failed allocation or a wrong delay. (An LV2
    // plugin's latency port, written only as it runs, is judged by the LV2 probe.)
    if (const auto problem = latencyProblem (*slot.instance, prepareRate); problem.isNotEmpty())
    {
        fail (slot.description.name + ": " + problem);
        return false;
    }
    return true;
}

juce::String pluginLine (const TrPluginSlot& slot)
{
    const auto layout = slotLayoutName (slot);
    return slot.description.name + " (" + slot.description.pluginFormatName + (layout == "stereo" ? "" : ", " + layout) + ")";
}

juce::String layoutNote (const TrPluginSlot& slot)
{
    const auto layout = slotLayoutName (slot);
    return layout == "stereo" ? juce::String() : " (" + layout + ")";
}

juce::String verdictText (const TrVerdict::Verdict& verdict)
{
    return verdict.text + (verdict.detail.isNotEmpty() ? " - " + verdict.detail : juce::String());
}
}
