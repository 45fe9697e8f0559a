/*
 * Turns command-line paths into files, refuses outputs that would overwrite an input or each
 * other, and writes a result so that its target changes in a single step. inputsOf collects what a
 * command reads, and checkOutputs compares that list with the outputs by file identity rather than
 * by spelling. A ReplacingFile is then used in a fixed order: the constructor reserves a temporary
 * name, write fills it and commit renames it. Problems go to failRuntime with the option's name in
 * front.
 */
#include "Paths.h"

#include "HostError.h"
#include "hosting/HostedPlugin.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace BrisvaneHost
{
namespace
{
    // An inode number is unique only within its device, so both fields have to match.
    struct FileIdentity
    {
        dev_t device;
        ino_t inode;

        bool operator== (const FileIdentity& other) const noexcept { return device == other.device && inode == other.inode; }
    };

    /** The file a path leads to, through any links; nothing when there is none. */
    std::optional<FileIdentity> identityOf (const juce::File& file)
    {
        struct stat info;

        // A missing file is not the only way here: a dangling link or a folder that may not be
        // searched gives no identity either.
        if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0)
            return std::nullopt;

        return FileIdentity{ info.st_dev, info.st_ino };
    }

    /** The same file, or the same name in the same folder for one that does not exist yet. */
    bool sameTarget (const juce::File& a, const juce::File& b)
    {
        const auto idA = identityOf (a), idB = identityOf (b);

        if (idA.has_value() && idB.has_value())
            return *idA == *idB;

        if (idA.has_value() != idB.has_value())
            return false;

        // Neither file exists yet, so the folders are compared by identity: out/a.wav and
        // link/a.wav match when link leads to out. Without has_value, two missing folders would
        // compare equal as empty optionals.
        const auto folderA = identityOf (a.getParentDirectory()), folderB = identityOf (b.getParentDirectory());
        return folderA.has_value() && folderA == folderB && a.getFileName() == b.getFileName();
    }

    juce::String errnoText() { return juce::String::fromUTF8 (std::strerror (errno)); }

    void checkFolderOf (const NamedPath& output)
    {
        const auto folder = output.file.getParentDirectory();

        if (! folder.exists())
            failRuntime (output.name + ": the folder " + folder.getFullPathName() + " does not exist");

        if (! folder.isDirectory())
            failRuntime (output.name + ": " + folder.getFullPathName() + " is not a folder");
    }
} // namespace

juce::File resolvePath (const juce::String& path)
{
    // getChildFile takes an absolute path as it stands, so only a relative one depends on the
    // working folder.
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

std::vector<NamedPath> inputsOf (const Args& args)
{
    std::vector<NamedPath> inputs;

    if (! args.getPositional().isEmpty())
        inputs.push_back ({ "the bundle's module", Hosting::moduleFileOf (resolvePath (args.getPositional()[0])) });

    for (const char* option : { "in", "state-in", "preset-file" })
        if (const auto path = args.get (option))
            inputs.push_back ({ juce::String ("--") + option, resolvePath (*path) });

    return inputs;
}

void checkOutputs (const std::vector<NamedPath>& outputs, const std::vector<NamedPath>& inputs)
{
    for (size_t i = 0; i < outputs.size(); ++i)
    {
        const auto& output = outputs[i];
        const auto path = output.file.getFullPathName();

        if (output.file.isDirectory())
            failRuntime (output.name + ": " + path + " is a folder");

        checkFolderOf (output);

        // Empty for an output that is still to be created; the loop tests has_value so that it
        // does not "match" an input that is missing too.
        const auto identity = identityOf (output.file);

        for (const auto& input : inputs)
            if (identity.has_value() && identity == identityOf (input.file))
                failRuntime (output.name + ": " + path + " is the same file as " + input.name
                             + (input.file == output.file ? juce::String() : " (" + input.file.getFullPathName() + ")")
                             + "; it would be overwritten");

        // Looking back at earlier outputs only takes each pair once: for three outputs 1-0, 2-0,
        // 2-1.
        for (size_t j = 0; j < i; ++j)
            if (sameTarget (output.file, outputs[j].file))
                failRuntime (output.name + ": " + path + " is the same file as " + outputs[j].name);
    }
}

void checkOutputFolder (const NamedPath& folder)
{
    if (folder.file.existsAsFile())
        failRuntime (folder.name + ": " + folder.file.getFullPathName() + " is a file, not a folder");

    if (! folder.file.isDirectory())
        checkFolderOf (folder);
}

//==============================================================================
ReplacingFile::ReplacingFile (NamedPath targetPath)
    : target (std::move (targetPath))
{
    const auto folder = target.file.getParentDirectory();

    // Keep the permissions of a file that is replaced; a new one gets the usual 0666 less the umask.
    struct stat existing;
    const bool replacing = ::stat (target.file.getFullPathName().toRawUTF8(), &existing) == 0 && S_ISREG (existing.st_mode);

    for (int attempt = 0; attempt < 100; ++attempt)
    {
        const auto name = "." + target.file.getFileName() + "." + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()) + ".tmp";
        const auto candidate = folder.getChildFile (name);
        // O_EXCL fails on a name already taken, so no existing file is opened or truncated. Only
        // that failure (EEXIST) is worth another random name; other errors would just repeat.
        const int fd = ::open (candidate.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);

        if (fd >= 0)
        {
            // The umask cuts the mode given to open but not the one given to fchmod: with umask
            // 022, replacing a 0660 file starts at 0644 and ends at 0660. The mask 07777 drops the
            // file type bits of st_mode.
            if (replacing)
                (void) ::fchmod (fd, existing.st_mode & 07777);

            ::close (fd);
            temporary = candidate;
            return;
        }

        if (errno != EEXIST)
            break;
    }

    failRuntime (target.name + ": cannot write in the folder " + folder.getFullPathName() + " (" + errnoText() + ")");
}

ReplacingFile::~ReplacingFile()
{
    if (! committed && temporary != juce::File())
        ::unlink (temporary.getFullPathName().toRawUTF8());
}

void ReplacingFile::write (const void* data, size_t size) const
{
    // FileOutputStream starts at the end of an existing file, so a second call would append to the
    // first.
    juce::FileOutputStream out (temporary);

    if (out.openedOk())
    {
        out.write (data, size);
        out.flush(); // and fsync, so that the rename never publishes a file the disk lacks
    }

    // Tested after the flush, since buffered bytes can fail as late as that.
    if (! out.openedOk() || out.getStatus().failed())
        failRuntime (target.name + ": writing " + target.file.getFullPathName() + " failed ("
                     + out.getStatus().getErrorMessage() + ")");
}

void ReplacingFile::commit()
{
    // rename works only within one file system, which is why the temporary file lives beside its
    // target.
    if (::rename (temporary.getFullPathName().toRawUTF8(), target.file.getFullPathName().toRawUTF8()) != 0)
    {
        if (errno == EISDIR)
            failRuntime (target.name + ": " + target.file.getFullPathName() + " is a folder");

        failRuntime (target.name + ": cannot replace " + target.file.getFullPathName() + " (" + errnoText() + ")");
    }

    // Set only after the rename worked, so a failed commit still leaves the temporary file to the
    // destructor.
    committed = true;
}
} // namespace BrisvaneHost
