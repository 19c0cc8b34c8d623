#include "core/Settings.h"

#include "core/PresetLibrary.h"

int uiScaling = 100;

namespace
{
juce::File settingsFile() { return juce::File (getDataFolder()).getChildFile ("Settings.json"); }
} // namespace

void saveSettings()
{
    auto object = std::make_unique<juce::DynamicObject>();
    object->setProperty ("UiScaling", uiScaling);
    const auto text = juce::JSON::toString (juce::var (object.release()), false, 15)
                          .replace ("\r\n", "\n")
                          .replace ("\n", "\r\n");
    ensureFolders();
    settingsFile().replaceWithText (text, false, false, "\r\n");
}

void loadSettings()
{
    ensureFolders();
    const auto file = settingsFile();
    if (! file.existsAsFile())
    {
        saveSettings();
        return;
    }

    const auto parsed = juce::JSON::parse (file);
    if (auto* object = parsed.getDynamicObject())
        if (object->hasProperty ("UiScaling"))
            uiScaling = static_cast<int> (object->getProperty ("UiScaling"));
}
