#include "core/PresetLibrary.h"

#include <cstdio>

#if ! JUCE_WINDOWS
 #include <sys/stat.h>
#endif

juce::String getDataFolder()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("Quillon Works")
        .getChildFile ("Tarnwick")
        .getFullPathName();
}

juce::File getPresetRoot() { return juce::File (getDataFolder()).getChildFile ("Presets"); }

void ensureFolders()
{
    const auto maker = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("Quillon Works");
    for (const auto& folder : { maker, juce::File (getDataFolder()), getPresetRoot() })
        if (! folder.isDirectory())
            folder.createDirectory();
}

bool isPlainName (const juce::String& name)
{
    // A blank name would be saved, but reads back as "" (the XML reader drops blank text).
    if (name.trim().isEmpty() || name == "." || name == "..")
        return false;

    for (auto c : name)
        if (c < 32 || c == 127)
            return false;

    // Path separators of every system, and the characters Windows and macOS volumes refuse: a
    // library saved here must survive being copied to another machine.
    if (name.containsAnyOf ("/\\<>:\"|?*"))
        return false;

    // One path component holds at most 255 bytes on the common file systems, ".xml" included.
    if (name.getNumBytesAsUTF8() > static_cast<size_t> (maximumNameBytes))
        return false;

   #if JUCE_WINDOWS
    if (name.endsWithChar ('.') || name.endsWithChar (' '))
        return false;
    static const juce::StringArray deviceNames { "CON", "PRN", "AUX", "NUL",
                                                 "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7", "COM8", "COM9",
                                                 "LPT1", "LPT2", "LPT3", "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9" };
    if (deviceNames.contains (name.upToFirstOccurrenceOf (".", false, false).trimEnd(), true))
        return false;
   #endif

    return true;
}

namespace
{
juce::File categoryFolder (const juce::String& category)
{
    return category.isEmpty() ? getPresetRoot() : getPresetRoot().getChildFile (category);
}
} // namespace

juce::File presetFile (const juce::String& category, const juce::String& name)
{
    if (! isPlainName (name) || (category.isNotEmpty() && ! isPlainName (category)))
        return {};
    return categoryFolder (category).getChildFile (name + ".xml");
}

juce::StringArray listCategories()
{
    juce::StringArray names;
    const auto root = getPresetRoot();
    if (! root.isDirectory())
        return names;

    // The full folder name: "Vol. 2" must list as "Vol. 2", or it could never be loaded again.
    for (const auto& entry : juce::RangedDirectoryIterator (root, false, "*", juce::File::findDirectories))
    {
        const auto name = entry.getFile().getFileName();
        if (isPlainName (name))
            names.add (name);
    }
    names.sort (true);
    return names;
}

juce::StringArray listPresets (const juce::String& category)
{
    juce::StringArray names;
    if (category.isNotEmpty() && ! isPlainName (category))
        return names;
    const auto folder = categoryFolder (category);
    if (! folder.isDirectory())
        return names;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*.xml", juce::File::findFiles))
    {
        // Only what loads: a pipe, a dangling link or an oversized file would list and then fail.
        const auto name = entry.getFile().getFileNameWithoutExtension();
        if (presetFile (category, name) != juce::File() && isReadableRegularFile (entry.getFile(), maximumPresetFileBytes))
            names.add (name);
    }
    names.sort (true);
    return names;
}

juce::String nextPresetName (const juce::String& category, const juce::String& current)
{
    const auto names = listPresets (category);
    if (names.isEmpty())
        return {};
    const int index = names.indexOf (current, false);
    if (index < 0 || index == names.size() - 1)
        return names[0];
    return names[index + 1];
}

juce::String previousPresetName (const juce::String& category, const juce::String& current)
{
    const auto names = listPresets (category);
    if (names.isEmpty())
        return {};
    const int index = names.indexOf (current, false);
    if (index < 0)
        return names[0];
    if (index == 0)
        return names[names.size() - 1];
    return names[index - 1];
}

