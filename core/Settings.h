#pragma once
// The one per-user preference outside projects: the editor's scaling, in "Settings.json" in the
// data folder. One value per process, shared by every instance. Message thread only.

#include <juce_core/juce_core.h>

/** The editor's scaling in percent; 100 until a settings file says otherwise. */
extern int uiScaling;

/** The smallest and largest choices of the scaling menu; a stored value beyond them is brought to
    the nearer one when read. */
constexpr int minimumUiScaling = 75;
constexpr int maximumUiScaling = 150;

/** Reads "Settings.json" into uiScaling, creating the file (with the current value) when missing.
    A file that is not a JSON object with a numeric "UiScaling" changes nothing. */
void loadSettings();

/** Writes uiScaling to "Settings.json" (atomically: the old file stays whole if writing fails). */
void saveSettings();
