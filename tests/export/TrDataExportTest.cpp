/*
 * Checks the JSON and CSV text that TrDataExport builds from a chart model, readout rows and
 * verdicts, and the files it writes. One shared model carries a name full of CSV and JSON special
 * characters, a tiny negative, a NaN and a long decimal. A local RFC 4180 reader splits the CSV so
 * that every special name can be shown to stay one field. A file size limit makes a write fail
 * partway, which shows the old file is kept.
 */
#include "export/TrDataExport.h"
#include "export/TrFileWrite.h"

#include "TrFileSizeLimit.h"
#include "TrStrictJson.h"

#include <gtest/gtest.h>

namespace
{
// The values cover formatting edges. -0.0000004 prints as -0.000000 at six decimals, and NaN
// becomes null in JSON and nan in CSV. x = 12345.6789125 rounds to 12345.678913 in CSV, while JSON
// keeps it whole. The second trace has no name.
TrChart::Model model()
{
    TrChart::Model m;
    m.yAxis.label = "dB re fundamental";
    TrChart::Trace a;
    a.name = "A  Alpha, \"the\" clipper";
    a.points = { { 1000.0, -0.0000004 }, { 2000.0, std::nan ("") }, { 12345.6789125, -60.25 } };
    m.traces.push_back (a);
    TrChart::Trace unnamed;
    unnamed.points = { { 1.0, 2.0 } };
    m.traces.push_back (unnamed);
    return m;
}

// The chip names test how keys are made. A repeated THD becomes thd_2, and "THD+N @ 1 kHz" becomes
// thd+n___1_khz. A chip with no name gives no key, and each flagged chip adds a _flag key,
// including DC whose number is 0. The second row carries only an error.
std::vector<ReadoutRow> rows()
{
    ReadoutRow r;
    r.slot = 0;
    r.chips = { { "THD", "0.250 %" }, { "THD", "-52.0 dB" }, { "ALIAS", "-40.0 dB", 3, "audible" }, { "POLARITY", "INVERTED", 4, "" },
                { "THD+N @ 1 kHz", "x" }, { "", "Identical" }, { "DC", "-200.0 dB", 0, "floor" } };
    ReadoutRow failed;
    failed.slot = 1;
    failed.error = "aborted";
    return { r, failed };
}

/** The fields of each record of CSV text as RFC 4180 has them: quoted fields may hold commas,
    doubled quotes and line breaks; records end with CRLF. */
std::vector<juce::StringArray> csvRecords (const juce::String& text)
{
    std::vector<juce::StringArray> records;
    juce::StringArray fields;
    juce::String field;
    bool quoted = false;
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        if (quoted)
        {
            if (c == '"' && *p == '"')
            {
                field += "\"";
                ++p;
            }
            else if (c == '"')
                quoted = false;
            else
                field += juce::String::charToString (c);
        }
        else if (c == '"' && field.isEmpty())
            quoted = true;
        else if (c == ',')
        {
            fields.add (field);
            field.clear();
        }
        else if (c == '\r' && *p == '\n')
        {
            ++p;
            fields.add (field);
            field.clear();
            records.push_back (fields);
            fields.clear();
        }
        else
            field += juce::String::charToString (c);
    }
    return records;
}

// A new, empty folder in the temp directory; the caller must delete it.
juce::File temporaryFolder()
{
    auto f = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("testrig-export", "");
    f.createDirectory();
    return f;
}
}

TEST (DataExport, JsonCarriesEveryPartInOrderWithDistinctKeysAndNullForNonNumbers)
{
    const std::vector<TrVerdict::SlotVerdict> verdicts { { -1, { TrVerdict::Grade::warn, "Audibly different", "" } } };
    const auto text = TrDataExport::jsonText (model(), rows(), verdicts, "HARMONICS", "48 kHz - left ch");
    EXPECT_TRUE (text.contains ("\r\n"));

    // juce::JSON keeps properties in the order it read them, so the key list below proves the
    // order in which they were written.
    const auto doc = juce::JSON::parse (text);
    auto* root = doc.getDynamicObject();
    ASSERT_NE (root, nullptr);
    juce::StringArray keys;
    for (const auto& p : root->getProperties())
        keys.add (p.name.toString());
    EXPECT_EQ (keys.joinIntoString (","), "tool,analyzer,settings,xAxis,yAxis,traces,metrics,verdicts");
    EXPECT_EQ (doc["tool"].toString(), "TESTRIG");
    EXPECT_EQ (doc["yAxis"].toString(), "dB re fundamental");

    const auto& trace = doc["traces"][0];
    EXPECT_EQ (trace["label"].toString(), "A  Alpha, \"the\" clipper");
    EXPECT_TRUE (trace["y"][1].isVoid()) << "NaN is written as null";
    EXPECT_DOUBLE_EQ (static_cast<double> (trace["x"][2]), 12345.6789125);

    const auto& metric = doc["metrics"][0];
    keys.clear();
    for (const auto& p : metric.getDynamicObject()->getProperties())
        keys.add (p.name.toString());
    EXPECT_EQ (keys.joinIntoString (","), "slot,thd,thd_2,alias,alias_flag,polarity,polarity_flag,thd+n___1_khz,dc,dc_flag");
    EXPECT_EQ (metric["thd"].toString(), "0.250 %") << "the percentage survives";
    EXPECT_EQ (metric["thd_2"].toString(), "-52.0 dB");
    EXPECT_EQ (metric["polarity_flag"].toString(), "problem");
    EXPECT_EQ (metric["dc_flag"].toString(), "floor") << "information flags are written too";
    EXPECT_EQ (doc["metrics"][1]["error"].toString(), "aborted");

    EXPECT_EQ (static_cast<int> (doc["verdicts"][0]["slot"]), -1);
    EXPECT_EQ (doc["verdicts"][0]["grade"].toString(), "warn");
    EXPECT_FALSE (doc["verdicts"][0].getDynamicObject()->hasProperty ("detail"));
}

