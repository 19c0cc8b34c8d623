#pragma once
// Shared by the host tests: loading the built VST3, and what they compare against: the factory
// library's XML files, read as plain XML (the host side shares no code with the plug-in), and the
// preset name inside a state blob.

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>
#include <memory>
#include <vector>

namespace host_support
{
/** The built VST3 bundle, instantiated as a DAW instantiates it. */
inline std::unique_ptr<juce::AudioPluginInstance> loadVst3 (double rate = 48000.0, int block = 512)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, TARNWICK_VST3_BUNDLE);
    if (types.isEmpty())
        return nullptr;
    juce::String error;
    return format.createInstanceFromDescription (*types[0], rate, block, error);
}

inline const juce::File presetLibrary { TARNWICK_SOURCE_DIR "/presets" };
inline const juce::File hostPresets { TARNWICK_BINARY_DIR "/host-presets" };

struct LibraryPreset
{
    juce::File file;
    juce::String presetName;                 // what the plug-in's bar shows once it is loaded
    std::map<juce::String, float> values;    // by parameter ID
};

inline LibraryPreset readLibraryPreset (const juce::File& file)
{
    LibraryPreset preset { file, {}, {} };
    if (auto xml = juce::XmlDocument::parse (file))
    {
        for (auto* param : xml->getChildWithTagNameIterator ("PARAM"))
            preset.values[param->getStringAttribute ("id")] = (float) param->getDoubleAttribute ("value");
        if (auto* name = xml->getChildByName ("PresetName"))
            preset.presetName = name->getAllSubText();
    }
    return preset;
}

/** Every preset of the library, in a stable order. */
inline std::vector<LibraryPreset> libraryPresets()
{
    std::vector<LibraryPreset> result;
    auto files = presetLibrary.findChildFiles (juce::File::findFiles, true, "*.xml");
    files.sort();
    for (const auto& file : files)
        result.push_back (readLibraryPreset (file));
    return result;
}

/** The "PresetName" inside a state blob of the plug-in (binary XML, trailing data ignored). */
inline juce::String presetNameInBlob (const juce::MemoryBlock& blob)
{
    if (auto xml = juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize()))
        if (auto* name = xml->getChildByName ("PresetName"))
            return name->getAllSubText();
    return "(no preset name in the state)";
}

/** `values` as the opposite half of the range, so that a load that sets nothing cannot pass. */
inline float awayFrom (float value) { return value > 0.5f ? 0.0f : 1.0f; }
} // namespace host_support
