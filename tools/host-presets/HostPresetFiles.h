#pragma once
// The two preset formats that hosts list in their own preset browsers, made from a state blob of
// the plug-in (what getStateInformation writes):
//
//   .vstpreset  the VST3 preset file: "VST3", format version 1, the audio component's class ID as
//               32 hex digits, the offset of the chunk list; a "Comp" chunk holding the state the
//               component's setState reads (our blob as it is), an "Info" chunk with the meta
//               information hosts show, then the chunk list ("List", count, id/offset/size).
//   LV2         a pset:Preset whose state carries the blob under the property the LV2 wrapper
//               reads back (plug-in URI + ":StateString", JUCE's MemoryBlock text encoding).

#include <juce_core/juce_core.h>

namespace host_presets
{
/** The VST3 class ID of the audio component as the JUCE wrapper declares it (the same four
    numbers on every platform), written as a preset file writes it. */
juce::String componentClassId();

/** A whole .vstpreset file for `stateBlob`. */
juce::MemoryBlock makeVstPreset (const juce::MemoryBlock& stateBlob);

/** Text for a Turtle string literal between double quotes. */
juce::String turtleString (const juce::String& text);

/** Lower-case ASCII letters and digits with single '-' between words ("Kicks - Hard" gives
    kicks-hard); "preset" when nothing is left. Used in URIs and file names. */
juce::String slug (const juce::String& text);

struct Lv2Preset
{
    juce::String category, label, slugPath;   // slugPath: "kicks-hard/berlin-club-kick", unique
    juce::MemoryBlock stateBlob;
};

/** Writes manifest.ttl and one .ttl per preset into `bundle`; false on a write failure. */
bool writeLv2Bundle (const juce::File& bundle, const juce::String& pluginUri, const std::vector<Lv2Preset>& presets);
} // namespace host_presets
