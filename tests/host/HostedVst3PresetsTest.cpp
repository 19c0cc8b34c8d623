// The factory presets as .vstpreset files (made by tools/host-presets) loaded the way a VST3 host
// loads a preset from its browser, through the VST3 SDK's preset-file reader in JUCE's VST3
// hosting: every file must give the 51 values of its XML and the XML's preset name.

#include "host/HostSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
/** A VST3 host knows a JUCE plug-in's parameters by the wrapper's hash of their IDs. */
juce::String vst3IdOf (const juce::String& parameterId)
{
    return juce::String ((juce::uint32) parameterId.hashCode() & 0x7fffffffu);
}

/** The state the host would save now, unpacked to the plug-in's own blob. */
juce::MemoryBlock componentState (juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock hostState, component;
    plugin.getStateInformation (hostState);
    if (auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize()))
        if (auto* text = xml->getChildByName ("IComponent"))
            component.fromBase64Encoding (text->getAllSubText());
    return component;
}
} // namespace

TEST (HostedVst3Presets, EveryVstPresetLoadsIntoTheValuesAndNameOfItsXml)
{
    using namespace host_support;
    const auto root = hostPresets.getChildFile ("VST3");
    if (! root.isDirectory())
        GTEST_SKIP() << "no host presets at " << root.getFullPathName() << " (tools not built)";

    const auto library = libraryPresets();
    ASSERT_FALSE (library.empty());
    EXPECT_EQ (root.findChildFiles (juce::File::findFiles, true, "*.vstpreset").size(), (int) library.size())
        << "one .vstpreset per library preset";

    auto plugin = host_support::loadVst3();
    ASSERT_NE (plugin, nullptr) << TARNWICK_VST3_BUNDLE;
    std::map<juce::String, juce::AudioProcessorParameter*> byId;
    for (auto* p : plugin->getParameters())
        if (auto* hosted = dynamic_cast<juce::AudioPluginInstance::HostedParameter*> (p))
            byId[hosted->getParameterID()] = p;

    for (const auto& preset : library)
    {
        const auto relative = preset.file.getRelativePathFrom (presetLibrary);
        SCOPED_TRACE (relative.toStdString());
        ASSERT_EQ (preset.values.size(), 51u);

        for (const auto& [id, value] : preset.values)
            if (auto* p = byId[vst3IdOf (id)])
                p->setValueNotifyingHost (awayFrom (value));

        juce::MemoryBlock file;
        ASSERT_TRUE (root.getChildFile (relative).withFileExtension ("vstpreset").loadFileAsData (file));
        ASSERT_TRUE (juce::VST3PluginFormat::setStateFromVSTPresetFile (plugin.get(), file));

        for (const auto& [id, value] : preset.values)
        {
            auto* p = byId[vst3IdOf (id)];
            ASSERT_NE (p, nullptr) << id;
            EXPECT_NEAR (p->getValue(), value, 1.0e-4f) << id;
        }
        EXPECT_EQ (presetNameInBlob (componentState (*plugin)), preset.presetName);
    }
}
