#include "TrApp.h"

#include "TrBenchJson.h"
#include "TrModeDispatch.h"
#include "TrStopSignals.h"
#include "TrWindowLock.h"
#include "base/TrConsole.h"
#include "base/TrCrashLog.h"
#include "hosting/TrPrivateTemp.h"
#include "hosting/TrScanApart.h"
#include "look/UxFonts.h"
#include "settings/TrSettings.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <malloc.h>
#include <unistd.h>

namespace
{
std::atomic<bool> exitExpected { false };

// A plugin that calls exit() would otherwise end the run with status 0 and no report, which a
// script counts as a pass. Runs before the framework's own static objects go.
void refuseUnexpectedExit()
{
    if (exitExpected)
        return;

    // _exit skips the static object that would remove the private folder, and the plugin may
    // have broken the heap on its way out.
    TrCrashLog::removeNotedFolder();

    // A plugin host's window reports it.
    if (TrPluginHost::noteUnexpectedExit())
        _exit (1);

    if (TrBenchJson::active())
    {
        TrBenchJson::fail ("the plugin ended the process");
        TrBenchJson::finish (1);
        _exit (1);
    }

    static constexpr char message[] = "error: the plugin ended the process\n";
    [[maybe_unused]] const auto written = write (STDOUT_FILENO, message, sizeof (message) - 1);
    _exit (1);
}
}

const juce::String TrApplication::getApplicationName()
{
    return "TESTRIG";
}

const juce::String TrApplication::getApplicationVersion()
{
    return TESTRIG_VERSION;
}

bool TrApplication::moreThanOneInstanceAllowed()
{
    // The framework's lock is one file for every user on the machine: TrWindowLock keeps one
    // window per user instead.
    return true;
}

void TrApplication::initialise (const juce::String&)
{
    // A measurement allocates and frees buffers of megabytes, probe after probe. By default each
    // such buffer is a fresh mapping from the kernel, zeroed and faulted in page by page, and
    // freed memory is handed back at once: kept in the heap instead, the next probe reuses it.
    mallopt (M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt (M_TRIM_THRESHOLD, 128 * 1024 * 1024);

    TrCrashLog::install();
    std::atexit (refuseUnexpectedExit);

    const auto args = getCommandLineParameterArray();
    if (args[0] == TrHostProtocol::modeFlag)
    {
        startPluginHost (args[1]);
        return;
    }
    if (args[0] == TrScanApart::modeFlag)
    {
        TrCrashLog::noteMode ("window (plugin scan)");
        std::cout << TrScanApart::describe (args[1]) << std::endl;
        quit();
        return;
    }

    if (geteuid() == 0)
    {
        static constexpr char warning[] = "warning: TESTRIG is running as root - every plugin it loads runs as root too\n";
        [[maybe_unused]] const auto written = write (STDERR_FILENO, warning, sizeof (warning) - 1);
    }

    const auto* mode = TrModeDispatch::findMode (args);
    TrCrashLog::noteMode (mode != nullptr ? juce::String (mode->flag) : juce::String ("window"));

    if (mode == nullptr || TrModeDispatch::loadsPlugins (*mode))
    {
        if (const auto problem = TrPrivateTemp::open(); problem.isNotEmpty())
        {
            TrConsole::print ("error: " + problem + "\n");
            setApplicationReturnValue (1);
            quit();
            return;
        }

        TrCrashLog::removeOnCrash (TrPrivateTemp::folder().getFullPathName());
    }

    if (mode != nullptr)
    {
        TrStopSignals::install();
        setApplicationReturnValue (TrModeDispatch::runGuarded (*mode, args));
        quit();
        return;
    }

    if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
    {
        TrConsole::print ("error: no display to open the window on; the --bench modes and --list-params run without one\n");
        setApplicationReturnValue (1);
        quit();
        return;
    }

    const auto lock = TrWindowLock::take (TrSettings::options().getDefaultFile().getSiblingFile ("TESTRIG.lock"));
    if (! lock.taken && lock.problem.isEmpty())
    {
        TrConsole::print ("TESTRIG is already running (pid " + juce::String (lock.holder) + ")\n");
        TrWindowLock::raise (lock.holder);
        quit();
        return;
    }
    if (lock.problem.isNotEmpty())
        TrConsole::print ("warning: " + lock.problem + " - a second window could start beside this one\n");

    // Every plugin of the window runs in a host process of its own, unless a plugin is to be
    // debugged in the window's process.
    TrSlotManager::hostApartByDefault = ! args.contains ("--in-process");

    std::cerr << UxFonts::initialize() << std::endl;
    lookAndFeel = std::make_unique<UxLookAndFeel>();
    juce::LookAndFeel::setDefaultLookAndFeel (lookAndFeel.get());
    mainWindow = std::make_unique<TrMainWindow> (getApplicationName());
    TrWindowLock::listenForRaise ([this] {
        if (mainWindow != nullptr)
            mainWindow->toFront (true);
    });
}

void TrApplication::startPluginHost (const juce::String& slotLetter)
{
    // An interrupt from the terminal is the window's to handle; the host goes with the window.
    std::signal (SIGINT, SIG_IGN);
    if (const auto problem = TrPrivateTemp::open(); problem.isNotEmpty())
    {
        TrConsole::print ("error: " + problem + "\n");
        setApplicationReturnValue (1);
        quit();
        return;
    }
    TrCrashLog::removeOnCrash (TrPrivateTemp::folder().getFullPathName());

    pluginHost = std::make_unique<TrPluginHost> (slotLetter == "B" ? 1 : 0);
    pluginHost->onQuit = [this] { quit(); };
    if (! pluginHost->isConnected())
    {
        TrConsole::print ("error: " + juce::String (TrHostProtocol::modeFlag) + " is started by the TESTRIG window, not by hand\n");
        setApplicationReturnValue (1);
        quit();
    }
}

void TrApplication::shutdown()
{
    exitExpected = true;
    pluginHost.reset();
    mainWindow.reset();

    // Headless runs never touched the desktop; reaching for it now would start desktop helpers.
    if (lookAndFeel != nullptr)
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    lookAndFeel.reset();
    UxFonts::release();
}

void TrApplication::systemRequestedQuit()
{
    quit();
}
