#pragma once
// The offline tools build processors, which read and may create the user's data folder. A tool's
// work must not depend on or change the user's presets and settings, so it runs with a private,
// empty home; the caller deletes the folder when done.

#include <juce_core/juce_core.h>

#include <cstdlib>

namespace tools
{
inline juce::File makePrivateHome (const char* name)
{
    const auto home = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile (name, "", false);
    home.createDirectory();
    ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    ::setenv ("XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName().toRawUTF8(), 1);
    return home;
}
} // namespace tools
