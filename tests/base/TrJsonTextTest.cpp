/*
 * Checks that TrJsonText::of writes JSON that the strict reader TrTest::strictJson accepts and
 * reads back unchanged. The first test covers each special character alone and amid text, placed
 * both in an object property and in an array before a plain element. The second checks that
 * numbers, nested objects and void properties come out exactly as juce::JSON::toString writes them
 * in its multi-line form. That means at most 15 decimal places when no count is given, and the
 * given count otherwise.
 */
#include "TrStrictJson.h"
#include "base/TrJsonText.h"

#include <gtest/gtest.h>

TEST (JsonText, EverySpecialCharacterOnItsOwnReadsBackAsItWasWritten)
{
    const struct
    {
        // Used only in failure messages, so a failing case can be told apart from the others.
        const char* label;
        juce::String text;
    } cases[] {
        { "quote", "\"" },
        { "backslash", "\\" },
        { "backslash before an a", "\\a" },
        { "slash", "/" },
        { "line feed", "\n" },
        { "carriage return", "\r" },
        { "tab", "\t" },
        { "backspace", "\b" },
        { "form feed", "\f" },
        { "bell", juce::String::charToString (7) },
        { "bell amid text", "Amp " + juce::String::charToString (7) + " Sim" },
        { "start of heading", juce::String::charToString (1) },
        { "unit separator", juce::String::charToString (0x1f) },
        { "delete", juce::String::charToString (0x7f) },
        { "comma", "," },
        { "accented letter", juce::String::fromUTF8 ("\xc3\xa9") },
        { "beyond the basic plane", juce::String::charToString (0x1f600) },
        { "empty", "" },
    };

    for (const auto& c : cases)
    {
        juce::DynamicObject::Ptr object (new juce::DynamicObject());
        object->setProperty ("name", c.text);
        // The same text also goes in as an array element before "after", so an escape that ran
        // past the closing quote or the comma would corrupt or lose the second element.
        object->setProperty ("names", juce::Array<juce::var> { c.text, "after" });
        const auto text = TrJsonText::of (juce::var (object.get()));

        juce::String error;
        // The strict reader's error text is empty on success and names the problem otherwise.
        const auto read = TrTest::strictJson (text, error);
        // ASSERT ends the whole test at the first unreadable case, since the reads below it would
        // only fail again; the written text is printed to show the bad escape.
        ASSERT_EQ (error, "") << c.label << ": " << text;
        EXPECT_EQ (read["name"].toString(), c.text) << c.label << ": " << text;
        EXPECT_EQ (read["names"][0].toString(), c.text) << c.label;
        EXPECT_EQ (read["names"][1].toString(), "after") << c.label;
    }
}

TEST (JsonText, NumbersAndNestingAreWrittenAsJuceWritesThem)
{
    juce::DynamicObject::Ptr inner (new juce::DynamicObject());
    // Nineteen significant digits, more than the writer keeps, so the comparison below also checks
    // that the rounding matches.
    inner->setProperty ("x", 0.1234567890123456789);
    // A void property checks that missing values are written the way JUCE writes them.
    inner->setProperty ("missing", juce::var());
    juce::DynamicObject::Ptr outer (new juce::DynamicObject());
    outer->setProperty ("inner", juce::var (inner.get()));
    outer->setProperty ("count", 3);
    const juce::var document (outer.get());

    // The default precision must equal JUCE's with 15 decimal places, and an explicit count must
    // be passed through unchanged.
    EXPECT_EQ (TrJsonText::of (document), juce::JSON::toString (document, false, 15));
    EXPECT_EQ (TrJsonText::of (document, 4), juce::JSON::toString (document, false, 4));

    juce::String error;
    const auto read = TrTest::strictJson (TrJsonText::of (document), error);
    ASSERT_EQ (error, "");
    // The tolerance matches the 15 decimal places the written text keeps.
    EXPECT_NEAR (static_cast<double> (read["inner"]["x"]), 0.1234567890123456789, 1e-15);
    EXPECT_EQ (static_cast<int> (read["count"]), 3);
}