TEST (DataExport, CsvHasOneQuotedSafeLinePerPointWithSixDecimals)
{
    // Splitting on LF alone leaves each CR at the end of its line. The expectations below then
    // check for CRLF line ends.
    const auto lines = juce::StringArray::fromTokens (TrDataExport::csvText (model()), "\n", "");
    ASSERT_EQ (lines.size(), 6) << "header, four points, and the empty rest after the last line end";
    EXPECT_EQ (lines[0], "trace,x,y\r");
    EXPECT_EQ (lines[1], "\"A  Alpha, \"\"the\"\" clipper\",1000.000000,-0.000000\r");
    EXPECT_EQ (lines[2], "\"A  Alpha, \"\"the\"\" clipper\",2000.000000,nan\r");
    EXPECT_EQ (lines[3], "\"A  Alpha, \"\"the\"\" clipper\",12345.678913,-60.250000\r");
    // A trace with no name is written under the fallback name trace.
    EXPECT_EQ (lines[4], "trace,1.000000,2.000000\r");

    EXPECT_EQ (TrDataExport::csvText (TrChart::Model()), "trace,x,y\r\n");
}

TEST (DataExport, WritesCreateTheFolderAndAFullDiskLeavesTheOldFileAlone)
{
    const auto folder = temporaryFolder();
    const auto target = folder.getChildFile ("deeper/data.json");
    // exportCsv creates the missing deeper folder and returns the file it wrote. On failure it
    // returns an empty File, as the end of this test shows.
    EXPECT_EQ (TrDataExport::exportCsv (model(), target), target);
    EXPECT_TRUE (target.loadFileAsString().startsWith ("trace,x,y"));

    // A file size limit stands in for a full disk: the write fails, SIGXFSZ ignored.
    const auto old = target.loadFileAsString();
    auto result = juce::Result::ok();
    // Ten thousand bytes overrun the 64-byte limit, so the write fails partway through.
    ASSERT_TRUE (TrTest::withFileSizeLimit (64, [&] { result = TrFileWrite::replaceWithText (target, juce::String::repeatedString ("0123456789", 1000)); }));

    EXPECT_TRUE (result.failed());
    EXPECT_TRUE (result.getErrorMessage().startsWith ("Could not write " + target.getFullPathName())) << result.getErrorMessage();
    EXPECT_EQ (target.loadFileAsString(), old);
    EXPECT_EQ (target.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"), 1);
    EXPECT_EQ (target.getParentDirectory().findChildFiles (juce::File::findFiles, false, ".*").size(), 0) << "no temporary file left";

    // An unwritable place is reported, not claimed.
    EXPECT_EQ (TrDataExport::exportCsv (model(), juce::File ("/proc/testrig/data.csv")), juce::File());
    folder.deleteRecursively();
}

TEST (DataExport, ATraceNameWithAnyOneSpecialCharacterStaysOneField)
{
    // Each name holds one character that CSV or JSON has to quote or escape, including a bell
    // character. Two realistic names with a comma and with quotes follow.
    const juce::String names[] { ",", "\"", "\n", "\r", "\r\n", "\\", "\t", juce::String::charToString (7), "A  Amp,Sim", "B  \"Fat\" EQ" };
    for (const auto& name : names)
    {
        // The hex of the name's UTF-8 bytes labels any failure, because control characters would
        // not show in the message.
        const auto label = juce::String::toHexString (name.toRawUTF8(), static_cast<int> (name.getNumBytesAsUTF8()));
        TrChart::Model m;
        TrChart::Trace t;
        t.name = name;
        t.points = { { 100.0, -1.5 }, { 200.0, 2.25 } };
        m.traces.push_back (t);

        // A header plus two points make three records of three fields each. Reading back the name
        // and the last y shows that neither the field nor any later field shifted.
        const auto records = csvRecords (TrDataExport::csvText (m));
        ASSERT_EQ (records.size(), 3u) << label;
        for (const auto& record : records)
            EXPECT_EQ (record.size(), 3) << label << ": " << record.joinIntoString ("|");
        EXPECT_EQ (records[1][0], name) << label;
        EXPECT_EQ (records[2][2], "2.250000") << label;

        juce::String error;
        // The same name is also passed as analyzer and settings, and the whole output must pass
        // TrTest::strictJson with no error.
        const auto json = TrTest::strictJson (TrDataExport::jsonText (m, {}, {}, name, name), error);
        ASSERT_EQ (error, "") << label;
        EXPECT_EQ (json["traces"][0]["label"].toString(), name) << label;
        EXPECT_EQ (json["analyzer"].toString(), name) << label;
        EXPECT_EQ (json["settings"].toString(), name) << label;
    }
}
