/*
 * Asks stat for a file's modification time, following symbolic links.
 */
#include "base/FileModificationTime.h"

#include <sys/stat.h>

int64_t fileModificationTimeMs (const juce::File& file)
{
    const auto path = file.getFullPathName();
    struct stat info {};

    if (path.isEmpty() || ::stat (path.toRawUTF8(), &info) != 0)
        return 0;

    // 2 s and 345678901 ns give 2345.
    return (int64_t) info.st_mtim.tv_sec * 1000 + (int64_t) info.st_mtim.tv_nsec / 1000000;
}
