/*
 * Prints the help text or the version line to the console; both modes end with status 0.
 */
#include "TrHelp.h"

#include "TrModeSyntax.h"
#include "base/TrConsole.h"

int runHelpMode (const juce::StringArray&)
{
    TrConsole::print (TrModeSyntaxes::helpText());
    return 0;
}

int runVersionMode (const juce::StringArray&)
{
    TrConsole::print ("TESTRIG " TESTRIG_VERSION "\n");
    return 0;
}
