// The built LV2 bundle loaded through JUCE's own LV2 hosting (lilv underneath, as in Ardour and
// jalv), compiled into this executable separately from the plug-in. An LV2 host knows a
// parameter's value only from what the plug-in reports on its output port, so these tests read
// the values the host holds, not the plug-in's: after instantiation (the default preset, loaded
// by the constructor) and after a state restore, they must be the values of the preset file.

#include "host/HostSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
using host_support::presetLibrary;

std::map<juce::String, float> valuesOf (const juce::File& presetFile)
{
    return host_support::readLibraryPreset (presetFile).values;
}

/** The parameter ID as an LV2 host sees it: the property URI ends with ":" and the ID. */
juce::String idOf (const juce::AudioProcessorParameter& parameter)
{
    if (auto* hosted = dynamic_cast<const juce::AudioPluginInstance::HostedParameter*> (&parameter))
        return hosted->getParameterID().fromLastOccurrenceOf (":", false, false);
    return {};
}

/** Differences between what the host holds and `expected`, as text; empty when none. */
juce::String mismatches (juce::AudioPluginInstance& plugin, const std::map<juce::String, float>& expected)
{
    juce::String result;
    int matched = 0;
    for (auto* parameter : plugin.getParameters())
    {
        const auto it = expected.find (idOf (*parameter));
        if (it == expected.end())
            continue;
        ++matched;
        if (std::abs (parameter->getValue() - it->second) > 1.0e-4f)
            result << it->first << " host " << parameter->getValue() << " file " << it->second << "; ";
    }
    if (matched != (int) expected.size())
        result << "only " << matched << " of " << (int) expected.size() << " parameters found";
    return result;
}

class Lv2Host
{
public:
    static constexpr double rate = 48000.0;
    static constexpr int block = 256;

    /** Sees the plug-in's bundle and, when `withPresets`, the factory preset bundle beside it. */
    explicit Lv2Host (bool withPresets = false)
    {
        juce::FileSearchPath path (juce::File (TARNWICK_LV2_BUNDLE).getParentDirectory().getFullPathName());
        if (withPresets)
            path.add (host_support::hostPresets.getChildFile ("LV2"));
        format.searchPathsForPlugins (path, false, false);
    }

    std::unique_ptr<juce::AudioPluginInstance> load()
    {
        juce::OwnedArray<juce::PluginDescription> types;
        format.findAllTypesForFile (types, TARNWICK_LV2_URI);
        if (types.isEmpty())
            return nullptr;
        juce::String error;
        auto instance = format.createInstanceFromDescription (*types[0], rate, block, error);
        EXPECT_TRUE (error.isEmpty()) << error;
        if (instance != nullptr)
        {
            instance->setPlayConfigDetails (0, 2, rate, block);
            instance->prepareToPlay (rate, block);
        }
        return instance;
    }

    /** Runs the plug-in (and both message loops) until the host holds `expected` or two seconds
        of wall time have passed; returns what still differs. */
    static juce::String runUntilHostHolds (juce::AudioPluginInstance& plugin, const std::map<juce::String, float>& expected)
    {
        juce::AudioBuffer<float> buffer (2, block);
        juce::MidiBuffer midi;
        const auto until = juce::Time::getMillisecondCounter() + 2000;
        juce::String left;
        do
        {
            buffer.clear();
            plugin.processBlock (buffer, midi);
            left = mismatches (plugin, expected);
            if (left.isEmpty())
                break;
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        } while (juce::Time::getMillisecondCounter() < until);
        return left;
    }

    juce::LV2PluginFormat format;
};

/** The factory preset the plug-in loads at construction, put where a user's install puts it. */
const juce::File defaultPreset = presetLibrary.getChildFile ("Kicks - Hard/Berlin Club Kick.xml");

void installDefaultPreset()
{
    const auto target = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                            .getChildFile ("Quillon Works/Tarnwick/Presets/Kicks - Hard/Berlin Club Kick.xml");
    target.getParentDirectory().createDirectory();
    ASSERT_TRUE (defaultPreset.copyFileTo (target));
}
} // namespace

