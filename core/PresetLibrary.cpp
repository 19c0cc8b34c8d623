#include "core/PresetLibrary.h"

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
    if (name.isEmpty() || name == "." || name == "..")
        return false;
    for (auto c : name)
        if (c < 32 || c == 127)
            return false;
    if (name.containsAnyOf ("/\\"))
        return false;
    return juce::File::createLegalFileName (name) == name;
}

juce::File presetFile (const juce::String& category, const juce::String& name)
{
    if (! isPlainName (name) || (category.isNotEmpty() && ! isPlainName (category)))
        return {};
    auto folder = category.isEmpty() ? getPresetRoot() : getPresetRoot().getChildFile (category);
    return folder.getChildFile (name + ".xml");
}

juce::StringArray listCategories()
{
    juce::StringArray names;
    for (const auto& entry : juce::RangedDirectoryIterator (getPresetRoot(), false, "*", juce::File::findDirectories))
        names.add (entry.getFile().getFileName());
    names.sort (true);
    return names;
}

juce::StringArray listPresets (const juce::String& category)
{
    juce::StringArray names;
    if (category.isNotEmpty() && ! isPlainName (category))
        return names;
    const auto folder = category.isEmpty() ? getPresetRoot() : getPresetRoot().getChildFile (category);
    if (! folder.isDirectory())
        return names;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*.xml", juce::File::findFiles))
        names.add (entry.getFile().getFileNameWithoutExtension());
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
