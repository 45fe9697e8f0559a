#include "PresetFiles.h"

#include "state/UntrustedXml.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
bool writeAll (int fd, const char* data, size_t size) noexcept
{
    while (size > 0)
    {
        const auto written = ::write (fd, data, size);

        if (written < 0)
        {
            if (errno == EINTR)
                continue;

            return false;
        }

        data += written;
        size -= (size_t) written;
    }

    return true;
}
} // namespace

namespace PresetFiles
{
// Preset files are small and local, but a name in the folder can be anything: a FIFO would
// block the message thread in open(), /dev/zero would never end. Only regular files of at
// most maxTextBytes are read.
std::optional<juce::String> readPresetText (const juce::File& file)
{
    struct stat info;

    if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0 || ! S_ISREG (info.st_mode))
        return {};

    juce::FileInputStream in (file);

    if (in.failedToOpen())
        return {};

    juce::MemoryBlock data;

    if (in.readIntoMemoryBlock (data, (ssize_t) UntrustedXml::maxTextBytes + 1) > UntrustedXml::maxTextBytes)
        return {};

    // As juce::parseXML (File) reads it: UTF-8, UTF-16 with a byte-order mark, or else
    // Windows-1252. The zero bytes after the data are for JUCE, which reads one byte past a
    // file that holds nothing but a UTF-8 byte-order mark.
    const auto size = (int) data.getSize();
    data.append ("\0\0", 2);
    return juce::String::createStringFromData (data.getData(), size);
}

/** Replaces target with the bytes given, whole or not at all. They go to a new hidden file
    beside it, are flushed to the disk and only then renamed over the target; a save that
    fails or is cut short leaves the old file as it was. The temporary name does not end in
    ".tvpre", so it is never listed as a preset, even when a crash leaves it behind. (JUCE's
    XmlElement::writeTo (File) names its temporary file "<name>_temp<hex>.tvpre", and falls back
    to copying over the target when the rename fails.) */
bool replaceFileWhole (const juce::File& target, const void* data, size_t size)
{
    const auto folder = target.getParentDirectory();
    juce::Random random;
    juce::File temporary;
    int fd = -1;

    for (int attempt = 0; attempt < 8 && fd < 0; ++attempt)
    {
        temporary = folder.getChildFile (".save-" + juce::String::toHexString (random.nextInt64()) + ".tmp");
        fd = ::open (temporary.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);

        if (fd < 0 && errno != EEXIST)
            return false;
    }

    if (fd < 0)
        return false;

    auto ok = writeAll (fd, static_cast<const char*> (data), size) && ::fsync (fd) == 0;
    ok = (::close (fd) == 0) && ok;
    ok = ok && ::rename (temporary.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0;

    if (! ok)
    {
        ::unlink (temporary.getFullPathName().toRawUTF8());
        return false;
    }

    // The rename itself reaches the disk with the folder. Wholeness does not depend on it.
    const auto folderFd = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);

    if (folderFd >= 0)
    {
        ::fsync (folderFd);
        ::close (folderFd);
    }

    return true;
}
} // namespace PresetFiles
