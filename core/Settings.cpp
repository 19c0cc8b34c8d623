#include "core/Settings.h"

#include "core/PresetLibrary.h"

#include <cmath>
#include <cstring>

int uiScaling = 100;

namespace
{
juce::File settingsFile() { return juce::File (getDataFolder()).getChildFile ("Settings.json"); }

// The file holds one small object; anything bigger or deeper was not written by us. The JSON reader
// recurses once per nesting level, so depth is checked before it sees the text.
constexpr juce::int64 maximumSettingsBytes = 64 * 1024;
constexpr int maximumJsonDepth = 16;

bool isShallowJson (const juce::String& text)
{
    int depth = 0;
    bool inString = false, escaped = false;
    for (auto c : text)
    {
        if (inString)
        {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        }
        else if (c == '"')
            inString = true;
        else if (c == '[' || c == '{')
        {
            if (++depth > maximumJsonDepth)
                return false;
        }
        else if (c == ']' || c == '}')
            depth = juce::jmax (0, depth - 1);
    }
    return true;
}

/** JUCE's JSON reader overflows on integers of more than 18 digits and on exponents of more than a
    few; neither belongs in this file. */
bool hasOverlongNumber (const juce::String& text)
{
    int digits = 0;
    bool inExponent = false;
    for (auto c : text)
    {
        if (c >= '0' && c <= '9')
        {
            if (++digits > (inExponent ? 3 : 18))
                return true;
        }
        else
        {
            inExponent = (c == 'e' || c == 'E' || ((c == '+' || c == '-') && inExponent && digits == 0));
            digits = 0;
        }
    }
    return false;
}

/** The choices of the scaling menu run from 75 % to 150 %; a value beyond them is brought back to
    the nearest end, inside them it is kept (the menu shows it at the nearest fitting factor). */
int scalingFromNumber (double value)
{
    if (value < static_cast<double> (minimumUiScaling))
        return minimumUiScaling;
    if (value > static_cast<double> (maximumUiScaling))
        return maximumUiScaling;
    return static_cast<int> (value);
}
} // namespace

void saveSettings()
{
    auto object = std::make_unique<juce::DynamicObject>();
    object->setProperty ("UiScaling", uiScaling);
    const auto text = juce::JSON::toString (juce::var (object.release()), false, 15)
                          .replace ("\r\n", "\n")
                          .replace ("\n", "\r\n");
    ensureFolders();
    const auto bytes = text.toUTF8();
    replaceFileAtomically (settingsFile(), bytes.getAddress(), bytes.sizeInBytes() - 1);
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

    juce::MemoryBlock content;
    if (! readFileLimited (file, maximumSettingsBytes, content))
        return;

    const auto* bytes = static_cast<const char*> (content.getData());
    auto size = content.getSize();
    if (size >= 3 && std::memcmp (bytes, "\xef\xbb\xbf", 3) == 0)
    {
        bytes += 3;   // a byte-order mark, as some editors write it
        size -= 3;
    }
    if (! isCleanUtf8 (bytes, size))
        return;
    const auto text = juce::String::fromUTF8 (bytes, static_cast<int> (size));
    if (! isShallowJson (text) || hasOverlongNumber (text))
        return;

    juce::var parsed;
    if (juce::JSON::parse (text, parsed).failed())
        return;

    if (auto* object = parsed.getDynamicObject())
    {
        if (! object->hasProperty ("UiScaling"))
            return;
        const auto& value = object->getProperty ("UiScaling");
        // Only a number sets the scaling: "125", true or a list are not scalings.
        if (value.isInt() || value.isInt64() || value.isDouble())
        {
            const auto number = static_cast<double> (value);
            if (std::isfinite (number))
                uiScaling = scalingFromNumber (number);
        }
    }
}
