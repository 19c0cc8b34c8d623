// The plug-in state (51 values and the preset name) and the preset files, which share one format:
// root "Tarnwick" with one "PARAM" (id, value) per parameter and a last child "PresetName".
//
// Blobs and files come from outside (hosts, old projects, users' folders), so everything read is
// checked before it reaches the parameters: a size limit, well-formed UTF-8 (the string and XML code
// read past the end of malformed sequences), a nesting limit (the XML reader recurses per level),
// no document type declarations (the reader expands their entities without limit), no processing
// instructions inside the document (the reader can loop on them for ever), no '&' other than the
// five named entities and well-formed character references (the reader parses an unknown entity's
// text again as markup and then steps past the end of it), a limit on elements and attributes (the
// reader keeps every distinct name it meets), a complete document, and every value finite and
// inside 0..1. A leading byte-order mark is skipped. Nothing here touches the voices: values and the
// voice reset are handed to the audio thread.

#include "core/PluginProcessor.h"
#include "core/PresetLibrary.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{
constexpr juce::uint32 binaryXmlMagic = 0x21324356;   // "VC2!"
constexpr int maximumXmlDepth = 32;                   // our documents are two levels deep
constexpr int maximumXmlNames = 1024;                 // elements plus attributes; a state has 155

/** Whether the text at p begins with `literal` (upper case), ignoring the text's case. */
bool startsWith (const char* p, const char* end, const char* literal) noexcept
{
    for (; *literal != 0; ++p, ++literal)
        if (p >= end || juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) (unsigned char) *p) != (juce::juce_wchar) *literal)
            return false;
    return true;
}

/** Just after the next `terminator`, or nullptr when the text ends before it. */
const char* skipPast (const char* p, const char* end, const char* terminator) noexcept
{
    const auto length = std::strlen (terminator);
    for (; p + length <= end; ++p)
        if (std::memcmp (p, terminator, length) == 0)
            return p + length;
    return nullptr;
}