bool replaceFileAtomically (const juce::File& target, const void* data, size_t numBytes)
{
    if (target == juce::File() || target.isDirectory() || (data == nullptr && numBytes > 0))
        return false;

    const auto folder = target.getParentDirectory();
    if (! folder.createDirectory().wasOk())
        return false;

    // Hidden, and not "*.xml", so a temporary left behind by a crash never lists as a preset; and
    // short whatever the target's name, so every name that may be saved fits in the folder.
    juce::File temporary;
    for (int attempt = 0; attempt < 16 && (temporary == juce::File() || temporary.exists()); ++attempt)
        temporary = folder.getChildFile (".tarnwick-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()) + ".tmp");
    if (temporary.exists())
        return false;

    bool written = false;
    {
        juce::FileOutputStream out (temporary);
        if (out.openedOk())
        {
            written = (numBytes == 0 || out.write (data, numBytes));
            out.flush();   // fsync: the bytes are on the disk before the rename makes them the file
            written = written && out.getStatus().wasOk();
        }
    }

    if (! written || temporary.getSize() != static_cast<juce::int64> (numBytes))
    {
        temporary.deleteFile();
        return false;
    }

   #if JUCE_WINDOWS
    // No atomic replace through the C library here; JUCE's move is the nearest.
    const bool renamed = temporary.moveFileTo (target);
   #else
    // rename() swaps the directory entry in one step: readers see the old file or the new one.
    const bool renamed = std::rename (temporary.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0;
   #endif

    if (! renamed)
        temporary.deleteFile();
    return renamed;
}

bool isReadableRegularFile (const juce::File& file, juce::int64 maxBytes)
{
   #if ! JUCE_WINDOWS
    struct stat info {};
    if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0 || ! S_ISREG (info.st_mode))
        return false;
   #else
    if (! file.existsAsFile())
        return false;
   #endif
    return file.getSize() <= maxBytes;
}

bool readFileLimited (const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& content)
{
    content.reset();
    if (! isReadableRegularFile (file, maxBytes))
        return false;

    juce::FileInputStream in (file);
    if (! in.openedOk())
        return false;
    // The size may change between the check and the read: read one byte more than allowed to see it.
    in.readIntoMemoryBlock (content, static_cast<ssize_t> (maxBytes + 1));
    if (static_cast<juce::int64> (content.getSize()) > maxBytes)
    {
        content.reset();
        return false;
    }
    return true;
}

bool readPresetFileAsBlob (const juce::File& file, juce::MemoryBlock& blob, juce::String& refusal)
{
    juce::MemoryBlock content;
    if (! readFileLimited (file, maximumPresetFileBytes, content))
    {
        refusal = file.exists() ? "not a regular file, unreadable, or larger than a preset can be" : "no such file";
        return false;
    }

    juce::MemoryOutputStream out (blob, false);
    out.writeInt (0x21324356);   // the binary XML form's "VC2!"
    out.writeInt (static_cast<int> (content.getSize()));
    out.write (content.getData(), content.getSize());
    out.writeByte (0);
    return true;
}

bool isCleanUtf8 (const char* text, size_t numBytes) noexcept
{
    const auto* p = reinterpret_cast<const unsigned char*> (text);
    const auto* end = p + numBytes;
    while (p < end)
    {
        const unsigned c = *p++;
        if (c == 0)
            return false;
        if (c < 0x80)
            continue;

        int extra = 0;
        unsigned minimum = 0;
        if (c >= 0xc2 && c <= 0xdf)      { extra = 1; minimum = 0x80; }
        else if (c >= 0xe0 && c <= 0xef) { extra = 2; minimum = 0x800; }
        else if (c >= 0xf0 && c <= 0xf4) { extra = 3; minimum = 0x10000; }
        else
            return false;   // a continuation byte without a lead, an overlong lead, or beyond U+10FFFF

        if (end - p < extra)
            return false;
        unsigned code = c & (0x3fu >> extra);
        for (int i = 0; i < extra; ++i)
        {
            if ((p[i] & 0xc0) != 0x80)
                return false;
            code = (code << 6) | (p[i] & 0x3fu);
        }
        if (code < minimum || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
            return false;
        p += extra;
    }
    return true;
}
