#pragma once
// The three Open Sans weights compiled into the module. A typeface is parsed once per process
// while anything holds an EmbeddedFonts::Handle (a shared resource), and released with the last
// window, so a plug-in unloaded by its host leaves nothing behind.

#include <juce_graphics/juce_graphics.h>
#include <juce_events/juce_events.h>

enum class EmbeddedFont
{
    light,      // OpenSansLight_ttf: dialog titles, link text
    regular,    // OpenSansRegular_ttf: text fields, editor captions and read-outs
    semiBold    // OpenSansSemiBold_ttf: the look-and-feel's default sans-serif face
};

class EmbeddedFonts
{
public:
    EmbeddedFonts();

    /** The typeface made from the embedded TrueType file. Never null. */
    juce::Typeface::Ptr typeface (EmbeddedFont which) const;

    /** A font of that typeface at the given height. */
    juce::Font font (EmbeddedFont which, float height) const;

    using Handle = juce::SharedResourcePointer<EmbeddedFonts>;

private:
    juce::Typeface::Ptr light, regular, semiBold;
};

/** Shortcut for code that needs one font once (keeps the typefaces alive only while it runs). */
juce::Font makeEmbeddedFont (EmbeddedFont which, float height);
