/*
 * Collects one JSON report per bench run. begin creates the root object and moves stdout aside, so
 * everything else printed during the run goes to stderr. set and fail then fill in members, and
 * finish stamps the status, puts stdout back and writes the document there as one line. The
 * helpers build member values, turning figures that are not finite or were not measured into null.
 */
#include "TrBenchJson.h"

#include "base/TrJsonText.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace TrBenchJson
{
namespace
{
struct Document
{
    juce::DynamicObject::Ptr root;
    int reportFd = -1;
};

// Never destroyed: an exit forced by a plugin still finds it after static objects are gone.
Document& document()
{
    static auto* d = new Document();
    return *d;
}
}

void begin (const juce::String& mode)
{
    auto& d = document();
    // A second begin keeps the first document and the first redirection.
    if (d.root != nullptr)
        return;

    d.root = new juce::DynamicObject();
    d.root->setProperty ("mode", mode);
    d.root->setProperty ("status", juce::var());
    d.root->setProperty ("error", juce::var());

    // Anything already buffered reaches the real stdout before the swap. reportFd then holds the
    // real stdout while stdout points at stderr, so only the report ends up on stdout.
    std::fflush (stdout);
    d.reportFd = dup (STDOUT_FILENO);
    dup2 (STDERR_FILENO, STDOUT_FILENO);
}

bool active()
{
    return document().root != nullptr;
}

void set (const juce::String& key, const juce::var& value)
{
    if (auto& root = document().root)
        root->setProperty (key, value);
}

void fail (const juce::String& error)
{
    auto& root = document().root;
    // Only the first error is kept; later failures do not overwrite it.
    if (root != nullptr && root->getProperty ("error").isVoid())
        root->setProperty ("error", error);
}

void finish (int status)
{
    auto& d = document();
    if (d.root == nullptr)
        return;

    d.root->setProperty ("status", status);
    const auto text = TrJsonText::of (juce::var (d.root.get())) + "\n";

    // Text still buffered for stderr is flushed before stdout is put back.
    std::fflush (stdout);
    dup2 (d.reportFd, STDOUT_FILENO);
    close (d.reportFd);
    // Clearing root turns later calls into no-ops and makes active() false.
    d.root = nullptr;

    const auto* utf8 = text.toRawUTF8();
    // write may take only part of the text, so the loop resumes where it stopped and gives up on
    // an error.
    for (size_t written = 0, length = std::strlen (utf8); written < length;)
    {
        const auto n = write (STDOUT_FILENO, utf8 + written, length - written);
        if (n <= 0)
            break;
        written += static_cast<size_t> (n);
    }
}

juce::var figure (double value, int decimals)
{
    // Infinities and NaN become null in the document.
    if (! std::isfinite (value))
        return {};

    // Rounds to the given decimals: 1.23456 at 2 gives 123.456, then 123, then 1.23. Adding 0.0
    // turns a rounded -0.0 into 0.0.
    const auto scale = std::pow (10.0, decimals);
    return std::round (value * scale) / scale + 0.0;
}

juce::var decibels (double value, int decimals)
{
    // Values at or below the not-measured sentinel become null instead of a number.
    return value <= TrSentinel::notMeasuredDb ? juce::var() : figure (value, decimals);
}

void settings (double sampleRate, const juce::StringArray& assignments, std::initializer_list<std::pair<const char*, juce::var>> own)
{
    auto* o = new juce::DynamicObject();
    o->setProperty ("sample_rate_hz", sampleRate);
    for (const auto& [key, value] : own)
        o->setProperty (key, value);

    juce::Array<juce::var> params;
    for (const auto& a : assignments)
        params.add (a);
    o->setProperty ("params", params);
    set ("settings", juce::var (o));
}

juce::var object (std::initializer_list<std::pair<const char*, juce::var>> members)
{
    auto* o = new juce::DynamicObject();
    for (const auto& [key, value] : members)
        o->setProperty (key, value);
    return juce::var (o);
}

juce::var array (const juce::Array<juce::var>& values)
{
    return juce::var (values);
}

juce::var verdict (const TrVerdict::Verdict& v)
{
    // An empty detail is written as null.
    return object ({ { "grade", TrVerdict::gradeName (v.grade) },
                     { "text", v.text },
                     { "detail", v.detail.isEmpty() ? juce::var() : juce::var (v.detail) } });
}

juce::var plugin (const TrPluginSlot& slot)
{
    const auto& d = slot.description;
    return object ({ { "name", d.name }, { "format", d.pluginFormatName }, { "path", d.fileOrIdentifier }, { "layout", slotLayoutName (slot) } });
}
}
