/*
 * Lists a plugin's parameters: loads the plugin named on the command line into a fresh slot and
 * prints each parameter's index, name, current value as text and normalized value.
 */
#include "TrListParams.h"

#include "TrBenchRun.h"
#include "base/TrConsole.h"
#include "hosting/TrPluginSlot.h"
#include "hosting/TrSlotManager.h"

int runListParamsMode (const juce::StringArray& args)
{
    const auto options = TrBenchRun::readArgs (args, "--list-params");
    if (! options)
        return 1;

    TrSlotManager manager;
    auto& slot = manager.slot (0);

    juce::String error;
    // The plugin is loaded from the path alone, so no --param value or sample rate is applied
    // before listing.
    if (! slot.loadFromArgument (options->path(), error))
    {
        TrConsole::print ("error: " + error + "\n");
        return 1;
    }

    const auto& params = slot.instance->getParameters();
    for (int i = 0; i < params.size(); ++i)
    {
        const auto* p = params[i];
        // Names are cut to 128 characters and value texts to 64; the normalized value shows three
        // decimals, as in "[3]  Gain  =  -6.0 dB   (norm 0.450)".
        TrConsole::print ("[" + juce::String (i) + "]  " + p->getName (128) + "  =  "
                          + p->getText (p->getValue(), 64) + "   (norm "
                          + juce::String (p->getValue(), 3) + ")\n");
    }

    return 0;
}
