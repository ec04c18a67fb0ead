/*
 * Builds a TrBundleStamp by walking a bundle's directory tree. For each regular file it records
 * the path relative to the bundle, the size and the modification time in nanoseconds. The list is
 * sorted, so two walks of the same files compare equal whatever order they went in.
 */
#include "TrBundleStamp.h"

#include <algorithm>
#include <filesystem>
#include <sys/stat.h>

namespace
{
constexpr int deepest = 6;
constexpr size_t mostFiles = 4000;
}

TrBundleStamp TrBundleStamp::of (const juce::File& bundle)
{
    namespace fs = std::filesystem;
    TrBundleStamp stamp;
    std::error_code error;
    const fs::path root (bundle.getFullPathName().toStdString());
    fs::recursive_directory_iterator it (root, fs::directory_options::skip_permission_denied, error), end;
    for (; ! error && it != end && stamp.files.size() < mostFiles; it.increment (error))
    {
        // Entries at depth 6 are still listed, but are not descended into; the walk also stops at
        // 4000 files or at the first error.
        if (it.depth() >= deepest)
            it.disable_recursion_pending();

        struct stat info {};
        if (lstat (it->path().c_str(), &info) != 0 || ! S_ISREG (info.st_mode))
            continue;
        stamp.files.emplace_back (it->path().lexically_relative (root).string(), static_cast<long long> (info.st_size),
                                  static_cast<long long> (info.st_mtim.tv_sec) * 1000000000LL + info.st_mtim.tv_nsec);
    }
    std::sort (stamp.files.begin(), stamp.files.end());
    return stamp;
}
