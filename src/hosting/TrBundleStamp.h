#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <tuple>
#include <vector>

/** What a plugin bundle's files look like on disk: each regular file's path in the bundle, size
    and modification time. A new build of the plugin changes it. Links are not followed, and a
    bundle of more than a few thousand files is read only that far. */
struct TrBundleStamp
{
    static TrBundleStamp of (const juce::File& bundle);

    bool operator== (const TrBundleStamp& other) const { return files == other.files; }
    bool operator!= (const TrBundleStamp& other) const { return files != other.files; }

    std::vector<std::tuple<std::string, long long, long long>> files;
};
