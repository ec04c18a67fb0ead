#pragma once

#include "TrMainWindow.h"
#include "hosting/TrPluginHost.h"
#include "look/UxLookAndFeel.h"

/** The process's application object: installs the crash handler, then runs one headless mode
    chosen by a command-line flag, or opens the main window when no flag is present, or (with the
    hidden flag the window starts it with) hosts one plugin for the window. */
class TrApplication final : public juce::JUCEApplication
{
public:
    TrApplication() = default;

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override;

    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void systemRequestedQuit() override;

private:
    void startPluginHost (const juce::String& slotLetter);

    std::unique_ptr<TrPluginHost> pluginHost;
    std::unique_ptr<UxLookAndFeel> lookAndFeel;
    std::unique_ptr<TrMainWindow> mainWindow;
};