TEST (HostedLv2, HostHoldsTheDefaultPresetsValuesAfterInstantiation)
{
    installDefaultPreset();
    const auto expected = valuesOf (defaultPreset);
    ASSERT_EQ (expected.size(), 51u);

    Lv2Host host;
    auto plugin = host.load();
    ASSERT_NE (plugin, nullptr) << "no LV2 plug-in " << TARNWICK_LV2_URI << " in " << TARNWICK_LV2_BUNDLE;

    // Before the plug-in reports, the host only knows the defaults of the metadata, which differ
    // from this preset: otherwise the test would prove nothing.
    EXPECT_FALSE (mismatches (*plugin, expected).isEmpty());
    EXPECT_EQ (Lv2Host::runUntilHostHolds (*plugin, expected), "");
}

TEST (HostedLv2, HostHoldsTheRestoredValuesAfterReopeningASession)
{
    installDefaultPreset();
    Lv2Host host;

    // A session: the user turns every control to another preset's values, and the host saves.
    const auto edited = valuesOf (presetLibrary.getChildFile ("Claps/Classic Clap.xml"));
    ASSERT_EQ (edited.size(), 51u);
    juce::MemoryBlock session;
    {
        auto plugin = host.load();
        ASSERT_NE (plugin, nullptr);
        for (auto* parameter : plugin->getParameters())
            if (const auto it = edited.find (idOf (*parameter)); it != edited.end())
                parameter->setValueNotifyingHost (it->second);
        ASSERT_EQ (Lv2Host::runUntilHostHolds (*plugin, edited), "");
        plugin->getStateInformation (session);
    }

    // Reopened: a new instance (which starts with the default preset) gets the saved state. Values
    // the state load leaves as the constructor set them must reach the host as well.
    auto reopened = host.load();
    ASSERT_NE (reopened, nullptr);
    reopened->setStateInformation (session.getData(), (int) session.getSize());
    EXPECT_EQ (Lv2Host::runUntilHostHolds (*reopened, edited), "");
}

TEST (HostedLv2, EveryFactoryPresetInTheHostsListGivesTheValuesAndNameOfItsXml)
{
    const auto bundle = host_support::hostPresets.getChildFile ("LV2/Tarnwick-Presets.lv2");
    if (! bundle.isDirectory())
        GTEST_SKIP() << "no LV2 preset bundle at " << bundle.getFullPathName() << " (tools not built)";

    std::map<juce::String, host_support::LibraryPreset> byName;
    for (auto& preset : host_support::libraryPresets())
        byName[preset.presetName] = preset;

    Lv2Host host (true);
    auto plugin = host.load();
    ASSERT_NE (plugin, nullptr);
    ASSERT_EQ (plugin->getNumPrograms(), (int) byName.size()) << "the host lists one preset per library preset";

    for (int i = 0; i < plugin->getNumPrograms(); ++i)
    {
        const auto label = plugin->getProgramName (i);
        SCOPED_TRACE (label.toStdString());
        const auto it = byName.find (label);
        ASSERT_NE (it, byName.end()) << "listed under a name that is no preset's name";
        const auto& expected = it->second.values;

        // Elsewhere first, so that a preset which sets nothing cannot pass.
        std::map<juce::String, float> away;
        for (const auto& [id, value] : expected)
            away[id] = host_support::awayFrom (value);
        for (auto* parameter : plugin->getParameters())
            if (const auto value = away.find (idOf (*parameter)); value != away.end())
                parameter->setValueNotifyingHost (value->second);
        ASSERT_EQ (Lv2Host::runUntilHostHolds (*plugin, away), "");

        plugin->setCurrentProgram (i);
        EXPECT_EQ (Lv2Host::runUntilHostHolds (*plugin, expected), "");

        // The plug-in's own state now carries the name its bar shows; the host saves it as text.
        juce::MemoryBlock hostState, blob;
        plugin->getStateInformation (hostState);
        const auto text = hostState.toString();
        const auto stateString = text.fromFirstOccurrenceOf (":StateString> \"", false, false).upToFirstOccurrenceOf ("\"", false, false);
        ASSERT_TRUE (blob.fromBase64Encoding (stateString)) << text;
        EXPECT_EQ (host_support::presetNameInBlob (blob), label);
    }
}
