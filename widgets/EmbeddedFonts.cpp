/*
 * Loads the three embedded font files together at construction, then hands them out by weight,
 * bare or as a font of a given height.
 */
#include "widgets/EmbeddedFonts.h"

#include "BinaryData.h"

namespace
{
juce::Typeface::Ptr load (const char* data, int size)
{
    // createSystemTypefaceFor reads the bytes in place; the binary data lives as long as the module.
    return juce::Typeface::createSystemTypefaceFor (data, (size_t) size);
}
} // namespace

EmbeddedFonts::EmbeddedFonts()
    : light (load (BinaryData::OpenSansLight_ttf, BinaryData::OpenSansLight_ttfSize)),
      regular (load (BinaryData::OpenSansRegular_ttf, BinaryData::OpenSansRegular_ttfSize)),
      semiBold (load (BinaryData::OpenSansSemiBold_ttf, BinaryData::OpenSansSemiBold_ttfSize))
{
}

juce::Typeface::Ptr EmbeddedFonts::typeface (EmbeddedFont which) const
{
    switch (which)
    {
        case EmbeddedFont::light:    return light;
        case EmbeddedFont::regular:  return regular;
        case EmbeddedFont::semiBold: return semiBold;
    }
    // Reached only by a value outside the enumerators, such as a cast integer.
    return regular;
}

juce::Font EmbeddedFonts::font (EmbeddedFont which, float height) const
{
    juce::Font f (typeface (which));
    f.setHeight (height);
    return f;
}

juce::Font makeEmbeddedFont (EmbeddedFont which, float height)
{
    // With no other handle alive, this loads all three files for one font, so code that draws
    // repeatedly should hold its own handle.
    EmbeddedFonts::Handle fonts;
    return fonts->font (which, height);
}
