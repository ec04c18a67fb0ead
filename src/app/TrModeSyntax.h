#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** One option of a headless mode: its name, the kind of value it takes, and how the usage line
    names that value. */
struct TrModeOption
{
    enum class Kind
    {
        number,     // a decimal number
        integer,    // a whole number
        text,       // any text
        choice,     // one of the listed words
        repeatable, // any text; every occurrence is kept, in order
        flag        // no value
    };

    juce::String name;
    Kind kind = Kind::number;
    juce::String value;         // what the usage line calls the value ("hz", "n"); a choice shows its words
    juce::StringArray choices;
    bool shown = true;          // in the usage line; --param and --json are explained once, under the modes
};

/** One headless mode: what follows its flag, its options in the order the usage line shows them,
    what it answers, and the function that runs it. The one table of these gives the dispatch,
    the usage lines, --help and each mode's options. */
struct TrModeSyntax
{
    /** Takes the whole argument list, prints the report, returns the exit status. */
    using Run = int (*) (const juce::StringArray& args);

    juce::String flag;
    juce::String operands = "<plugin>"; // what goes right after the flag
    int paths = 1;                      // how many of those are paths
    std::vector<TrModeOption> options;
    juce::String purpose;               // what the mode answers
    Run run = nullptr;
    int precedence = 0;                 // of several mode flags on one command line, the lowest runs

    const TrModeOption* option (const juce::String& name) const;

    /** "TESTRIG <flag> <operands> [--option value]...", as --help and the docs show it. */
    juce::String synopsis() const;

    /** "usage: " and the synopsis: printed when a path is missing. */
    juce::String usage() const;
};

namespace TrModeSyntaxes
{
    /** Every headless mode that takes a plugin or an output, in the order --help lists them. */
    const std::vector<TrModeSyntax>& all();

    /** The syntax of a mode flag; every flag of the table has one. */
    const TrModeSyntax& of (const juce::String& flag);

    /** Whether any mode takes this option. */
    bool isKnownOption (const juce::String& option);

    /** What --help prints. */
    juce::String helpText();
}
