#include "TrScanApart.h"

#include "TrHostProcess.h"

namespace
{
// The last line of a describing process that ended as it should; a crash report has none.
constexpr const char* endLine = "TESTRIG scan end";
}

juce::String TrScanApart::describe (const juce::String& bundle)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, bundle);

    juce::XmlElement list ("KNOWNPLUGINS");
    for (auto* d : found)
        list.addChildElement (d->createXml().release());
    return list.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()) + "\n" + endLine;
}

bool TrScanApart::findPluginTypesFor (juce::AudioPluginFormat& format, juce::OwnedArray<juce::PluginDescription>& result,
                                      const juce::String& fileOrIdentifier)
{
    if (format.getName() != juce::VST3PluginFormat::getFormatName())
    {
        format.findAllTypesForFile (result, fileOrIdentifier);
        return true;
    }

    juce::ChildProcess child;
    if (! child.start (juce::StringArray { TrHostProcess::executable().getFullPathName(), modeFlag, fileOrIdentifier },
                       juce::ChildProcess::wantStdOut))
        return false;

    // Read while it runs: a plugin that prints much would otherwise block on a full pipe.
    juce::MemoryOutputStream output;
    const auto deadline = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (timeoutMs);
    char buffer[4096];
    while (! shouldExit() && juce::Time::getMillisecondCounter() < deadline)
    {
        const auto got = child.readProcessOutput (buffer, sizeof (buffer));
        if (got > 0)
            output.write (buffer, static_cast<size_t> (got));
        else if (! child.isRunning())
            break;
        else
            juce::Thread::sleep (5);
    }
    // One that hangs is blacklisted; one stopped because the scan is ending is not.
    if (child.isRunning())
    {
        child.kill();
        return shouldExit();
    }

    const auto lines = juce::StringArray::fromLines (output.toString());
    const auto end = lines.indexOf (endLine);
    if (end < 1)
        return false;

    if (const auto xml = juce::parseXML (lines[end - 1]); xml != nullptr)
        for (auto* e : xml->getChildIterator())
        {
            auto d = std::make_unique<juce::PluginDescription>();
            if (d->loadFromXml (*e))
                result.add (std::move (d));
        }
    return true;
}
