// Where the subcommands read and write. Every output is checked before anything is read: its
// folder must exist, it must not be a folder, and it must not be the same file as an input or
// as another output. It is then written under a temporary name beside its target and renamed
// over it only when complete, so a failed or interrupted write leaves whatever was there whole.
#pragma once

#include "Args.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace BrisvaneHost
{
/** A path as given on the command line, relative to the working folder. */
juce::File resolvePath (const juce::String& path);

/** A file with what named it on the command line ("--out", "--in"), for messages. */
struct NamedPath
{
    juce::String name;
    juce::File file;
};

/** The files a command reads: the module in the bundle (the first operand) and whichever of
    --in, --state-in and --preset-file are given. */
std::vector<NamedPath> inputsOf (const Args&);

/** Throws a HostError (exit 1) for an output that is a folder, whose folder does not exist, or
    that is the same file as an input or an earlier output. Files are compared by device and
    inode, so links and ".." count; an output that does not exist yet by its folder and name. */
void checkOutputs (const std::vector<NamedPath>& outputs, const std::vector<NamedPath>& inputs);

/** Throws unless the folder exists, or does not and its parent does (so that it can be made
    without making any other). */
void checkOutputFolder (const NamedPath& folder);

/** A new file beside its target, under a hidden name no other file has, that replaces the
    target only on commit(). Unless committed, it is removed when this goes. */
class ReplacingFile
{
public:
    /** Creates the empty temporary file; throws a HostError when the folder takes no file. */
    explicit ReplacingFile (NamedPath target);
    ~ReplacingFile();

    const juce::File& getTemporaryFile() const noexcept { return temporary; }
    const NamedPath& getTarget() const noexcept { return target; }

    /** Writes the whole content into the temporary file and flushes it to the disk. */
    void write (const void* data, size_t size) const;

    /** Renames the temporary file over the target. rename(2) is atomic and never replaces a
        folder. Throws a HostError when it fails. */
    void commit();

private:
    NamedPath target;
    juce::File temporary;
    bool committed = false;

    JUCE_DECLARE_NON_COPYABLE (ReplacingFile)
};
} // namespace BrisvaneHost
