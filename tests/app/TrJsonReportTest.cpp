/*
 * Runs each report mode with `--json` and requires standard output to be a single JSON document
 * with a shared envelope: `mode`, `status`, `error`, `settings`, `plugin` and a `verdict` holding
 * a grade and text. Failures must also come out as documents, with `status` 1 and the bare error
 * text. Names containing quotes, backslashes or control characters must still parse under
 * `strictJson`. Finally, the examples in `docs/json.md` are run on this build's fixtures, and
 * their member paths must match what the program writes, in both directions.
 */
#include "TrChildProcess.h"
#include "TrStrictJson.h"
#include "TrTestPaths.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
juce::String bundle (const juce::String& name)
{
    return TrTest::fixture (name).getFullPathName();
}

/** Runs a mode with --json; the whole of standard output must be one JSON document. */
juce::var runJson (juce::StringArray args, int& status)
{
    args.add ("--json");
    const auto r = TrTest::runTestrig (args);
    status = r.exitStatus;
    juce::var document;
    const auto parsed = juce::JSON::parse (r.output, document);
    EXPECT_TRUE (parsed.wasOk()) << parsed.getErrorMessage() << "\n" << r.output;
    return document;
}
}

TEST (JsonReport, EveryModePrintsOneDocumentWithItsFigures)
{
    // The nine cases cover the nine report modes, one invocation each.
    const auto soft = bundle ("TestrigSoftClip");
    const auto wire = bundle ("TestrigFixture");
    const struct
    {
        juce::StringArray args;
        const char* figure; // one member of "results" every run of the mode has
    } cases[] {
        { { "--bench", soft }, "thd_db" },
        { { "--bench-thd", soft, "--points", "2" }, "points" },
        { { "--bench-imd", soft }, "imd_db" },
        { { "--bench-curve", wire }, "measured_latency_samples" },
        { { "--bench-null", wire, soft }, "null_depth_db" },
        { { "--bench-dyn", bundle ("TestrigCompressor"), "--runs", "1" }, "runs" },
        { { "--bench-perf", wire, "--seconds", "0.25" }, "blocks" },
        { { "--bench-checks", wire }, "reported_latency_samples" },
        { { "--bench-checkup", soft }, "honest" },
    };

    for (const auto& c : cases)
    {
        const auto label = c.args.joinIntoString (" ");
        int status = -1;
        const auto d = runJson (c.args, status);
        EXPECT_EQ (status, 0) << label;
        EXPECT_EQ (d["mode"].toString(), c.args[0]) << label;
        // A success shows up in three places: exit status 0, `status` 0 inside the document, and
        // an `error` member that is null, which JUCE parses as a void var.
        EXPECT_EQ (static_cast<int> (d["status"]), 0) << label;
        EXPECT_TRUE (d["error"].isVoid()) << label << ": " << d["error"].toString();
        // No `--sr` is given, so every mode is expected to run at 48000 Hz.
        EXPECT_EQ (static_cast<double> (d["settings"]["sample_rate_hz"]), 48000.0) << label;
        // The null mode compares two plugins, so its plugin block is `plugin_a`.
        const auto plugin = c.args[0] == "--bench-null" ? d["plugin_a"] : d["plugin"];
        EXPECT_EQ (plugin["format"].toString(), "VST3") << label;
        EXPECT_EQ (plugin["layout"].toString(), "stereo") << label;
        EXPECT_TRUE (d["results"].hasProperty (c.figure)) << label;
        EXPECT_TRUE (juce::StringArray ({ "none", "good", "ok", "warn", "bad" }).contains (d["verdict"]["grade"].toString())) << label;
        EXPECT_TRUE (d["verdict"]["text"].toString().isNotEmpty()) << label;
    }
}

