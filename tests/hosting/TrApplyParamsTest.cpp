/*
 * Checks how applyParams turns name=value assignments into normalised parameter values on a fake
 * plugin. It covers which parameter each name reaches, the set lines printed through the given
 * callback, the problem text returned for a wrong assignment, and the silent blocks run
 * afterwards. printedBy captures the callback's output so each case can compare it as one string.
 */
#include "TrFakePlugin.h"
#include "hosting/TrApplyParams.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
using SetLine = std::function<void (const juce::String&)>;

/** Runs fn with a printer of set lines and returns what it printed, as the bench prints them. */
template <typename Fn>
std::string printedBy (Fn&& fn)
{
    // Each printed line is appended with a newline, so several set lines arrive joined in call
    // order.
    std::string printed;
    fn (SetLine ([&printed] (const juce::String& line) { printed += (line + "\n").toStdString(); }));
    return printed;
}

// One name is a digit that is also a valid index. "gain" is both a whole name and a substring of
// "Output Gain", which separates a whole-name match from a substring match.
const juce::StringArray names { "Mix", "Output Gain", "3", "gain", "Drive" };
}

TEST (ApplyParams, AssignmentsFindTheirParameterByIndexNameOrSubstring)
{
    struct Case
    {
        const char* assignment;
        int expectedIndex;
        float expectedValue;
        const char* printed;
    };

    // Parameters: [0] Mix, [1] Output Gain, [2] 3, [3] gain, [4] Drive
    const Case cases[] {
        { "0=0.25", 0, 0.25f, "set [0] Mix = 0.25\n" },
        { "3=0.5", 2, 0.5f, "set [2] 3 = 0.50\n" },           // the name "3" comes before index 3
        { "GAIN=0.75", 3, 0.75f, "set [3] gain = 0.75\n" },   // whole name, case ignored, before the substring
        { "  Drive  = 0.125", 4, 0.125f, "set [4] Drive = 0.12\n" },
        { "mi=1", 0, 1.0f, "set [0] Mix = 1.00\n" },          // substring, second pass
        { "Drive=0", 4, 0.0f, "set [4] Drive = 0.00\n" },
    };

    // The cases show the search order: a whole name with case ignored, then an index, then the
    // first name containing the text. Values print with two decimals, so 0.125 shows as 0.12.
    for (const auto& c : cases)
    {
        TrTest::FakePlugin plugin (names);
        // Each target starts at 0.6, a value no case expects, so an assignment that was not
        // applied fails the value check.
        plugin.getParameters()[c.expectedIndex]->setValue (0.6f);

        juce::String problem;
        const auto printed = printedBy ([&] (const SetLine& print) { problem = applyParams (plugin, { c.assignment }, "--param", print); });

        EXPECT_EQ (problem, "") << c.assignment;
        EXPECT_EQ (printed, c.printed) << c.assignment;
        EXPECT_FLOAT_EQ (plugin.getParameters()[c.expectedIndex]->getValue(), c.expectedValue) << c.assignment;
    }
}

TEST (ApplyParams, ANameOnlyReachesASubstringMatchWhenNoWholeNameOrIndexMatches)
{
    TrTest::FakePlugin plugin ({ "Output Gain", "Input Gain" });
    const auto printed = printedBy ([&] (const SetLine& print) { applyParams (plugin, { "gain=0.5", "1=0.25" }, "--param", print); });

    EXPECT_EQ (printed, "set [0] Output Gain = 0.50\nset [1] Input Gain = 0.25\n");
}

TEST (ApplyParams, AWrongAssignmentIsTheProblemAndNothingIsSet)
{
    const juce::String outOfRange = ": the value must be the normalised position from 0 to 1 (--list-params shows each one beside its plain value)";
    const struct
    {
        const char* assignment;
        juce::String problem;
    } cases[] {
        { "Nothing=1", "--param Nothing=1: no parameter named Nothing (--list-params shows them)" },
        { "7=1", "--param 7=1: no parameter named 7 (--list-params shows them)" },
        { "=0.5", "--param =0.5: no parameter named  (--list-params shows them)" },
        { "Mix", "--param Mix: give name=value" },
        { "drive=2", "--param drive=2" + outOfRange },
        { "drive=-3", "--param drive=-3" + outOfRange },
        { "Mix=abc", "--param Mix=abc" + outOfRange },
        { "Mix=nan", "--param Mix=nan" + outOfRange },
        { "Mix=", "--param Mix=" + outOfRange },
        { "Mix=0.5=0.9", "--param Mix=0.5=0.9" + outOfRange },
    };

    for (const auto& c : cases)
    {
        TrTest::FakePlugin plugin (names);
        juce::String problem;
        // The good assignment before the wrong one is not set either.
        const auto printed = printedBy ([&] (const SetLine& print) { problem = applyParams (plugin, { "Drive=0.25", c.assignment }, "--param", print); });

        EXPECT_EQ (problem, c.problem) << c.assignment;
        EXPECT_EQ (printed, "") << c.assignment;
        // Drive stays 0 and not one block runs. Every assignment is checked before the first is
        // applied, and a problem stops the settling as well.
        EXPECT_FLOAT_EQ (plugin.getParameters()[4]->getValue(), 0.0f) << c.assignment;
        EXPECT_EQ (plugin.processCalls.load(), 0) << c.assignment;
    }

    TrTest::FakePlugin plugin (names);
    // The flag name passed in is what starts the problem text.
    EXPECT_TRUE (applyParams (plugin, { "Nothing=1" }, "--paramB").startsWith ("--paramB Nothing=1: "));
}

TEST (ApplyParams, ThePluginSettlesOnFiftyBlocksOfSilence)
{
    TrTest::FakePlugin plugin (names);
    // Even with nothing to set, 50 blocks of 512 samples of silence on two channels run through
    // the plugin.
    applyParams (plugin, {});

    EXPECT_EQ (plugin.processCalls.load(), 50);
    EXPECT_EQ (plugin.largestBlock.load(), 512);
    EXPECT_EQ (plugin.channelsSeen.load(), 2);
    EXPECT_FALSE (plugin.heardSound.load());
}