bool isHexDigit (char c) noexcept { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

/** Whether the '&' at p begins a reference the reader expands safely: one of the five named
    entities, or "&#digits;" / "&#xhex;" naming a Unicode scalar value other than zero (JUCE writes
    control characters of a name as decimal references, so those must read back). */
bool isSafeReference (const char* p, const char* end) noexcept
{
    for (const char* named : { "&amp;", "&lt;", "&gt;", "&quot;", "&apos;" })
    {
        const auto length = std::strlen (named);
        if (static_cast<size_t> (end - p) >= length && std::memcmp (p, named, length) == 0)
            return true;
    }

    if (end - p < 4 || p[1] != '#')
        return false;
    const bool hex = p[2] == 'x';
    const char* q = p + (hex ? 3 : 2);
    juce::int64 code = 0;
    int digits = 0;
    for (; q < end && *q != ';'; ++q, ++digits)
    {
        if (digits >= 8 || ! (hex ? isHexDigit (*q) : (*q >= '0' && *q <= '9')))
            return false;
        code = code * (hex ? 16 : 10) + juce::CharacterFunctions::getHexDigitValue (static_cast<juce::juce_wchar> (*q));
    }
    return q < end && digits > 0 && code > 0 && code <= 0x10ffff && ! (code >= 0xd800 && code <= 0xdfff);
}

/** Null for text the XML reader may see, else why not: elements nested deeper than maximumXmlDepth, a
    document type declaration, a processing instruction other than the leading declaration, or a
    document cut short (the reader would accept the part before the cut, and every parameter after
    it would silently fall back to its default), an unsafe reference or too many names. Comments and
    CDATA are skipped. */
const char* refusalOf (const char* p, const char* end) noexcept
{
    // Anywhere after the leading declaration, whatever the context (the reader's idea of where a
    // tag ends need not be ours): no "<?", no "<!" other than a comment or CDATA, no unsafe '&'.
    {
        const char* q = p;
        while (q < end && (*q == ' ' || *q == '\t' || *q == '\r' || *q == '\n'))
            ++q;
        if (startsWith (q, end, "<?"))
            q = skipPast (q + 2, end, "?>");
        if (q == nullptr)
            return "its XML declaration never ends";
        for (; q < end; ++q)
        {
            if (*q == '<' && q + 1 < end
                && (q[1] == '?' || (q[1] == '!' && ! startsWith (q, end, "<!--") && ! startsWith (q, end, "<![CDATA["))))
                return "it holds a document type declaration or a processing instruction";
            if (*q == '&' && ! isSafeReference (q, end))
                return "it holds an '&' that is no named entity or character reference";
        }
    }

    int depth = 0;
    int names = 0;
    bool sawElement = false;
    while (p < end)
    {
        if (*p != '<')
        {
            ++p;
            continue;
        }

        if (startsWith (p, end, "<?"))
            p = skipPast (p + 2, end, "?>");   // the declaration: any other was refused above
        else if (startsWith (p, end, "<!--"))
            p = skipPast (p + 4, end, "-->");
        else if (startsWith (p, end, "<![CDATA["))
            p = skipPast (p + 9, end, "]]>");
        else if (startsWith (p, end, "<!"))
            return "it holds a document type declaration";
        else if (startsWith (p, end, "</"))
        {
            if (--depth < 0)
                return "it closes an element it never opened";
            p = skipPast (p + 2, end, ">");
        }
        else
        {
            sawElement = true;
            if (++depth > maximumXmlDepth)
                return "its elements nest deeper than any state";
            if (++names > maximumXmlNames)
                return "it holds more elements and attributes than any state";
            // To the end of the start tag; a '>' inside a quoted attribute value does not end it.
            char quote = 0;
            char previous = 0;
            for (++p; p < end; ++p)
            {
                if (quote != 0)
                {
                    if (*p == quote)
                        quote = 0;
                }
                else if (*p == '"' || *p == '\'')
                    quote = *p;
                else if (*p == '>')
                    break;
                else if (*p == '=' && ++names > maximumXmlNames)
                    return "it holds more elements and attributes than any state";
                previous = *p;
            }
            if (p >= end)
                return "it is cut short inside a tag";
            if (previous == '/')
                --depth;
            ++p;
        }

        if (p == nullptr)
            return "it is cut short inside a tag, comment or section";
    }
    if (! sawElement)
        return "it holds no XML element";
    return depth == 0 ? nullptr : "it is cut short before its root element closes";
}

/** The state XML of a blob in the binary XML form, or nothing (and why) for a blob that is short,
    foreign, oversized, cut short, not UTF-8 or unsafe to parse. Reads at most the byte count the
    blob states. */
std::unique_ptr<juce::XmlElement> readStateXml (const void* data, int sizeInBytes, juce::String& refusal)
{
    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != binaryXmlMagic)
    {
        refusal = "it is no state of this plug-in";
        return {};
    }

    const auto stated = static_cast<juce::int64> (juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4)));
    const auto available = static_cast<juce::int64> (sizeInBytes) - 8;
    auto length = juce::jmin (stated, available);
    if (length <= 0 || stated > std::numeric_limits<int>::max() || length > maximumPresetFileBytes)
    {
        refusal = "it is empty or larger than any state";
        return {};
    }

    const auto* text = static_cast<const char*> (data) + 8;
    if (length >= 3 && std::memcmp (text, "\xef\xbb\xbf", 3) == 0)
    {
        text += 3;   // a byte-order mark, as editors write it
        length -= 3;
    }
    if (! isCleanUtf8 (text, static_cast<size_t> (length)))
    {
        refusal = "it is not UTF-8 text";
        return {};
    }
    if (const char* reason = refusalOf (text, text + length))
    {
        refusal = reason;
        return {};
    }

    auto xml = juce::parseXML (juce::String::fromUTF8 (text, static_cast<int> (length)));
    if (xml == nullptr)
        refusal = "it is not well-formed XML";
    return xml;
}

/** A decimal number as written by the value tree: sign, digits, point, exponent; nothing else. An
    exponent of more than three digits is no value of ours (and overflows JUCE's number reader). */
bool readNumber (const juce::String& text, double& result)
{
    const auto t = text.trim();
    if (t.isEmpty() || t.length() > 64 || ! t.containsOnly ("0123456789+-.eE") || ! t.containsAnyOf ("0123456789"))
        return false;
    const int e = t.indexOfAnyOf ("eE");
    if (e >= 0 && t.substring (e + 1).trimCharactersAtStart ("+-").length() > 3)
        return false;
    result = t.getDoubleValue();
    return std::isfinite (result);
}

