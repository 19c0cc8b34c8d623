#pragma once
// The colours every part of the window shares. Widgets that need a colour nobody else uses keep it
// as a literal beside their drawing code; anything two places agree on lives here.

#include <cstdint>

namespace palette
{
/** The orange accent: value arcs and bars, text buttons, field outlines, dialog titles. */
inline constexpr std::uint32_t accent         = 0xFFD05A27;
/** Captions and read-outs printed over the dark panel. */
inline constexpr std::uint32_t labelText      = 0x87FFFFFF;
inline constexpr std::uint32_t menuBackground = 0xFFF0F0F0;
inline constexpr std::uint32_t menuHighlight  = 0xFFBEBEBE;
/** Text on the light menu and field backgrounds. */
inline constexpr std::uint32_t darkText       = 0xFF282828;
/** Text field background, text button text. */
inline constexpr std::uint32_t lightField     = 0xFFFCFCFC;
/** Body of dialogs and rounded panels. */
inline constexpr std::uint32_t panelFill      = 0xFF252322;
} // namespace palette
