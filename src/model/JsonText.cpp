#include "model/JsonText.h"

#include <cstdio>

bool jsonNestingWithin (const juce::String& text, int maxDepth)
{
    int depth = 0;
    bool inString = false;
    bool escaped = false;

    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;

        if (inString)
        {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;

            continue;
        }

        if (c == '"')
            inString = true;
        else if (c == '[' || c == '{')
        {
            if (++depth > maxDepth)
                return false;
        }
        else if (c == ']' || c == '}')
            --depth;
    }

    return true;
}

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
        juce::FileOutputStream out (temporaryFile);

        if (! out.openedOk() || ! out.write (data, numBytes))
            return false;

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
