/*
 * Reads a bench mode's command line against its TrModeSyntax. The words after the mode flag fill
 * the plugin paths, and each known option keeps its values under its own name. The first wrong
 * word stops reading, and its message is kept for problem(). The accessors then read the stored
 * values: the last one when a single value is wanted, or all of them for repeatable options, with
 * fallbacks when an option is absent or unreadable.
 */
#include "TrBenchArgs.h"

#include "results/TrNumberFormat.h"

#include <cmath>

namespace
{
bool looksLikeOption (const juce::String& word)
{
    return word.startsWith ("--");
}

bool parseNumber (const juce::String& text, double& value)
{
    const auto number = TrNumberFormat::read (text);
    // When the read fails the value is left as it was, so a caller's fallback survives.
    value = number.value_or (value);
    return number.has_value();
}

bool parseInteger (const juce::String& text, int& value)
{
    double number = 0.0;
    // Only whole numbers within ±1e9 pass, so the cast below always fits an int: "3" gives 3,
    // while "2.5" and "4e9" are refused.
    if (! parseNumber (text, number) || number != std::floor (number) || std::abs (number) > 1e9)
        return false;

    value = static_cast<int> (number);
    return true;
}
}

TrBenchArgs::TrBenchArgs (const juce::StringArray& args, const TrModeSyntax& syntax)
{
    // The path slots exist before reading, so path() gives an empty string for any path the
    // command line left out.
    for (int i = 0; i < syntax.paths; ++i)
        paths.add ({});

    wrong = read (args, syntax);
}

juce::String TrBenchArgs::read (const juce::StringArray& args, const TrModeSyntax& syntax)
{
    for (int i = 0; i < args.size(); ++i)
    {
        const auto& word = args[i];

        if (word == syntax.flag)
        {
            // Takes at most syntax.paths words after the flag and stops at the end of args. A word
            // starting with "--" is refused, while a word like "-3" would still be taken as a
            // path.
            for (int p = 0; p < syntax.paths && i + 1 < args.size(); ++p)
            {
                if (looksLikeOption (args[i + 1]))
                    return syntax.flag + " takes a plugin path first, got the option " + args[i + 1];
                paths.set (p, args[++i]);
            }
            continue;
        }

        using Kind = TrModeOption::Kind;
        const auto* option = syntax.option (word);
        if (option != nullptr && option->kind == Kind::flag)
        {
            values[word].add ({});
            continue;
        }

        // This word is no option of this mode. A dash word that does not read as a number gets an
        // option message, which calls another mode's option misplaced. Anything else, including a
        // negative number, is a stray argument.
        if (option == nullptr)
        {
            double number = 0.0;
            if (word.startsWith ("-") && ! parseNumber (word, number))
                return TrModeSyntaxes::isKnownOption (word) || word.startsWith ("--bench") || word == "--list-params"
                         ? word + " is not an option of " + syntax.flag
                         : "unknown option " + word;
            return "unexpected argument " + word + " - the plugin path goes right after " + syntax.flag;
        }

        if (i + 1 >= args.size())
            return word + " needs a value";
        const auto& value = args[++i];
        if (looksLikeOption (value))
            return word + " needs a value, got the option " + value;

        double number = 0.0;
        int whole = 0;
        if (option->kind == Kind::number && ! parseNumber (value, number))
            return word + " must be a number, got " + value;
        if (option->kind == Kind::integer && ! parseInteger (value, whole))
            return word + " must be a whole number, got " + value;
        if (option->kind == Kind::choice && ! option->choices.contains (value))
            return word + " must be " + option->choices.joinIntoString (" or ") + ", got " + value;

        // Non-repeatable options keep only their last value, so "--freq 100 --freq 200" reads 200.
        // Repeatable ones collect every value in order.
        if (option->kind != Kind::repeatable)
            values[word].clear();
        values[word].add (value);
    }

    return {};
}

juce::String TrBenchArgs::path (int which) const
{
    return paths[which];
}

bool TrBenchArgs::has (const juce::String& option) const
{
    return values.count (option) > 0;
}

juce::String TrBenchArgs::text (const juce::String& option) const
{
    const auto found = values.find (option);
    // Gives the last value given; for a flag option this is the empty string it stored.
    return found == values.end() ? juce::String() : found->second[found->second.size() - 1];
}

double TrBenchArgs::number (const juce::String& option, double fallback) const
{
    double value = fallback;
    // Falls back both when the option is absent and when its text does not read as a number.
    return has (option) && parseNumber (text (option), value) ? value : fallback;
}

int TrBenchArgs::integer (const juce::String& option, int fallback) const
{
    int value = fallback;
    return has (option) && parseInteger (text (option), value) ? value : fallback;
}

juce::StringArray TrBenchArgs::all (const juce::String& option) const
{
    const auto found = values.find (option);
    return found == values.end() ? juce::StringArray() : found->second;
}
