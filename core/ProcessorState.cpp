// The plug-in state (51 values and the preset name) and the preset files, which share one format.

#include "core/PluginProcessor.h"
#include "core/PresetLibrary.h"

void TarnwickAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto state = parameters.copyState();
    std::unique_ptr<juce::XmlElement> xml (state.createXml());
    if (xml == nullptr)
        return;
    auto* name = xml->createNewChildElement ("PresetName");
    name->addTextElement (getProgramName (0));
    copyXmlToBinary (*xml, destData);
}

void TarnwickAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    std::unique_ptr<juce::XmlElement> xml (data != nullptr && sizeInBytes > 8 ? getXmlFromBinary (data, sizeInBytes) : nullptr);

    if (xml != nullptr)
    {
        for (auto* child : xml->getChildIterator())
        {
            if (child->getTagName().equalsIgnoreCase ("PresetName"))
            {
                const auto text = child->getAllSubText();
                xml->removeChildElement (child, true);
                changeProgramName (0, text);
                break;
            }
        }

        if (xml->getTagName().equalsIgnoreCase (parameters.state.getType().toString()))
            parameters.replaceState (juce::ValueTree::fromXml (*xml));
    }

    markAllParametersDirty();
    requestVoiceReset();
}

bool TarnwickAudioProcessor::loadPreset (const juce::String& category, const juce::String& name)
{
    const auto file = presetFile (category, name);
    if (file == juce::File() || ! file.existsAsFile())
        return false;

    juce::MemoryBlock content;
    if (! file.loadFileAsData (content))
        return false;

    juce::MemoryOutputStream blob;
    blob.writeInt (0x21324356);
    blob.writeInt (static_cast<int> (content.getSize()));
    blob.write (content.getData(), content.getSize());
    blob.writeByte (0);
    setStateInformation (blob.getData(), static_cast<int> (blob.getDataSize()));
    return true;
}

bool TarnwickAudioProcessor::savePreset (const juce::String& category, const juce::String& name)
{
    const auto file = presetFile (category, name);
    if (file == juce::File())
        return false;

    juce::MemoryBlock blob;
    getStateInformation (blob);
    if (blob.getSize() <= 9)
        return false;

    if (! file.getParentDirectory().createDirectory())
        return false;
    if (! file.replaceWithData (static_cast<const char*> (blob.getData()) + 8, blob.getSize() - 9))
        return false;
    changeProgramName (0, name);
    return true;
}

bool TarnwickAudioProcessor::deleteCurrentPreset()
{
    const auto file = presetFile (currentCategory, getProgramName (0));
    return file != juce::File() && file.existsAsFile() && file.deleteFile();
}

void TarnwickAudioProcessor::loadDefaultPreset()
{
    if (loadPreset ("Kicks - Hard", "Berlin Club Kick"))
        return;
    const auto categories = listCategories();
    const auto category = categories.isEmpty() ? juce::String() : categories[0];
    const auto presets = listPresets (category);
    if (! presets.isEmpty())
        loadPreset (category, presets[0]);
}