TEST (JsonReport, FiguresAreTheMeasuredOnesAndNullWhereNothingWasMeasured)
{
    int status = -1;
    // The `Delay` value is expected to give a delay of exactly 100 samples, both measured and
    // reported. `settings.params` echoes the `--param` string verbatim.
    const auto checks = runJson ({ "--bench-checks", bundle ("TestrigFixture"), "--param", "Delay=0.000762939453125" }, status);
    EXPECT_EQ (static_cast<double> (checks["results"]["measured_latency_samples"]), 100.0);
    EXPECT_EQ (static_cast<int> (checks["results"]["reported_latency_samples"]), 100);
    EXPECT_TRUE (checks["results"]["bypass_null_db"].isDouble());
    EXPECT_EQ (checks["settings"]["params"][0].toString(), "Delay=0.000762939453125");

    const auto dyn = runJson ({ "--bench-dyn", bundle ("TestrigCompressor"), "--runs", "1" }, status);
    const auto run = dyn["results"]["runs"][0];
    EXPECT_EQ (run["shape"].toString(), "compressor");
    EXPECT_EQ (static_cast<double> (run["threshold_db"]), -20.0);
    EXPECT_EQ (static_cast<double> (run["ratio"]), 4.0);
    EXPECT_TRUE (dyn["results"]["consistent"]);

    // A wire does not compress, so its shape is `linear` and the dynamics figures it cannot have
    // are written as JSON null.
    const auto wire = runJson ({ "--bench-dyn", bundle ("TestrigFixture"), "--runs", "1" }, status);
    EXPECT_EQ (wire["results"]["runs"][0]["shape"].toString(), "linear");
    EXPECT_TRUE (wire["results"]["runs"][0]["threshold_db"].isVoid()) << "a wire has no threshold: null, not a number";
    EXPECT_TRUE (wire["results"]["runs"][0]["attack_ms"].isVoid());
}

TEST (JsonReport, FailuresAreDocumentsWithTheirErrorAndStatus)
{
    // In JSON the error is the bare message, without the `error: ` prefix or the newline of the
    // text report. For example, `File not found: /nonexistent/x.vst3` arrives here without either.
    const struct
    {
        juce::StringArray args;
        const char* error;
    } cases[] {
        { { "--bench-checks", "" }, "usage: TESTRIG --bench-checks <plugin> [--sr rate]" },
        { { "--bench", bundle ("TestrigFixture"), "--bogus" }, "unknown option --bogus" },
        { { "--bench-curve", "/nonexistent/x.vst3" }, "File not found: /nonexistent/x.vst3" },
        { { "--bench-null", bundle ("TestrigFixture"), "/nonexistent/b.vst3" }, "slot B: File not found: /nonexistent/b.vst3" },
        { { "--bench", bundle ("TestrigNaN") }, "plugin produced non-finite output (NaN/inf)" },
        { { "--bench-dyn", bundle ("TestrigNaN"), "--runs", "1" }, "run 1: plugin produced non-finite output (NaN/inf)" },
        { { "--bench", bundle ("TestrigFixture"), "--param", "Mode=" + juce::String (TrTest::fixtureMode ("Exit"), 9) },
          "the plugin ended the process" },
    };

    for (const auto& c : cases)
    {
        const auto label = c.args.joinIntoString (" ");
        int status = -1;
        const auto d = runJson (c.args, status);
        EXPECT_EQ (status, 1) << label;
        EXPECT_EQ (static_cast<int> (d["status"]), 1) << label;
        EXPECT_EQ (d["error"].toString(), c.error) << label;
    }
}

TEST (JsonReport, NamesWithAnyCharacterLeaveTheDocumentReadable)
{
    // A parameter's name and a plugin's path come from outside; each special character on its own.
    const juce::String names[] { "\"", "\\", "\n", "\t", juce::String::charToString (7), juce::String::charToString (1), "," };
    for (const auto& name : names)
    {
        const juce::StringArray asParameter { "--bench", bundle ("TestrigFixture"), "--param", name + "=0.5", "--json" };
        const juce::StringArray asPath { "--bench-curve", "/nonexistent/" + name + ".vst3", "--json" };
        for (const auto& args : { asParameter, asPath })
        {
            // The label shows the name's UTF-8 bytes in hex so that control characters stay
            // readable in a failure message.
            const auto label = juce::String::toHexString (name.toRawUTF8(), static_cast<int> (name.getNumBytesAsUTF8())) + " in " + args[0];
            const auto r = TrTest::runTestrig (args);
            juce::String error;
            // `strictJson` puts its complaint into `error`, and an empty string means the output
            // parsed.
            const auto d = TrTest::strictJson (r.output, error);
            ASSERT_EQ (error, "") << label << "\n" << r.output;
            EXPECT_EQ (static_cast<int> (d["status"]), 1) << label;
            // The error must contain the raw name, which shows that the escaping round-trips.
            EXPECT_TRUE (d["error"].toString().contains (name)) << label << ": " << d["error"].toString();
        }
    }
}

