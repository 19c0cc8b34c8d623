#pragma once
// Shared by the state, preset, settings and factory-library tests: a clean data folder per test
// (the test main points HOME at a private folder that every test of the executable shares), small
// file helpers, and a listing of every file under HOME to prove what a test did or did not touch.

#include "core/PluginProcessor.h"
#include "core/PresetLibrary.h"
#include "core/Settings.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <cmath>
#include <map>
#include <string>

namespace preset_test
{
inline juce::File dataFolder() { return juce::File (getDataFolder()); }
inline juce::File home() { return juce::File::getSpecialLocation (juce::File::userHomeDirectory); }

inline void writeText (const juce::File& file, const juce::String& text)
{
    file.getParentDirectory().createDirectory();
    ASSERT_TRUE (file.replaceWithText (text, false, false, nullptr)) << file.getFullPathName();
}

inline juce::String readText (const juce::File& file) { return file.loadFileAsString(); }

/** Every file below a folder with its content, keyed by path relative to the folder. */
inline std::map<std::string, std::string> snapshot (const juce::File& folder)
{
    std::map<std::string, std::string> files;
    if (! folder.isDirectory())
        return files;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFiles))
    {
        juce::MemoryBlock data;
        entry.getFile().loadFileAsData (data);
        files[entry.getFile().getRelativePathFrom (folder).toStdString()] = data.toString().toStdString();
    }
    return files;
}

/** Every file under HOME that is not inside the data folder. */
inline std::map<std::string, std::string> filesOutsideDataFolder()
{
    auto files = snapshot (home());
    const auto prefix = dataFolder().getRelativePathFrom (home()).toStdString() + "/";
    for (auto it = files.begin(); it != files.end();)
        it = it->first.rfind (prefix, 0) == 0 ? files.erase (it) : std::next (it);
    return files;
}

/** The blob form of a preset file's text, as the host would hand it over. */
inline juce::MemoryBlock blobOf (const juce::String& xmlText)
{
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    const auto utf8 = xmlText.toUTF8();
    out.writeInt (static_cast<int> (utf8.sizeInBytes() - 1));
    out.write (utf8.getAddress(), utf8.sizeInBytes() - 1);
    out.writeByte (0);
    return out.getMemoryBlock();
}

inline juce::MemoryBlock stateOf (TarnwickAudioProcessor& processor)
{
    juce::MemoryBlock blob;
    processor.getStateInformation (blob);
    return blob;
}

/** The XML text inside a state blob (what a preset file holds). */
inline juce::String xmlTextOf (const juce::MemoryBlock& blob)
{
    if (blob.getSize() <= 9)
        return {};
    return juce::String::fromUTF8 (static_cast<const char*> (blob.getData()) + 8, static_cast<int> (blob.getSize() - 9));
}

inline std::array<float, tarnwick::numParameters> valuesOf (TarnwickAudioProcessor& processor)
{
    std::array<float, tarnwick::numParameters> values {};
    for (int i = 0; i < tarnwick::numParameters; ++i)
        values[static_cast<size_t> (i)] = processor.getParameter (i).get();
    return values;
}

inline std::array<float, tarnwick::numParameters> defaultValues()
{
    std::array<float, tarnwick::numParameters> values {};
    for (int i = 0; i < tarnwick::numParameters; ++i)
        values[static_cast<size_t> (i)] = tarnwick::parameterInfo (i).defaultValue;
    return values;
}

/** Every parameter finite and inside 0..1, as the host and the voices must see them. */
inline ::testing::AssertionResult allValuesSane (TarnwickAudioProcessor& processor)
{
    for (int i = 0; i < tarnwick::numParameters; ++i)
    {
        const float v = processor.getParameter (i).get();
        if (! std::isfinite (v) || v < 0.0f || v > 1.0f)
            return ::testing::AssertionFailure() << tarnwick::parameterId (i) << " = " << v;
    }
    return ::testing::AssertionSuccess();
}

/** A preset XML text with the given values (ID -> value text) and name. */
inline juce::String presetXml (const std::map<juce::String, juce::String>& values, const juce::String& name, const juce::String& root = "Tarnwick")
{
    juce::String xml ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <" + root + ">");
    for (const auto& [id, value] : values)
        xml << "<PARAM id=\"" << id << "\" value=\"" << value << "\"/>";
    xml << "<PresetName>" << name << "</PresetName></" << root << ">";
    return xml;
}

/** Gives every test an empty data folder and the initial scaling, and leaves none behind for the
    other tests of this executable (which expect a fresh instance to find no presets). */
class DataFolderTest : public ::testing::Test
{
protected:
    void SetUp() override { clean(); }
    void TearDown() override { clean(); }

    static void clean()
    {
        dataFolder().getParentDirectory().deleteRecursively();
        uiScaling = 100;
    }

    static juce::File presetPath (const juce::String& category, const juce::String& name)
    {
        return (category.isEmpty() ? getPresetRoot() : getPresetRoot().getChildFile (category)).getChildFile (name + ".xml");
    }
};
} // namespace preset_test
