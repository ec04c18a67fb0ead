// Opens the main window (under the display it is given), loads the plugins, presses MEASURE on
// one tab (or CHECKUP) and ends once the result is drawn: the window's side of bench/window.sh,
// which times it against the matching bench mode on the same plugins, and of bench/hosting.sh,
// which times the plugins hosted apart (as the application hosts them, TESTRIG's executable
// given with --host) against --in-process, pressing --repeat times (0: the start alone).
#include "app/TrMainWindow.h"
#include "hosting/TrHostProcess.h"
#include "look/UxFonts.h"
#include "ui/TrMainComponent.h"
#include "view/TrViewState.h"

#include <iostream>

namespace juce
{
// JUCE's own step of its message loop; declared where it is defined.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace
{
std::optional<TrTab> tabNamed (const juce::String& name)
{
    const std::pair<const char*, TrTab> tabs[] { { "curve", TrTab::curve },   { "harmonics", TrTab::harmonics }, { "dynamics", TrTab::dynamics },
                                                 { "null", TrTab::nullAb },   { "perf", TrTab::perf },           { "checks", TrTab::checks },
                                                 { "checkup", TrTab::checks } };
    for (const auto& [word, tab] : tabs)
        if (name == word)
            return tab;
    return std::nullopt;
}

int measure (TrTab tab, bool checkup, int repeat, const juce::StringArray& plugins)
{
    // A settings file of its own, so that no session of the user's is restored or changed.
    const auto home = juce::File::createTempFile ("").getSiblingFile ("testrig-window-bench-" + juce::String (juce::Random().nextInt (1 << 30)));
    home.createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);

    int status = 1;
    {
        TrMainWindow window ("TESTRIG");
        auto& main = dynamic_cast<TrMainComponent&> (*window.getContentComponent());

        // The window's start-up (the session check among it) runs first, as before any click.
        while (juce::dispatchNextMessageOnSystemQueue (true))
            ;
        for (int i = 0; i < plugins.size() && i < TrSlotManager::numSlots; ++i)
            main.slotStrip->card (i).loadPlugin (juce::File::getCurrentWorkingDirectory().getChildFile (plugins[i]));

        main.selectTab (tab);
        for (int press = 0; press < repeat; ++press)
        {
            if (checkup)
                main.startCheckup();
            else
                main.startMeasurement();
            // Until the job's thread has ended and its completion (posted before that end) has
            // been handled: the chart is then built and the next press may start.
            while (main.engine.isThreadRunning())
                if (! juce::dispatchNextMessageOnSystemQueue (true))
                    juce::Thread::sleep (1);
            while (juce::dispatchNextMessageOnSystemQueue (true))
                ;
        }
        // Drawn, as the screen would show it; no press at all: the start alone, which a
        // benchmark takes from runs with presses to time the presses.
        const auto picture = main.createComponentSnapshot (main.getLocalBounds());
        status = (repeat == 0 || main.chartView.isVisible()) && picture.isValid() ? 0 : 1;
        if (status != 0)
            std::cerr << "nothing was measured\n";
    }
    home.deleteRecursively();
    return status;
}
}

int main (int argc, char** argv)
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (argv[i]);

    // Options first: --in-process, --host <TESTRIG>, --repeat <n>.
    auto apart = true;
    auto repeat = 1;
    for (;;)
    {
        if (args[0] == "--in-process")
            apart = false;
        else if (args[0] == "--host" && args.size() > 1)
            TrHostProcess::setExecutable (juce::File::getCurrentWorkingDirectory().getChildFile (args[1]));
        else if (args[0] == "--repeat" && args.size() > 1)
            repeat = std::max (0, args[1].getIntValue());
        else
            break;
        args.removeRange (0, args[0] == "--in-process" ? 1 : 2);
    }

    const auto tab = args.isEmpty() ? std::nullopt : tabNamed (args[0]);
    if (! tab || args.size() < 2)
    {
        std::cerr << "usage: testrig_window_measure [--in-process] [--host <TESTRIG>] [--repeat <n>] "
                     "curve|harmonics|dynamics|null|perf|checks|checkup <plugin A> [<plugin B>]\n";
        return 2;
    }
    TrSlotManager::hostApartByDefault = apart;
    const auto checkup = args[0] == "checkup";

    juce::JUCEApplicationBase::createInstance = [] () -> juce::JUCEApplicationBase* { return nullptr; };
    juce::ScopedJuceInitialiser_GUI gui;
    UxFonts::initialize();
    args.remove (0);
    const auto status = measure (*tab, checkup, repeat, args);
    UxFonts::release();
    return status;
}