/** The parameter tree for a loaded XML: one "PARAM" per parameter. A value that
    is missing, not a number or not finite becomes the parameter's default; others are clamped
    to 0..1. As the value-tree state itself does, the last child carrying an ID wins. */
juce::ValueTree makeCleanParameterTree (const juce::XmlElement& xml, const juce::ValueTree& current)
{
    std::array<const juce::XmlElement*, tarnwick::numParameters> found {};
    for (auto* child : xml.getChildIterator())
    {
        const int index = tarnwick::parameterIndexForId (child->getStringAttribute ("id"));
        if (index >= 0 && index < tarnwick::numParameters)
            found[static_cast<size_t> (index)] = child;
    }

    // In the order the current tree holds them, so saving right after a load gives the same bytes.
    std::vector<int> order;
    for (const auto& child : current)
    {
        const int index = tarnwick::parameterIndexForId (child.getProperty ("id").toString());
        if (index >= 0 && std::find (order.begin(), order.end(), index) == order.end())
            order.push_back (index);
    }
    for (int i = 0; i < tarnwick::numParameters; ++i)
        if (std::find (order.begin(), order.end(), i) == order.end())
            order.push_back (i);

    juce::ValueTree tree (current.getType());
    for (const int i : order)
    {
        float value = tarnwick::parameterInfo (i).defaultValue;
        double number = 0.0;
        if (const auto* child = found[static_cast<size_t> (i)])
            if (child->hasAttribute ("value") && readNumber (child->getStringAttribute ("value"), number))
                value = static_cast<float> (juce::jlimit (0.0, 1.0, number));

        juce::ValueTree parameter ("PARAM");
        parameter.setProperty ("id", tarnwick::parameterId (i), nullptr);
        parameter.setProperty ("value", static_cast<double> (value), nullptr);
        tree.appendChild (parameter, nullptr);
    }
    return tree;
}
} // namespace

void TarnwickAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // A learnt controller's latest value may still wait for the timer: the state saves it too.
    if (juce::MessageManager::existsAndIsCurrentThread())
        publishLearntValues();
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
    loadState (data, sizeInBytes);
}

bool TarnwickAudioProcessor::loadState (const void* data, int sizeInBytes, juce::String* refusal)
{
    juce::String reason;
    bool accepted = false;
    if (auto xml = readStateXml (data, sizeInBytes, reason))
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

        const auto type = parameters.state.getType();
        if (xml->getTagName().equalsIgnoreCase (type.toString()))
        {
            parameters.replaceState (makeCleanParameterTree (*xml, parameters.copyState()));
            accepted = true;
        }
        else
        {
            reason = "its root element is <" + xml->getTagName() + ">, not <" + type.toString() + ">";
        }
    }

    // The audio thread pushes every value through the dispatch and then resets the voices.
    markAllParametersDirty();
    requestVoiceReset();
    requestHostValueAnnouncement();

    if (refusal != nullptr)
        *refusal = accepted ? juce::String() : "refused: " + reason;
    return accepted;
}

bool TarnwickAudioProcessor::loadPreset (const juce::String& category, const juce::String& name, juce::String* refusal)
{
    const auto file = presetFile (category, name);
    juce::MemoryBlock blob;
    juce::String reason;
    if (file == juce::File())
        reason = "not a plain preset name";
    else if (readPresetFileAsBlob (file, blob, reason))
        return loadState (blob.getData(), static_cast<int> (blob.getSize()), refusal);

    if (refusal != nullptr)
        *refusal = reason;
    return false;
}

bool TarnwickAudioProcessor::savePreset (const juce::String& category, const juce::String& name)
{
    // Saves go into a category folder; the root only holds what users put there themselves.
    if (category.isEmpty())
        return false;
    const auto file = presetFile (category, name);
    if (file == juce::File())
        return false;

    juce::MemoryBlock blob;
    getStateInformation (blob);
    if (blob.getSize() <= 9)
        return false;

    // The file is the blob's XML text alone: without the 8-byte header and the closing zero.
    if (! replaceFileAtomically (file, static_cast<const char*> (blob.getData()) + 8, blob.getSize() - 9))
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

    // The first preset that loads, in listing order: a damaged file must not leave the instance
    // without a preset while good ones lie beside it.
    auto categories = listCategories();
    if (categories.isEmpty())
        categories.add ({});
    for (const auto& category : categories)
        for (const auto& name : listPresets (category))
            if (loadPreset (category, name))
                return;
}
