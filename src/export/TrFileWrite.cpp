/*
 * Sends export writes through TrSafeFiles: the target is checked, its folder is made, and the
 * content is built in memory by the caller's writer before being handed over in one piece.
 * Failures come back as Results whose message names the path.
 */
#include "TrFileWrite.h"

#include "base/TrSafeFiles.h"

juce::Result TrFileWrite::replace (const juce::File& target, const std::function<bool (juce::OutputStream&)>& write, mode_t mode)
{
    // The refusal check runs before anything is created, so a refused target leaves no new folder
    // behind.
    if (const auto refusal = TrSafeFiles::whyNotReplaceable (target); refusal.isNotEmpty())
        return juce::Result::fail (couldNotWrite (target) + ": " + refusal);

    const auto folder = target.getParentDirectory();
    if (const auto made = folder.createDirectory(); made.failed())
        return juce::Result::fail ("Could not create " + folder.getFullPathName() + ": " + made.getErrorMessage());

    // The content is made in memory first, so a writer that fails leaves nothing on the disk.
    juce::MemoryOutputStream content;
    if (! write (content))
        return juce::Result::fail (couldNotWrite (target));

    if (const auto problem = TrSafeFiles::replaceWith (target, content.getData(), content.getDataSize(), mode); problem.isNotEmpty())
        return juce::Result::fail (couldNotWrite (target) + ": " + problem);
    return juce::Result::ok();
}

juce::Result TrFileWrite::replaceWithText (const juce::File& target, const juce::String& text, mode_t mode)
{
    return replace (target, [&text] (juce::OutputStream& out) {
        // Writes the UTF-8 bytes without the terminating null; the stream's bool result decides
        // whether the write succeeded.
        return out.write (text.toRawUTF8(), text.getNumBytesAsUTF8());
    }, mode);
}

juce::String TrFileWrite::couldNotWrite (const juce::File& target)
{
    return "Could not write " + target.getFullPathName();
}
