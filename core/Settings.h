#pragma once
// The one per-user preference outside projects: the editor's scaling, in "Settings.json" in the
// data folder. One value per process, shared by every instance. Message thread only.

#include <juce_core/juce_core.h>

/** The editor's scaling in percent; 100 until a settings file says otherwise. */
extern int uiScaling;

/** Reads "Settings.json" into uiScaling, creating the file (with the current value) when missing. */
void loadSettings();

/** Writes uiScaling to "Settings.json". */
void saveSettings();
