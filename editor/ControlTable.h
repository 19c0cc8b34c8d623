#pragma once
// Where every control of the window stands, in base units of the fixed 1530 x 1050 layout.
// The editor lays its controls out from this table and the background generator prints the
// captions, switch-state legends and section frames from it, so the printed labels can never
// drift away from the controls they name. Plain data: no JUCE, usable by any tool.

#include <cmath>

namespace controls
{
enum class Kind
{
    modeDial,
    fader,
    toggleSwitch,      // horizontal ToggleBitmapSwitch
    lamp,
    knob,              // RotaryKnobQw
    smallKnob,         // RotaryKnobSmall
    verticalSwitch     // ToggleBitmapSwitch with vertical = true
};

/** Panels and sections the background frames and titles. */
enum class Section
{
    mode, oscillator, modulation, output,    // upper panel
    voicing, crossMod,                       // middle row
    sampleAndHold, lfoMatrix, extra, arpeggiator, effects, delay   // lower panel
};

struct Control
{
    Kind kind;
    int x, y, width, height;
    int parameterIndex;        // -1 for the lamps
    Section section;
    const char* caption;       // printed above (or beside) the control
    const char* offLegend;     // switches: the state printed at the "off" end, else nullptr
    const char* onLegend;      // switches: the state printed at the "on" end, else nullptr
};

/** Index of the first control of each member array of the editor, in construction order. */
constexpr int modeDialRow = 0;
constexpr int firstFaderRow = 1;          // 8 faders
constexpr int firstSwitchRow = 9;         // 6 horizontal switches
constexpr int firstLampRow = 15;          // 2 lamps: trigger, LFO
constexpr int firstKnobRow = 17;          // 11 large knobs
constexpr int firstSmallKnobRow = 28;     // 21 small knobs
constexpr int firstVerticalSwitchRow = 49;// 4 vertical switches
constexpr int numRows = 53;

// The square and triangle symbols of the LFO waveform switch are drawn by the generator, so
// their legends are marker strings it recognises.
inline constexpr const char* squareSymbol = "<square>";
inline constexpr const char* triangleSymbol = "<triangle>";

inline constexpr Control table[numRows] = {
    { Kind::modeDial,      132, 316, 141, 141,  0, Section::mode,        "MODE",        nullptr, nullptr },

    { Kind::fader,         322, 242,  80, 289,  1, Section::oscillator,  "TUNE",        nullptr, nullptr },
    { Kind::fader,         442, 242,  80, 289,  2, Section::oscillator,  "DECAY",       nullptr, nullptr },
    { Kind::fader,         562, 242,  80, 289,  3, Section::oscillator,  "WIDTH",       nullptr, nullptr },
    { Kind::fader,         682, 242,  80, 289,  4, Section::oscillator,  "SWEEP SPEED", nullptr, nullptr },
    { Kind::fader,         802, 242,  80, 289,  5, Section::oscillator,  "SWEEP RANGE", nullptr, nullptr },
    { Kind::fader,         922, 242,  80, 289,  7, Section::modulation,  "LFO SPEED",   nullptr, nullptr },
    { Kind::fader,        1042, 242,  80, 289,  8, Section::modulation,  "LFO DEPTH",   nullptr, nullptr },
    { Kind::fader,        1339, 242,  80, 289, 11, Section::output,      "OUTPUT",      nullptr, nullptr },

    { Kind::toggleSwitch,  312, 524,  84,  50, 50, Section::oscillator,  "CLICK MODE",  "SOFT", "CLICK" },
    { Kind::toggleSwitch,  552, 524,  84,  50, 49, Section::oscillator,  "LFO RETRIG",  "FREE", "SYNC" },
    { Kind::toggleSwitch,  792, 524,  84,  50,  6, Section::oscillator,  "SWEEP DIR",   "UP",   "DOWN" },
    { Kind::toggleSwitch, 1032, 524,  84,  50,  9, Section::modulation,  "LFO WAVE",    squareSymbol, triangleSymbol },
    { Kind::toggleSwitch, 1182, 355,  84,  50, 10, Section::modulation,  "S/H",         "OFF",  "ON" },
    { Kind::toggleSwitch, 1332, 524,  84,  50, 48, Section::output,      "VOICES",      "MONO", "POLY" },

    { Kind::lamp,           55, 531,  24,  24, -1, Section::mode,        "TRIGGER",     nullptr, nullptr },
    { Kind::lamp,         1001, 225,  24,  24, -1, Section::modulation,  "LFO",         nullptr, nullptr },

    { Kind::knob,           78, 604,  68,  80, 12, Section::voicing,     "VELOCITY",    nullptr, nullptr },
    { Kind::knob,          198, 604,  68,  80, 13, Section::voicing,     "NOTE VEL",    nullptr, nullptr },
    { Kind::knob,          318, 604,  68,  80, 14, Section::voicing,     "NOTE PITCH",  nullptr, nullptr },
    { Kind::knob,          498, 604,  68,  80, 15, Section::crossMod,    "FREQ B",      nullptr, nullptr },
    { Kind::knob,          618, 604,  68,  80, 16, Section::crossMod,    "MOD B",       nullptr, nullptr },
    { Kind::knob,          738, 604,  68,  80, 17, Section::crossMod,    "FREQ C",      nullptr, nullptr },
    { Kind::knob,          858, 604,  68,  80, 18, Section::crossMod,    "FREQ D",      nullptr, nullptr },
    { Kind::knob,          978, 604,  68,  80, 19, Section::crossMod,    "EG D",        nullptr, nullptr },
    { Kind::knob,         1098, 604,  68,  80, 20, Section::crossMod,    "FREQ E",      nullptr, nullptr },
    { Kind::knob,         1218, 604,  68,  80, 21, Section::crossMod,    "MOD E",       nullptr, nullptr },
    { Kind::knob,         1338, 604,  68,  80, 22, Section::crossMod,    "FB E",        nullptr, nullptr },

    { Kind::smallKnob,      91, 776,  48,  48, 23, Section::sampleAndHold, "FILTER",    nullptr, nullptr },
    { Kind::smallKnob,      91, 866,  48,  48, 24, Section::sampleAndHold, "DECAY",     nullptr, nullptr },
    { Kind::smallKnob,     166, 866,  48,  48, 25, Section::sampleAndHold, "PITCH",     nullptr, nullptr },
    { Kind::smallKnob,     286, 776,  48,  48, 26, Section::lfoMatrix,   "FILTER",      nullptr, nullptr },
    { Kind::smallKnob,     286, 866,  48,  48, 27, Section::lfoMatrix,   "DECAY",       nullptr, nullptr },
    { Kind::smallKnob,     481, 776,  48,  48, 29, Section::extra,       "NOISE",       nullptr, nullptr },
    { Kind::smallKnob,     481, 866,  48,  48, 30, Section::extra,       "BEND",        nullptr, nullptr },
    { Kind::smallKnob,     661, 776,  48,  48, 33, Section::arpeggiator, "SPEED",       nullptr, nullptr },
    { Kind::smallKnob,     736, 776,  48,  48, 31, Section::arpeggiator, "REPEAT",      nullptr, nullptr },
    { Kind::smallKnob,     811, 776,  48,  48, 32, Section::arpeggiator, "OCTAVE",      nullptr, nullptr },
    { Kind::smallKnob,     961, 776,  48,  48, 36, Section::effects,     "FOLD",        nullptr, nullptr },
    { Kind::smallKnob,    1036, 776,  48,  48, 37, Section::effects,     "DISTORT",     nullptr, nullptr },
    { Kind::smallKnob,    1111, 776,  48,  48, 38, Section::effects,     "REDUX",       nullptr, nullptr },
    { Kind::smallKnob,     961, 866,  48,  48, 39, Section::effects,     "HI PASS",     nullptr, nullptr },
    { Kind::smallKnob,    1036, 866,  48,  48, 40, Section::effects,     "LOW",         nullptr, nullptr },
    { Kind::smallKnob,    1111, 866,  48,  48, 41, Section::effects,     "HIGH",        nullptr, nullptr },
    { Kind::smallKnob,    1261, 776,  48,  48, 42, Section::delay,       "LEFT",        nullptr, nullptr },
    { Kind::smallKnob,    1336, 776,  48,  48, 43, Section::delay,       "RIGHT",       nullptr, nullptr },
    { Kind::smallKnob,    1411, 776,  48,  48, 44, Section::delay,       "FEEDBACK",    nullptr, nullptr },
    { Kind::smallKnob,    1261, 866,  48,  48, 45, Section::delay,       "HIGH",        nullptr, nullptr },
    { Kind::smallKnob,    1336, 866,  48,  48, 46, Section::delay,       "MIX",         nullptr, nullptr },

    { Kind::verticalSwitch, 365, 866,  50,  60, 28, Section::lfoMatrix,  "10X",         "OFF", "ON" },
    { Kind::verticalSwitch, 668, 866,  50,  60, 34, Section::arpeggiator,"SYNC",        "OFF", "ON" },
    { Kind::verticalSwitch, 743, 866,  50,  60, 35, Section::arpeggiator,"ACTIVE",      "OFF", "ON" },
    { Kind::verticalSwitch,1418, 866,  50,  60, 47, Section::delay,      "SYNC",        "OFF", "ON" },
};

/** Section titles as printed on the background. */
inline constexpr const char* sectionTitle (Section s)
{
    switch (s)
    {
        case Section::mode:          return "MODE";
        case Section::oscillator:    return "OSCILLATOR";
        case Section::modulation:    return "MODULATION";
        case Section::output:        return "OUTPUT";
        case Section::voicing:       return "VOICING";
        case Section::crossMod:      return "CROSS MODULATION";
        case Section::sampleAndHold: return "S/H";
        case Section::lfoMatrix:     return "LFO";
        case Section::extra:         return "EXTRA";
        case Section::arpeggiator:   return "ARPEGGIATOR";
        case Section::effects:       return "EFFECTS";
        case Section::delay:         return "DELAY";
    }
    return "";
}

/** The letters printed beside the mode dial's six positions. */
inline constexpr const char* modeLetters[6] = { "A", "B", "C", "D", "E", "F" };

/** Where the dial's six positions are marked around it. The background prints a small grey dot at
    each; the window paints the accent dot over the one the dial points at. */
namespace modeDialMarks
{
/** The dial turns about this point of its box (the centre of the cap image). */
constexpr double pivotX = 62.0, pivotY = 62.0;
constexpr double radius = 68.5, dotDiameter = 4.0;
/** Radius of the letters printed beside the dots. */
constexpr double letterRadius = 80.0;

/** The direction of position k (0 to 5), in degrees clockwise from twelve o'clock: where the cap's
    indicator stripe (at 214 degrees in the unturned image) ends up after the dial's turn. */
inline double degrees (int k)
{
    constexpr double pi = 3.14159265358979323846;
    return 214.0 + (2.5 - 0.6 * k) * 180.0 / pi;
}

struct Point { double x, y; };

/** A point `distance` from the dial's pivot towards position k, in base units of the window. */
inline Point towards (const Control& dial, int k, double distance)
{
    constexpr double pi = 3.14159265358979323846;
    const double a = degrees (k) * pi / 180.0;
    return { dial.x + pivotX + distance * std::sin (a), dial.y + pivotY - distance * std::cos (a) };
}

/** The centre of the dot of position k. */
inline Point dotCentre (const Control& dial, int k) { return towards (dial, k, radius); }
} // namespace modeDialMarks
} // namespace controls
