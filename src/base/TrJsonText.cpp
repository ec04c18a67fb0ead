#include "TrJsonText.h"

#include <string>

juce::String TrJsonText::of (const juce::var& value, int maximumDecimalPlaces)
{
    const auto written = juce::JSON::toString (value, false, maximumDecimalPlaces);
    if (! written.contains ("\\a"))
        return written;

    // Outside strings the writer puts no backslash; inside them every backslash starts an escape,
    // so a pair at a time is read as one. UTF-8 keeps ASCII bytes out of longer characters.
    const std::string utf8 = written.toStdString();
    std::string text;
    text.reserve (utf8.size() + 16);
    for (size_t i = 0; i < utf8.size(); ++i)
    {
        if (utf8[i] != '\\' || i + 1 == utf8.size())
        {
            text += utf8[i];
            continue;
        }

        const auto escaped = utf8[++i];
        if (escaped == 'a')
            text += "\\u0007";
        else
            (text += '\\') += escaped;
    }
    return juce::String::fromUTF8 (text.data(), static_cast<int> (text.size()));
}
