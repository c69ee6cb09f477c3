/*
 * Both functions finish the new content in a hidden file beside the target, which keeps the
 * closing rename on one file system. Each early return leaves the target untouched, and
 * TemporaryFile's destructor deletes what was left behind.
 */
#include "base/AtomicFile.h"

#include <cstdio>

namespace
{
// rename() replaces the target in one step: readers see either the old file or the new one.
bool renameOver (const juce::File& temporaryFile, const juce::File& target)
{
    return std::rename (temporaryFile.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0;
}
} // namespace

bool replaceFileAtomically (const juce::File& target, const void* data, size_t numBytes)
{
    if (target.getFullPathName().isEmpty() || target.isDirectory())
        return false;

    juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);
    const auto temporaryFile = temporary.getFile();

    {
        // The inner scope closes the stream before the rename.
        juce::FileOutputStream out (temporaryFile);

        if (! out.openedOk() || ! out.write (data, numBytes))
            return false;

        // write() may only fill the stream's buffer, so a full disk can first show in the status
        // after this flush.
        out.flush();

        if (out.getStatus().failed())
            return false;
    }

    return renameOver (temporaryFile, target);
}

bool copyFileAtomically (const juce::File& source, const juce::File& target)
{
    if (target.getFullPathName().isEmpty() || target.isDirectory())
        return false;

    juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);
    return source.copyFileTo (temporary.getFile()) && renameOver (temporary.getFile(), target);
}
