// The preset menu's identifiers: what each chosen id means, for ordinary and oversized categories.

#include "editor/EditorMenus.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace
{
using Action = PresetMenuModel::Choice::Action;

// Padding to five digits makes alphabetical order match numeric order, so the preset at index p is
// always the one numbered p: index 2 is "Preset 00002".
juce::StringArray numberedPresets (int count)
{
    juce::StringArray names;
    for (int i = 0; i < count; ++i)
        names.add ("Preset " + juce::String (i).paddedLeft ('0', 5));
    return names;
}

// An in-memory replacement for the preset folders, mapping each category to its presets, so the id
// scheme can be tested without touching the disk.
struct Library
{
    std::map<juce::String, juce::StringArray> folders;

    // The callback captures this, so the Library must still exist whenever the model asks it for
    // presets. An unknown category makes at() throw, which would show up as a test failure.
    PresetMenuModel model() const
    {
        juce::StringArray categories;
        for (const auto& [name, presets] : folders)
            categories.add (name);
        // The map orders its keys by case while this sort ignores case. The category numbers used
        // in the tests are positions in this sorted list.
        categories.sort (true);
        return PresetMenuModel (categories, [this] (const juce::String& c) { return folders.at (c); });
    }
};

/** Every item id of a menu and its sub-menus, with the item's text. */
void collectIds (const juce::PopupMenu& menu, std::multimap<int, juce::String>& ids)
{
    // The walk descends by hand, so the parent item of a sub-menu adds its children but not
    // itself. The multimap keeps repeated ids, which a plain map would hide.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        if (item.subMenu != nullptr)
            collectIds (*item.subMenu, ids);
        else if (! item.isSeparator)
            ids.insert ({ item.itemID, item.text });
    }
}
} // namespace

TEST (PresetMenuModel, IdentifiersOfTwoCategories)
{
    Library library { { { "Kicks - Hard", { "Berlin Club Kick", "Deep", "Punch" } },
                        { "Snares", { "Crack", "Rim", "Tight", "Wide" } } } };
    const auto model = library.model();

    // Category 1, preset 2 gives 100000 + 1 x 1000 + 2 = 101002. A save id depends on the category
    // alone and takes the last place of its thousand, 999.
    EXPECT_EQ (model.idOf (1, 2), 101002);
    EXPECT_EQ (PresetMenuModel::saveId (0), 100999);
    EXPECT_EQ (PresetMenuModel::saveId (1), 101999);

    struct Case { int id; Action action; const char* category; const char* name; };
    // Kicks has presets 0 to 2, so 100003 is the first id past them, and only categories 0 and 1
    // exist, so 102000 has no owner. Such ids must decode to none with empty strings rather than
    // to a neighbouring preset.
    const Case cases[] = {
        { 101002, Action::load, "Snares", "Tight" },
        { 100000, Action::load, "Kicks - Hard", "Berlin Club Kick" },
        { 100999, Action::save, "Kicks - Hard", "" },
        { 101999, Action::save, "Snares", "" },
        { 1, Action::remove, "", "" },
        { 0, Action::none, "", "" },              // dismissed
        { 100003, Action::none, "", "" },         // past the last preset of a category
        { 102000, Action::none, "", "" },         // a category that does not exist
        { 99999, Action::none, "", "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        const auto choice = model.decode (c.id);
        EXPECT_EQ (choice.action, c.action);
        EXPECT_EQ (choice.category, juce::String (c.category));
        EXPECT_EQ (choice.name, juce::String (c.name));
    }
}

TEST (PresetMenuModel, MenuShowsDeleteThenOneSubMenuPerCategoryEndingInSave)
{
    // Snares is empty on purpose: a category without presets must still get a sub-menu, or nothing
    // could be saved into it.
    Library library { { { "Kicks - Hard", { "Berlin Club Kick" } }, { "Snares", {} } } };
    // Declared before the menu so that it outlives it.
    juce::LookAndFeel_V4 lookAndFeel;
    const auto menu = library.model().build (lookAndFeel);

    juce::StringArray top;
    std::vector<juce::StringArray> subs;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        if (item.isSeparator)
            continue;
        top.add (item.text);
        if (item.subMenu != nullptr)
        {
            juce::StringArray sub;
            for (juce::PopupMenu::MenuItemIterator s (*item.subMenu); s.next();)
                if (! s.getItem().isSeparator)
                    sub.add (s.getItem().text);
            subs.push_back (sub);
        }
    }
    EXPECT_EQ (top, juce::StringArray ({ "Delete Preset", "Kicks - Hard", "Snares" }));
    ASSERT_EQ (subs.size(), 2u);
    EXPECT_EQ (subs[0], juce::StringArray ({ "Berlin Club Kick", "Save Preset" }));
    EXPECT_EQ (subs[1], juce::StringArray ({ "Save Preset" }));
}

// The plain scheme gives the 1000th preset of a category its own "Save Preset" id and later ones
// the next category's ids.
TEST (PresetMenuModel, CategoriesOverThousandPresetsKeepEveryIdUniqueAndEveryPresetReachable)
{
    // With the plain formula, preset 999 of "A Big" would get 100999, its own save id, and preset
    // 1000 would get 101000, the first preset of "B Next". "C Huge" has 1001 presets, so it goes
    // just one past the range.
    Library library { { { "A Big", numberedPresets (2500) },
                        { "B Next", numberedPresets (3) },
                        { "C Huge", numberedPresets (1001) } } };
    const auto model = library.model();
    juce::LookAndFeel_V4 lookAndFeel;

    std::multimap<int, juce::String> ids;
    collectIds (model.build (lookAndFeel), ids);

    std::set<int> unique;
    for (const auto& [id, text] : ids)
    {
        // insert reports false in second when the id is already there. Ids must also be above 0,
        // because a popup menu returns 0 when it is dismissed.
        EXPECT_TRUE (unique.insert (id).second) << "id " << id << " used twice (" << text << ")";
        EXPECT_GT (id, 0) << text;
    }
    // One delete item, 3504 presets and three save items make 3508 entries, so none was dropped to
    // keep the ids unique.
    EXPECT_EQ (ids.size(), 1u + 2500u + 3u + 1001u + 3u);

    // Every preset decodes to itself, in its own category.
    for (const auto& [category, presets] : library.folders)
    {
        // These numbers must match the sorted order that model() passes on.
        const int c = category == "A Big" ? 0 : category == "B Next" ? 1 : 2;
        for (int p = 0; p < presets.size(); ++p)
        {
            const auto choice = model.decode (model.idOf (c, p));
            // ASSERT stops at the first mismatch instead of reporting thousands of them.
            ASSERT_EQ (choice.action, Action::load) << category << " #" << p;
            ASSERT_EQ (choice.category, category);
            ASSERT_EQ (choice.name, presets[p]);
        }
        const auto save = model.decode (PresetMenuModel::saveId (c));
        EXPECT_EQ (save.action, Action::save) << category;
        EXPECT_EQ (save.category, category);
    }

    // The documented ids of the ordinary category are unchanged by its large neighbours.
    EXPECT_EQ (model.idOf (1, 2), 101002);
    EXPECT_EQ (model.decode (101002).name, "Preset 00002");
}
