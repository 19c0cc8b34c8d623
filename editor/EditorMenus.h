#pragma once
// The window's popup menus: scaling, presets and MIDI learn. Each is built as a plain PopupMenu and
// handed to a MenuLauncher together with its result callback. The editor's launcher opens it
// asynchronously and drops the result when the window has gone in the meantime; tests use a
// launcher that keeps the menu and its callback instead of opening a window.

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

class TarnwickAudioProcessor;

using MenuLauncher = std::function<void (const juce::PopupMenu& menu, std::function<void (int result)> onResult)>;

/** Opens the menu asynchronously at the mouse position (default options). */
void launchMenuAsync (const juce::PopupMenu& menu, std::function<void (int result)> onResult);

/** The same, drawn at the scale `scaleWith` is shown at on screen, so a menu opened from a window
    at 150 % is as large beside it as at 100 %. */
void launchMenuAsyncScaledWith (juce::Component& scaleWith, const juce::PopupMenu& menu, std::function<void (int result)> onResult);

//==============================================================================
/** The scaling menu: "75%" to "150%", the entries that fit ticked-or-not by `current`. */
juce::PopupMenu buildScalingMenu (juce::LookAndFeel& lookAndFeel, float maxScale, int current);

/** Shows the scaling menu; onChoice gets the chosen percentage (not called when dismissed). */
void showScalingMenu (juce::LookAndFeel& lookAndFeel, float maxScale, std::function<void (int percent)> onChoice,
                      const MenuLauncher& launch = launchMenuAsync);

//==============================================================================
/** The preset menu's identifiers and what each one means, fixed when the menu is built so that the
    choice loads the preset the user saw even if the folder changes while the menu is open.

    Category c's presets 0..998 have 100000 + 1000 c + p and its "Save Preset" 100999 + 1000 c.
    A category with more than 999 presets would run into its own "Save Preset" id and then into
    the next category, so its presets from the 1000th on get ids after the last category's block
    instead: every id stays unique and every preset reachable. */
class PresetMenuModel
{
public:
    static constexpr int deleteId = 1;
    static constexpr int firstPresetId = 100000;
    static constexpr int idsPerCategory = 1000;
    static constexpr int presetsPerBlock = 999;

    struct Choice
    {
        enum class Action { none, load, save, remove };
        Action action = Action::none;
        juce::String category, name;
    };

    PresetMenuModel (const juce::StringArray& categories,
                     const std::function<juce::StringArray (const juce::String&)>& listPresetsOf);

    static int presetId (int category, int preset) noexcept { return firstPresetId + idsPerCategory * category + preset; }
    static int saveId (int category) noexcept { return firstPresetId + idsPerCategory * category + presetsPerBlock; }

    /** Identifier of preset p of category c as this menu numbers it (also beyond the 999th). */
    int idOf (int category, int preset) const;

    /** The menu; the preset named `currentName` in `currentCategory` is ticked, and so is its
        category's sub-menu. */
    juce::PopupMenu build (juce::LookAndFeel& lookAndFeel, const juce::String& currentCategory = {},
                           const juce::String& currentName = {}) const;
    Choice decode (int menuId) const;

private:
    struct Entry { int id; int category; juce::String name; };

    juce::StringArray categories;
    std::vector<juce::StringArray> presets;
    std::vector<Entry> overflow;      // presets from the 1000th of a category on, in id order
};

/** The category a first preset is saved into when the library has none: its folder is made by
    the save itself. */
inline const juce::String firstSaveCategory { "User" };

/** Shows the preset menu from the folders on disk, the processor's current preset ticked. Loading
    goes through the processor before onLoad; onSave asks for a name; onDelete deletes. A library
    without any category offers "Save Preset" in firstSaveCategory, so there is always a way to
    save. */
void showPresetMenu (TarnwickAudioProcessor& processor, juce::LookAndFeel& lookAndFeel,
                     std::function<void (juce::String category, juce::String name)> onLoad,
                     std::function<void (juce::String category)> onSave,
                     std::function<void()> onDelete,
                     const MenuLauncher& launch = launchMenuAsync);

//==============================================================================
/** "Midi Learn", and "Remove Midi Mapping" when the parameter has a controller. */
juce::PopupMenu buildMidiLearnMenu (juce::LookAndFeel& lookAndFeel, bool hasMapping);
constexpr int midiLearnId = 1;
constexpr int removeMidiMappingId = 2;
