/*
 * Turns plug-in state blobs into the bytes of a VST3 preset file and into the Turtle text of an
 * LV2 bundle. The VST3 half builds one file in memory and leaves the writing to its caller. The
 * LV2 half takes the whole list of presets at once and writes to disk itself, since one manifest
 * has to name them all. Labels are escaped on their way into the text, but slug paths go into URIs
 * and file names as they stand, so the caller has to build them from slugs and keep them distinct.
 */
#include "tools/host-presets/HostPresetFiles.h"

#include "core/PresetLibrary.h"

#include <map>

namespace host_presets
{
juce::String componentClassId()
{
    // DECLARE_CLASS_IID (JuceVST3Component, 0xABCDEF01, 0x9182FAEB, manufacturer code, plug-in code)
    // in JUCE's VST3 wrapper (built with JUCE_VST3_CAN_REPLACE_VST2=0).
    const auto hex = [] (juce::uint32 n) { return juce::String::toHexString ((juce::int64) n).paddedLeft ('0', 8).toUpperCase(); };
    // The padding keeps each number at eight digits even when it has leading zeros, so the result
    // has the 32 characters makeVstPreset writes.
    return hex (0xABCDEF01u) + hex (0x9182FAEBu) + hex ((juce::uint32) JucePlugin_ManufacturerCode) + hex ((juce::uint32) JucePlugin_PluginCode);
}

juce::MemoryBlock makeVstPreset (const juce::MemoryBlock& stateBlob)
{
    juce::XmlElement meta ("MetaInfo");
    const auto attribute = [&meta] (const char* id, const juce::String& value)
    {
        auto* attr = meta.createNewChildElement ("Attr");
        attr->setAttribute ("id", id);
        attr->setAttribute ("value", value);
        attr->setAttribute ("type", "string");
        attr->setAttribute ("flags", "writeProtected");
    };
    attribute ("MediaType", "VstPreset");
    attribute ("PlugInName", JucePlugin_Name);
    attribute ("PlugInCategory", "Instrument|Drum");
    const auto metaText = meta.toString();

    struct Entry
    {
        // Four characters exactly, because the chunk list writes four bytes of it without a
        // length.
        const char* id;
        // The offset counts from the start of the file, not from the end of the header.
        juce::int64 offset, size;
    };
    std::vector<Entry> entries;

    juce::MemoryOutputStream out;
    const auto classId = componentClassId();
    jassert (classId.length() == 32);
    out.write ("VST3", 4);
    out.writeInt (1);
    out.write (classId.toRawUTF8(), 32);
    // This is 4 + 4 + 32 = 40, so the first chunk starts at byte 48, after the eight-byte
    // placeholder.
    const auto listOffsetPosition = out.getPosition();
    out.writeInt64 (0);   // the chunk list's offset, filled in below

    // The position must be read before the write, as it is the chunk's start: with a 100-byte
    // state, Comp is at 48 and Info at 148.
    const auto chunk = [&] (const char* id, const void* data, size_t size)
    {
        entries.push_back ({ id, out.getPosition(), (juce::int64) size });
        out.write (data, size);
    };
    chunk ("Comp", stateBlob.getData(), stateBlob.getSize());
    chunk ("Info", metaText.toRawUTF8(), metaText.getNumBytesAsUTF8());

    const auto listOffset = out.getPosition();
    out.write ("List", 4);
    out.writeInt ((int) entries.size());
    for (const auto& e : entries)
    {
        out.write (e.id, 4);
        out.writeInt64 (e.offset);
        out.writeInt64 (e.size);
    }

    auto file = out.getMemoryBlock();
    // The patch is a raw byte copy, so it needs the little-endian order that writeInt64 gave the
    // other numbers.
    const auto littleEndian = juce::ByteOrder::swapIfBigEndian ((juce::uint64) listOffset);
    file.copyFrom (&littleEndian, (int) listOffsetPosition, sizeof (littleEndian));
    return file;
}

juce::String turtleString (const juce::String& text)
{
    juce::String result;
    for (auto c : text)
    {
        switch (c)
        {
            case '\\': result << "\\\\"; break;
            case '"':  result << "\\\""; break;
            case '\n': result << "\\n"; break;
            case '\r': result << "\\r"; break;
            case '\t': result << "\\t"; break;
            default:
                // Remaining control characters are dropped, while characters beyond ASCII pass
                // through unescaped.
                if (c >= 0x20 && c != 0x7f)
                    result += juce::String::charToString (c);
                break;
        }
    }
    return result;
}

juce::String slug (const juce::String& text)
{
    juce::String result;
    bool gap = false;
    for (auto c : text.toLowerCase())
    {
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
        {
            // A separator is only remembered until the next kept character, so runs give one
            // hyphen and the ends give none: " 808 (Long) " becomes 808-long.
            if (gap && result.isNotEmpty())
                result << "-";
            result += juce::String::charToString (c);
            gap = false;
        }
        else
        {
            gap = true;
        }
    }
    return result.isEmpty() ? juce::String ("preset") : result;
}

namespace
{
const char* const prefixes = "@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .\n"
                             "@prefix pset:  <http://lv2plug.in/ns/ext/presets#> .\n"
                             "@prefix rdf:   <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
                             "@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .\n"
                             "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n\n";

bool writeText (const juce::File& file, const juce::String& text)
{
    return replaceFileAtomically (file, text.toRawUTF8(), text.getNumBytesAsUTF8());
}
} // namespace

bool writeLv2Bundle (const juce::File& bundle, const juce::String& pluginUri, const std::vector<Lv2Preset>& presets)
{
    const auto presetUri = [&] (const juce::String& path) { return "<" + pluginUri + "/presets/" + path + ">"; };
    const auto bankUri = [&] (const juce::String& bankSlug) { return "<" + pluginUri + "/banks/" + bankSlug + ">"; };
    const auto stateProperty = "<" + pluginUri + ":StateString>";

    juce::String manifest (prefixes);
    // The LV2 wrapper stores the whole state under this one property; hosts and validators want
    // every property they meet to be described.
    manifest << stateProperty << "\n"
             << "\ta rdf:Property ;\n"
             << "\trdfs:label \"" << turtleString (juce::String (JucePlugin_Name) + " state") << "\" ;\n"
             << "\trdfs:comment \"The plug-in's state blob (its parameters and preset name) in JUCE's text encoding.\" .\n\n";

    std::map<juce::String, juce::String> banks;   // bank slug -> category
    // Presets of one category share the part before the slash, so the map declares each bank once,
    // in slug order.
    for (const auto& preset : presets)
        if (preset.category.isNotEmpty())
            banks[preset.slugPath.upToFirstOccurrenceOf ("/", false, false)] = preset.category;
    for (const auto& [bankSlug, category] : banks)
        manifest << bankUri (bankSlug) << "\n\ta pset:Bank ;\n\trdfs:label \"" << turtleString (category) << "\" .\n\n";

    for (const auto& preset : presets)
    {
        const auto uri = presetUri (preset.slugPath);
        const auto label = "\trdfs:label \"" + turtleString (preset.label) + "\" ;\n";
        // The seeAlso path is relative to the manifest and must match the file name written below.
        manifest << uri << "\n\ta pset:Preset ;\n\tlv2:appliesTo <" << pluginUri << "> ;\n"
                 << label << "\trdfs:seeAlso <presets/" << preset.slugPath << ".ttl> .\n\n";

        juce::String text (prefixes);
        text << uri << "\n\ta pset:Preset ;\n\tlv2:appliesTo <" << pluginUri << "> ;\n" << label;
        if (preset.category.isNotEmpty())
            text << "\tpset:bank " << bankUri (preset.slugPath.upToFirstOccurrenceOf ("/", false, false)) << " ;\n";
        // JUCE's encoding puts the byte count and a dot before the data and is not standard
        // Base64, so another encoder would not do.
        text << "\tstate:state [\n\t\t" << stateProperty << " \"" << turtleString (preset.stateBlob.toBase64Encoding()) << "\"\n\t] .\n";
        if (! writeText (bundle.getChildFile ("presets/" + preset.slugPath + ".ttl"), text))
            return false;
    }
    // Written last, so a preset file that fails leaves no new manifest pointing at it; preset
    // files already written stay.
    return writeText (bundle.getChildFile ("manifest.ttl"), manifest);
}
} // namespace host_presets
