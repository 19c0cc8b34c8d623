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

/** True for a name that may become one path component: not empty, not "." or "..", no path
    separators, no control characters, nothing the file system refuses. */
bool isPlainName (const juce::String& name);

juce::StringArray listCategories();
juce::StringArray listPresets (const juce::String& category);
juce::String nextPresetName (const juce::String& category, const juce::String& current);
juce::String previousPresetName (const juce::String& category, const juce::String& current);

/** The file of a preset, or an invalid File when category or name are not plain names
    (an empty category stands for the preset root itself). */
juce::File presetFile (const juce::String& category, const juce::String& name);
