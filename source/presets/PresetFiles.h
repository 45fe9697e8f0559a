// Reading and writing user preset files: only regular files of a bounded size are read, and a
// save replaces its file whole or not at all.
#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace PresetFiles
{
/** The text of a preset file, decoded as juce::parseXML (File) would decode it. Nothing for a
    name that is not a regular file, or a file larger than UntrustedXml::maxTextBytes. */
std::optional<juce::String> readPresetText (const juce::File& file);

/** Writes the bytes to a new hidden file beside target, flushes it to the disk and renames it
    over target. False, with the old file untouched, when any step fails. */
bool replaceFileWhole (const juce::File& target, const void* data, size_t size);
} // namespace PresetFiles
