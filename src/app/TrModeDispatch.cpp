/*
 * Maps a command line to a headless mode and runs it, turning escaping exceptions into an error
 * status. modes() builds a single table, with help and version first and then every TrModeSyntaxes
 * entry ordered by precedence. findMode picks the first table entry whose flag appears among the
 * arguments. runGuarded calls TrBenchJson::finish whatever the mode returned or threw.
 */
#include "TrModeDispatch.h"

#include "TrBenchJson.h"
#include "TrHelp.h"
#include "TrModeSyntax.h"
#include "base/TrConsole.h"

#include <algorithm>

#include <new>
#include <stdexcept>

namespace TrModeDispatch
{
const std::vector<Mode>& modes()
{
    // Help and version come first: asked beside a mode, they answer the question instead.
    static const auto table = [] {
        std::vector<Mode> list { { "--help", runHelpMode }, { "-h", runHelpMode }, { "--version", runVersionMode } };
        std::vector<const TrModeSyntax*> byPrecedence;
        for (const auto& syntax : TrModeSyntaxes::all())
            byPrecedence.push_back (&syntax);
        // The precedences in the syntax table are all distinct, so the unstable sort still yields
        // a single order. The flag pointers refer to strings in the static syntax table, which is
        // built once.
        std::sort (byPrecedence.begin(), byPrecedence.end(), [] (auto* x, auto* y) { return x->precedence < y->precedence; });
        for (const auto* syntax : byPrecedence)
            list.push_back ({ syntax->flag.toRawUTF8(), syntax->run });
        return list;
    }();
    return table;
}

const Mode* findMode (const juce::StringArray& args)
{
    for (const auto& mode : modes())
        if (args.contains (mode.flag, false))
            return &mode;

    return nullptr;
}

bool loadsPlugins (const Mode& mode)
{
    return mode.run != runHelpMode && mode.run != runVersionMode;
}

namespace
{
int failWith (const juce::String& text)
{
    TrConsole::print ("error: " + text + "\n");
    TrBenchJson::fail (text);
    return 1;
}

int runCaught (const Mode& mode, const juce::StringArray& args)
{
    try
    {
        return mode.run (args);
    }
    catch (const std::bad_alloc&)
    {
        return failWith ("out of memory");
    }
    catch (const std::exception& e)
    {
        return failWith (e.what());
    }
    catch (...)
    {
        return failWith ("unexpected failure");
    }
}
}

int runGuarded (const Mode& mode, const juce::StringArray& args)
{
    const auto status = runCaught (mode, args);
    // Runs even when the mode failed or threw, with that failure's status.
    TrBenchJson::finish (status);
    return status;
}
}
