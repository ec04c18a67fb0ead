// The floor TESTRIG's start is held against: a JUCE application of the same kind, built from the
// same JUCE modules (the same static library, the same system libraries), that prints a version
// line and quits.
#include <juce_gui_basics/juce_gui_basics.h>

#include <unistd.h>

class TrMinimalConsole final : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return "minimal"; }
    const juce::String getApplicationVersion() override { return "1.0"; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void shutdown() override {}

    void initialise (const juce::String&) override
    {
        const auto line = "minimal " + juce::SystemStats::getJUCEVersion() + "\n";
        [[maybe_unused]] const auto written = write (STDOUT_FILENO, line.toRawUTF8(), line.getNumBytesAsUTF8());
        quit();
    }
};

START_JUCE_APPLICATION (TrMinimalConsole)
