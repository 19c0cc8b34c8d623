/*
 * Builds the editor's pop-up menus and turns the id of a picked item back into a choice. The build
 * functions only return a menu; the show functions hand it to a launcher together with a callback,
 * which receives the picked id later. For presets, one model both numbers the items and decodes
 * the result, so its id arithmetic in the constructor, the build and the decoding has to change
 * together. Scaling choices go back to the caller, while a preset choice is loaded here or passed
 * on for saving or deleting.
 */
#include "editor/EditorMenus.h"

#include "core/PluginProcessor.h"
#include "core/PresetLibrary.h"
#include "core/Settings.h"
#include "editor/WindowScaling.h"

void launchMenuAsync (const juce::PopupMenu& menu, std::function<void (int)> onResult)
{
    // The menu arrives const but showMenuAsync is a non-const member, hence the copy. The call
    // returns at once; the callback gets the picked id later, or 0 when the menu is dismissed.
    juce::PopupMenu copy (menu);
    copy.showMenuAsync (juce::PopupMenu::Options(), std::move (onResult));
}

void launchMenuAsyncScaledWith (juce::Component& scaleWith, const juce::PopupMenu& menu, std::function<void (int)> onResult)
{
    juce::PopupMenu copy (menu);
    // The target component gives the menu its scale; the area moves it back to the mouse.
    copy.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&scaleWith).withMousePosition(), std::move (onResult));
}

//==============================================================================
juce::PopupMenu buildScalingMenu (juce::LookAndFeel& lookAndFeel, float maxScale, int current)
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (&lookAndFeel);
    for (size_t i = 0; i < windowScaling::menuPercents.size(); ++i)
    {
        const int percent = windowScaling::menuPercents[i];
        // Ids are the index plus one, because 0 already means a dismissed menu: the third entry
        // has id 3. The tick needs an exact match, so a scaling between two entries leaves none
        // ticked.
        menu.addItem (static_cast<int> (i) + 1, juce::String (percent) + "%",
                      windowScaling::isEntryEnabled (maxScale, percent), current == percent);
    }
    return menu;
}

void showScalingMenu (juce::LookAndFeel& lookAndFeel, float maxScale, std::function<void (int)> onChoice,
                      const MenuLauncher& launch)
{
    launch (buildScalingMenu (lookAndFeel, maxScale, uiScaling),
            [onChoice = std::move (onChoice)] (int result)
            {
                // A result that maps to no percentage comes back as 0 and leaves the scaling
                // alone.
                if (const int percent = windowScaling::percentForMenuId (result); percent != 0 && onChoice)
                    onChoice (percent);
            });
}

//==============================================================================
PresetMenuModel::PresetMenuModel (const juce::StringArray& categoryNames,
                                  const std::function<juce::StringArray (const juce::String&)>& listPresetsOf)
    : categories (categoryNames)
{
    // Runs parallel to categories. The names are listed once, so an id still decodes to the name
    // that was shown if the folders change while the menu is open.
    presets.reserve (static_cast<size_t> (categories.size()));
    for (const auto& category : categories)
        presets.push_back (listPresetsOf (category));

    // Names that don't fit a category's block get ids after the last block, so they can't collide
    // with one: with 3 categories the first is firstPresetId + 3 * idsPerCategory. Filling the
    // list category by category gives the order build() relies on.
    int nextId = firstPresetId + idsPerCategory * categories.size();
    for (int c = 0; c < categories.size(); ++c)
    {
        const auto& names = presets[static_cast<size_t> (c)];
        for (int p = presetsPerBlock; p < names.size(); ++p)
            overflow.push_back ({ nextId++, c, names[p] });
    }
}

int PresetMenuModel::idOf (int category, int preset) const
{
    if (preset < presetsPerBlock)
        return presetId (category, preset);
    // Overflow entries don't keep their index, so they are found by category and name; 0 means no
    // such entry.
    for (const auto& entry : overflow)
        if (entry.category == category && entry.name == presets[static_cast<size_t> (category)][preset])
            return entry.id;
    return 0;
}

