#include "base/FileTrash.h"

#include "base/AtomicFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
/** A folder of the trash, made private to the user when it has to be made. */
bool makePrivateFolder (const juce::File& folder)
{
    return folder.isDirectory() || ::mkdir (folder.getFullPathName().toRawUTF8(), 0700) == 0 || folder.isDirectory();
}

/** The path as the record stores it: bytes outside the characters a URL keeps as they are become
    %XX, so that any file name survives the line-based record. */
juce::String escapedPath (const juce::String& path)
{
    static const char* const hexDigits = "0123456789ABCDEF";
    juce::String escaped;

    for (const char* p = path.toRawUTF8(); *p != 0; ++p)
    {
        const auto byte = (unsigned char) *p;
        const bool letterOrDigit = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9');
        if (letterOrDigit || std::strchr ("/-_.!~*'()", byte) != nullptr)
            escaped << (char) byte;
        else
            escaped << '%' << hexDigits[byte >> 4] << hexDigits[byte & 15];
    }

    return escaped;
}

juce::String localTimeNow()
{
    const std::time_t now = std::time (nullptr);
    std::tm local {};
    char text[32] {};
    localtime_r (&now, &local);
    std::strftime (text, sizeof (text), "%Y-%m-%dT%H:%M:%S", &local);
    return text;
}

/** Writes the whole text to a newly created file; false when the file exists already (errno is
    then EEXIST) or cannot be written, leaving nothing behind in the second case. */
bool createRecord (const juce::File& record, const juce::String& text)
{
    const auto path = record.getFullPathName();
    const int fd = ::open (path.toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0)
        return false;

    const auto* bytes = text.toRawUTF8();
    const auto size = std::strlen (bytes);
    const bool written = ::write (fd, bytes, size) == (ssize_t) size;
    const bool closed = ::close (fd) == 0;

    if (written && closed)
        return true;

    record.deleteFile();
    errno = EIO;
    return false;
}
} // namespace

juce::File homeTrashFolder()
{
    const auto dataHome = juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {});
    const auto base = juce::File::isAbsolutePath (dataHome)
                          ? juce::File (dataHome)
                          : juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".local/share");
    return base.getChildFile ("Trash");
}

juce::String moveFileToTrash (const juce::File& file)
{
    const auto path = file.getFullPathName();
    if (! file.existsAsFile())
        return "Couldn't move " + path + " to the trash: it is not a file, or it no longer exists.";

    const auto trash = homeTrashFolder();
    const auto files = trash.getChildFile ("files");
    const auto info = trash.getChildFile ("info");
    trash.getParentDirectory().createDirectory();

    if (! makePrivateFolder (trash) || ! makePrivateFolder (files) || ! makePrivateFolder (info))
        return "Couldn't move " + path + " to the trash: the trash folder " + trash.getFullPathName() + " could not be made.";

    const auto record = "[Trash Info]\nPath=" + escapedPath (path) + "\nDeletionDate=" + localTimeNow() + "\n";

    // The record is created first and exclusively: it reserves the name against other programs
    // trashing at the same moment.
    for (int n = 1; n <= 10000; ++n)
    {
        const auto name = n == 1 ? file.getFileName()
                                 : file.getFileNameWithoutExtension() + " " + juce::String (n) + file.getFileExtension();
        const auto recordFile = info.getChildFile (name + ".trashinfo");
        const auto target = files.getChildFile (name);

        if (! createRecord (recordFile, record))
        {
            if (errno == EEXIST)
                continue;
            return "Couldn't move " + path + " to the trash: its record " + recordFile.getFullPathName() + " could not be written ("
                   + juce::String (std::strerror (errno)) + ").";
        }

        if (target.exists())
        {
            recordFile.deleteFile();
            continue;
        }

        if (std::rename (path.toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0)
            return {};

        const int renameError = errno;

        if (renameError != EXDEV)
        {
            recordFile.deleteFile();
            return "Couldn't move " + path + " to the trash folder " + files.getFullPathName() + " ("
                   + juce::String (std::strerror (renameError)) + ").";
        }

        // The trash lies on another file system: a whole copy goes in before the file goes.
        juce::String problem;
        if (! copyFileAtomically (file, target))
            problem = "it could not be copied into " + files.getFullPathName() + " on the other disk";
        else if (! file.deleteFile())
            problem = "it could not be removed from its folder";
        else
            return {};

        target.deleteFile();
        recordFile.deleteFile();
        return "Couldn't move " + path + " to the trash: " + problem + ".";
    }

    return "Couldn't move " + path + " to the trash: no free name was left in " + files.getFullPathName() + ".";
}