namespace
{
/** Every member path of a document, an array's elements as "[]": the shape a reader relies on. */
void collectMembers (const juce::var& value, const juce::String& path, std::set<juce::String>& members)
{
    if (auto* object = value.getDynamicObject())
    {
        for (const auto& property : object->getProperties())
        {
            const auto member = path + "." + property.name.toString();
            members.insert (member);
            collectMembers (property.value, member, members);
        }
    }
    else if (auto* array = value.getArray())
    {
        for (const auto& element : *array)
            collectMembers (element, path + "[]", members);
    }
}

// Starts from an empty path, so every entry begins with a dot.
std::set<juce::String> membersOf (const juce::var& document)
{
    std::set<juce::String> members;
    collectMembers (document, {}, members);
    return members;
}
}

TEST (JsonReport, TheDocumentedExamplesParseAndHaveTheMembersTheProgramWrites)
{
    // Each example is located by its `<summary><code>TESTRIG ` tag. The fenced json block that
    // follows is taken as its document.
    const auto docs = TrTest::sourceRoot().getChildFile ("docs/json.md").loadFileAsString();
    const juce::String commandStart ("<summary><code>TESTRIG ");
    int examples = 0;
    // `rest` moves past each tag it finds, so the loop runs once per example and `examples` counts
    // them.
    for (auto rest = docs; rest.contains (commandStart); ++examples)
    {
        rest = rest.fromFirstOccurrenceOf (commandStart, false, false);
        // The command text excludes `TESTRIG `, so its first token is the mode flag.
        const auto command = rest.upToFirstOccurrenceOf ("</code>", false, false);
        const auto example = rest.fromFirstOccurrenceOf ("```json\n", false, false).upToFirstOccurrenceOf ("\n```", false, false);

        juce::String error;
        const auto documented = TrTest::strictJson (example, error);
        ASSERT_EQ (error, "") << command;

        // The example's command, run on the fixtures this build made.
        auto args = juce::StringArray::fromTokens (command, " ", "");
        // Documented paths such as `build/fixtures/TestrigFixture.vst3` become
        // `fixture("TestrigFixture")`: the prefix and the extension are both removed.
        for (auto& arg : args)
            if (arg.startsWith ("build/fixtures/"))
                arg = TrTest::fixture (arg.fromFirstOccurrenceOf ("build/fixtures/", false, false).upToLastOccurrenceOf (".", false, false))
                          .getFullPathName();
        const auto r = TrTest::runTestrig (args);
        const auto written = TrTest::strictJson (r.output, error);
        ASSERT_EQ (error, "") << command << "\n" << r.output;

        EXPECT_EQ (documented["mode"].toString(), args[0]) << command;
        const auto documentedMembers = membersOf (documented);
        const auto writtenMembers = membersOf (written);
        // Members are compared in both directions, so the example can neither leave out a member
        // the program writes nor list one it does not write.
        for (const auto& m : writtenMembers)
            EXPECT_TRUE (documentedMembers.count (m) > 0) << command << ": the example lacks " << m;
        for (const auto& m : documentedMembers)
            EXPECT_TRUE (writtenMembers.count (m) > 0) << command << ": the program does not write " << m;
    }
    // Nine examples match the nine modes covered by the first test.
    EXPECT_EQ (examples, 9) << "one example per report mode with --json";
}