juce::PopupMenu PresetMenuModel::build (juce::LookAndFeel& lookAndFeel, const juce::String& currentCategory,
                                        const juce::String& currentName) const
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (&lookAndFeel);
    menu.addItem (deleteId, "Delete Preset");
    menu.addSeparator();

    // One iterator serves all categories and is not reset, which works because the overflow
    // entries are sorted by category.
    auto overflowEntry = overflow.begin();
    for (int c = 0; c < categories.size(); ++c)
    {
        juce::PopupMenu sub;
        sub.setLookAndFeel (&lookAndFeel);
        const auto& names = presets[static_cast<size_t> (c)];
        const bool isCurrentCategory = currentName.isNotEmpty() && categories[c] == currentCategory;
        bool holdsCurrent = false;
        // Besides giving the tick, this notes that the submenu holds the current preset, so it
        // must run for the items before addSubMenu reads holdsCurrent.
        const auto isCurrent = [&] (const juce::String& name)
        {
            const bool current = isCurrentCategory && name == currentName;
            holdsCurrent = holdsCurrent || current;
            return current;
        };
        for (int p = 0; p < names.size() && p < presetsPerBlock; ++p)
            sub.addItem (presetId (c, p), names[p], true, isCurrent (names[p]));
        for (; overflowEntry != overflow.end() && overflowEntry->category == c; ++overflowEntry)
            sub.addItem (overflowEntry->id, overflowEntry->name, true, isCurrent (overflowEntry->name));
        sub.addSeparator();
        sub.addItem (saveId (c), "Save Preset");
        menu.addSubMenu (categories[c], sub, true, juce::Image(), holdsCurrent);
    }
    return menu;
}

PresetMenuModel::Choice PresetMenuModel::decode (int menuId) const
{
    using Action = Choice::Action;
    if (menuId == deleteId)
        return { Action::remove, {}, {} };

    // Within the blocks, division gives the category and the remainder the slot: firstPresetId + 2
    // * idsPerCategory + 5 is category 2, slot 5.
    const int blockEnd = firstPresetId + idsPerCategory * categories.size();
    if (menuId >= firstPresetId && menuId < blockEnd)
    {
        const int c = (menuId - firstPresetId) / idsPerCategory;
        const int p = (menuId - firstPresetId) % idsPerCategory;
        // Tested before the names: in a category with more than presetsPerBlock presets this slot
        // would otherwise load a preset instead of saving.
        if (p == presetsPerBlock)
            return { Action::save, categories[c], {} };
        const auto& names = presets[static_cast<size_t> (c)];
        if (p < names.size())
            return { Action::load, categories[c], names[p] };
        return {};
    }

    for (const auto& entry : overflow)
        if (entry.id == menuId)
            return { Action::load, categories[entry.category], entry.name };
    return {};
}

void showPresetMenu (TarnwickAudioProcessor& processor, juce::LookAndFeel& lookAndFeel,
                     std::function<void (juce::String, juce::String)> onLoad,
                     std::function<void (juce::String)> onSave,
                     std::function<void()> onDelete,
                     const MenuLauncher& launch)
{
    auto categories = listCategories();
    // Without categories there would be no submenu, and so no "Save Preset" item.
    if (categories.isEmpty())
        categories.add (firstSaveCategory);
    // Shared with the callback, since the result may arrive after this function has returned. The
    // processor is captured by reference and must still exist then.
    auto model = std::make_shared<PresetMenuModel> (categories, [] (const juce::String& c) { return listPresets (c); });
    launch (model->build (lookAndFeel, processor.currentCategory, processor.getProgramName (0)),
            [&processor, model, onLoad = std::move (onLoad), onSave = std::move (onSave), onDelete = std::move (onDelete)] (int result)
            {
                using Action = PresetMenuModel::Choice::Action;
                const auto choice = model->decode (result);
                switch (choice.action)
                {
                    case Action::none:
                        break;
                    case Action::remove:
                        if (onDelete) onDelete();
                        break;
                    case Action::save:
                        if (onSave) onSave (choice.category);
                        break;
                    case Action::load:
                        // Loading happens here, ahead of onLoad, whereas saving and deleting are
                        // left entirely to the callbacks.
                        processor.loadPreset (choice.category, choice.name);
                        if (onLoad) onLoad (choice.category, choice.name);
                        break;
                }
            });
}

//==============================================================================
juce::PopupMenu buildMidiLearnMenu (juce::LookAndFeel& lookAndFeel, bool hasMapping)
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (&lookAndFeel);
    menu.addItem (midiLearnId, "Midi Learn");
    if (hasMapping)
        menu.addItem (removeMidiMappingId, "Remove Midi Mapping");
    return menu;
}
