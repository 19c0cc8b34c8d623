#pragma once
// The per-user data folder and the preset library on disk: category folders under "Presets",
// one XML file per preset. Message thread only.

#include <juce_core/juce_core.h>

/** User application-data directory + "Quillon Works" + "Tarnwick". */
juce::String getDataFolder();

/** The preset root: data folder + "Presets". */
juce::File getPresetRoot();

/** Creates the maker folder, the data folder and the preset root where missing. */
void ensureFolders();

/** True for a name that may become one path component on every system the plug-in runs on, with
    the ".xml" of a preset added: not empty or blank only, not "." or "..", no path separators, no
    control characters, none of < > : " | ? *, at most maximumNameBytes UTF-8 bytes, and (on
    Windows) no trailing dot or blank and no device name. Every name it accepts can be saved. */
bool isPlainName (const juce::String& name);

/** The longest name in UTF-8 bytes: a component holds 255, and a preset adds ".xml". */
constexpr int maximumNameBytes = 255 - 4;

/** Category folders directly inside the preset root, by full folder name, sorted ignoring case.
    Only folders whose names are plain names are listed, so every entry can be loaded. */
juce::StringArray listCategories();

/** Preset names ("*.xml" files, without the extension) directly inside a category folder ("" is the
    preset root), sorted ignoring case; only names that can be loaded back are listed. */
juce::StringArray listPresets (const juce::String& category);

juce::String nextPresetName (const juce::String& category, const juce::String& current);
juce::String previousPresetName (const juce::String& category, const juce::String& current);

/** The file of a preset, or an invalid File when category or name are not plain names
    (an empty category stands for the preset root itself). */
juce::File presetFile (const juce::String& category, const juce::String& name);

/** A real preset is a few kilobytes; anything bigger than this is not one of ours and is not read. */
constexpr juce::int64 maximumPresetFileBytes = 1 << 20;

/** Replaces the content of `target` so that it holds either its old content or all of `data`,
    never a mix: the bytes go to a temporary file in the same folder, are flushed to the disk,
    and the temporary file is then renamed over the target. On any failure the target is left
    alone and the temporary file removed. Creates missing parent folders. */
bool replaceFileAtomically (const juce::File& target, const void* data, size_t numBytes);

/** Reads a whole regular file (links followed) of at most maxBytes into `content`. Fails for
    anything else, so a device, a pipe or a huge file is never read or waited on. */
bool readFileLimited (const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& content);

/** Whether readFileLimited would read the file: a regular file (links followed) of at most maxBytes. */
bool isReadableRegularFile (const juce::File& file, juce::int64 maxBytes);

/** A preset file's text in the blob form setStateInformation takes (the plug-in's own way of loading
    a preset). False, with the reason, for a file that cannot be read. */
bool readPresetFileAsBlob (const juce::File& file, juce::MemoryBlock& blob, juce::String& refusal);

/** True when the bytes are well-formed UTF-8 without a zero byte. JUCE's string and XML/JSON readers
    trust their input to be UTF-8 and read past the end of a buffer that is not, so text from files
    and hosts is checked with this first. */
bool isCleanUtf8 (const char* text, size_t numBytes) noexcept;
