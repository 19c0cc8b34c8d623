// The preset bar: loading from the menu, stepping with the arrows, saving through the dialog and
// deleting, on preset folders made in the test's private data folder.

#include "EditorTestSupport.h"

#include "core/PresetLibrary.h"
#include "core/Settings.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

using namespace editor_testing;

namespace
{
// Each test gets a fresh fixture with its own processor and a rebuilt preset folder. The tests
// create their EditorWindow on that processor, act through simulated clicks and keys, and then
// check the processor, the label and the files on disk. The window is a local of the test body, so
// it is destroyed before TearDown removes the folder and before the processor member goes.
class PresetBarTest : public ::testing::Test
{
protected:
    // Builds the same seven presets for each test: "Kicks - Hard" gets Decay 0.1 to 0.3 and
    // "Snares" 0.4 to 0.7, because n keeps counting across both loops. Tight is the sixth one
    // saved, hence the 0.6 expected after loading it.
    void SetUp() override
    {
        // Presets left by an interrupted run would change the menu ids, the arrow order and the
        // file counts, so the root is emptied before the folders are made again.
        getPresetRoot().deleteRecursively();
        ensureFolders();
        // Each preset differs in "Decay", so a load is visible on the parameters.
        int n = 0;
        for (const auto* name : { "Berlin Club Kick", "Deep", "Punch" })
            save ("Kicks - Hard", name, 0.1f * static_cast<float> (++n));
        for (const auto* name : { "Crack", "Rim", "Tight", "Wide" })
            save ("Snares", name, 0.1f * static_cast<float> (++n));
        // Saving has left the name of the last preset on the processor. Name and category are
        // reset so that a test starts with nothing chosen; the Decay value of the last save stays.
        processor.changeProgramName (0, "-----");
        processor.currentCategory = {};
    }

    void TearDown() override { getPresetRoot().deleteRecursively(); }

    // Decay and program name must be set before savePreset, since the file records the processor's
    // state at that moment. A failed ASSERT leaves only this helper, not SetUp, so the test body
    // would still run and report further failures.
    void save (const juce::String& category, const juce::String& name, float decay)
    {
        testing_support::setParameter (processor, ParameterIndex::Decay, decay);
        processor.changeProgramName (0, name);   // the file carries the name it is saved under
        ASSERT_TRUE (processor.savePreset (category, name));
    }

    /** Opens the preset menu with a click on the label and chooses an item. */
    void choose (EditorWindow& w, const juce::String& subMenu, const juce::String& item)
    {
        // The window's catcher records the menu instead of showing it, so the choice is made by
        // passing the found item's id to the recorded callback. An empty subMenu is used for
        // top-level items such as "Delete Preset".
        w.clickCentreOf (w.editor->getPresetLabel());
        ASSERT_FALSE (w.catcher.menus.empty());
        // This is a copy, so found points into a menu that stays alive even if the callback leads
        // to changes in the catcher's list.
        const auto caught = w.catcher.menus.back();
        const auto* found = findItem (caught.menu, item, subMenu);
        ASSERT_NE (found, nullptr) << item << " in " << subMenu;
        caught.onResult (found->itemID);
    }

    // Opens a new menu and dismisses nothing: the result reflects the presets at the time of this
    // call, and no item is chosen. Looking at the last recorded menu matters because earlier
    // clicks leave theirs in the list.
    bool menuLists (EditorWindow& w, const juce::String& subMenu, const juce::String& item)
    {
        w.clickCentreOf (w.editor->getPresetLabel());
        return findItem (w.catcher.menus.back().menu, item, subMenu) != nullptr;
    }

    TarnwickAudioProcessor processor;
};
} // namespace

TEST_F (PresetBarTest, ChoosingFromTheMenuLoadsThePresetAndSetsTheCategory)
{
    EditorWindow w (processor);
    choose (w, "Snares", "Tight");
    EXPECT_EQ (processor.getProgramName (0), "Tight");
    EXPECT_EQ (processor.currentCategory, "Snares");
    EXPECT_EQ (w.editor->getPresetLabel().getText(), "TIGHT");
    // 0.6 is the Decay that SetUp stored in Tight, while the processor was left at 0.7 by the last
    // save. The value therefore proves that the file's parameters were applied, not just its name.
    EXPECT_NEAR (parameterValue (processor, ParameterIndex::Decay), 0.6f, 1e-4);

    // The identifiers the menu uses for this library.
    w.clickCentreOf (w.editor->getPresetLabel());
    const auto& menu = w.catcher.menus.back().menu;
    // The ids are built as 100000 + 1000 x category + preset, with both counted from 0. Snares is
    // category 1 and Tight its preset 2, giving 101002; the save item takes place 999 of its
    // category, so category 0 gives 100999.
    EXPECT_EQ (findItem (menu, "Tight", "Snares")->itemID, 101002);
    EXPECT_EQ (findItem (menu, "Save Preset", "Kicks - Hard")->itemID, 100999);
}

TEST_F (PresetBarTest, ArrowsStepWithinTheCategoryAndWrapAtBothEnds)
{
    EditorWindow w (processor);
    choose (w, "Snares", "Tight");

    struct Step { bool next; const char* expected; };
    // The order is Crack, Rim, Tight, Wide. From Tight, next gives Wide, then wraps to Crack and
    // goes on to Rim; previous returns to Crack and then wraps back to Wide. Each step starts from
    // where the one before it ended, so one wrong step makes the later ones fail too.
    const Step steps[] = { { true, "Wide" }, { true, "Crack" }, { true, "Rim" }, { false, "Crack" }, { false, "Wide" } };
    for (const auto& s : steps)
    {
        SCOPED_TRACE (s.expected);
        w.clickCentreOf (s.next ? w.editor->getNextButton() : w.editor->getPreviousButton());
        EXPECT_EQ (processor.getProgramName (0), s.expected);
        EXPECT_EQ (w.editor->getPresetLabel().getText(), juce::String (s.expected).toUpperCase());
        EXPECT_EQ (processor.currentCategory, "Snares");
    }
}

// With an empty category the arrows have no category folder to step through, and the presets in
// the sub-folders must not be picked up instead.
TEST_F (PresetBarTest, ArrowsBeforeAnyChoiceFindNothingInTheEmptyRoot)
{
    EditorWindow w (processor);
    // No saved preset has a Decay of 0.77, so any load caused by the arrows would show up here
    // even if the name stayed the same.
    testing_support::setParameter (processor, ParameterIndex::Decay, 0.77f);
    w.clickCentreOf (w.editor->getNextButton());
    w.clickCentreOf (w.editor->getPreviousButton());
    EXPECT_EQ (processor.getProgramName (0), "-----");
    EXPECT_NEAR (parameterValue (processor, ParameterIndex::Decay), 0.77f, 1e-6);
}

TEST_F (PresetBarTest, SavingMyKickIntoSnares)
{
    EditorWindow w (processor);
    auto& editor = *w.editor;
    // Choosing the save item writes nothing yet. It opens the dialog for that category, and the
    // file is made only when Save is pressed with an accepted name.
    choose (w, "Snares", "Save Preset");
    ASSERT_TRUE (editor.getOverlay().isVisible());
    auto& dialog = editor.getInputDialog();
    ASSERT_EQ (editor.getOverlay().content.getComponent(), &dialog);
    // The count is asserted before indexing, so a dialog with fewer buttons ends the test rather
    // than reading past the end.
    ASSERT_EQ (dialog.buttons.size(), 2u);
    EXPECT_EQ (dialog.buttons[0]->getButtonText(), "Save");
    EXPECT_EQ (dialog.buttons[1]->getButtonText(), "Cancel");

    dialog.textField().setText ("My Kick");
    w.clickCentreOf (*dialog.buttons[0]);   // through the overlay's 1.5 x transform

    EXPECT_FALSE (editor.getOverlay().isVisible());
    EXPECT_EQ (editor.getPresetLabel().getText(), "MY KICK");
    EXPECT_EQ (processor.currentCategory, "Snares");
    EXPECT_TRUE (getPresetRoot().getChildFile ("Snares").getChildFile ("My Kick.xml").existsAsFile());
    // The menu is opened again after the save, so this shows that the new file is listed without
    // reopening the editor, and only under the category it was saved in.
    EXPECT_TRUE (menuLists (w, "Snares", "My Kick"));
    EXPECT_FALSE (menuLists (w, "Kicks - Hard", "My Kick"));
}

TEST_F (PresetBarTest, SaveDialogNamesItsCategoryAndTakesEnterAndEscape)
{
    EditorWindow w (processor);
    auto& editor = *w.editor;
    auto& dialog = editor.getInputDialog();
    const auto snares = getPresetRoot().getChildFile ("Snares");

    choose (w, "Snares", "Save Preset");
    EXPECT_EQ (dialog.title, "Save Preset in Snares");
    // The argument false asks about the field itself and does not count focus held by one of its
    // children.
    EXPECT_TRUE (dialog.textField().hasKeyboardFocus (false)) << "typing must go into the field at once";
    w.peer().handleKeyPress (juce::KeyPress ('Q', {}, 'Q'));
    EXPECT_EQ (dialog.textField().getText(), "Q");
    dialog.textField().setText ("Escaped");
    w.peer().handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey));
    // The field reports its keys through the message queue.
    EXPECT_TRUE (pumpUntil ([&] { return ! editor.getOverlay().isVisible(); }));
    // Besides the missing file, the unchanged program name shows that Escape did not rename the
    // processor on the way out.
    EXPECT_FALSE (snares.getChildFile ("Escaped.xml").exists());
    EXPECT_EQ (processor.getProgramName (0), "-----");

    choose (w, "Snares", "Save Preset");
    dialog.textField().setText ("Entered");
    w.peer().handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_TRUE (pumpUntil ([&] { return ! editor.getOverlay().isVisible(); }));
    EXPECT_TRUE (snares.getChildFile ("Entered.xml").existsAsFile());
    EXPECT_EQ (editor.getPresetLabel().getText(), "ENTERED");
}

TEST_F (PresetBarTest, SaveWithoutAUsableNameWritesNothingAndSaysWhy)
{
    EditorWindow w (processor);
    auto& editor = *w.editor;
    // Loading a preset first gives the refused saves something to disturb: name, label and
    // category must all still be those of Berlin Club Kick, although the dialog was opened for
    // Snares.
    choose (w, "Kicks - Hard", "Berlin Club Kick");
    const auto filesBefore = getPresetRoot().findChildFiles (juce::File::findFiles, true, "*");

    // 252 bytes pass as a name but not with ".xml" after them: such a name once closed the
    // dialog as if it had saved.
    struct Case { juce::String name; const char* reason; };
    // The 252-character case is the edge: 252 + 4 for ".xml" makes 256 bytes, one more than the
    // usual 255-byte limit for a file name. The 300-character name is too long even without the
    // extension.
    const Case cases[] = {
        { "", "Type a name" },
        { "AC/DC Snare", "cannot contain" },
        { "back\\slash", "cannot contain" },
        { "tab\there", "control characters" },
        { ".", "cannot be a preset name" },
        { "..", "cannot be a preset name" },
        { juce::String::repeatedString ("a", 252), "too long" },
        { juce::String::repeatedString ("a", 300), "too long" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE ("name '" + c.name.substring (0, 20) + "' of " + juce::String (c.name.length()) + " characters");
        // The dialog is reopened for each case because the round before closed it with Cancel. A
        // message left over from that round therefore cannot satisfy the check on the reason by
        // itself once the edit below has cleared it.
        choose (w, "Snares", "Save Preset");
        auto& dialog = editor.getInputDialog();
        dialog.textField().setText (c.name);
        w.clickCentreOf (*dialog.buttons[0]);
        EXPECT_TRUE (editor.getOverlay().isVisible()) << "the dialog closed as if it had saved";
        EXPECT_TRUE (dialog.getMessage().contains (c.reason)) << dialog.getMessage();
        EXPECT_EQ (processor.getProgramName (0), "Berlin Club Kick");
        EXPECT_EQ (editor.getPresetLabel().getText(), "BERLIN CLUB KICK");
        EXPECT_EQ (getPresetRoot().findChildFiles (juce::File::findFiles, true, "*").size(), filesBefore.size());
        EXPECT_EQ (processor.currentCategory, "Kicks - Hard");

        // The message is on screen, under the field, and goes once the name is edited.
        pumpMessages (20);
        // Only the strip that holds the message is captured, so bright text in the title, field or
        // buttons cannot pass for it. The scan stops at the first pixel brighter than 0.6.
        const auto shot = dialog.createComponentSnapshot ({ 0, InputDialog::messageTop, dialog.getWidth(), InputDialog::messageHeight });
        bool lightText = false;
        for (int y = 0; y < shot.getHeight() && ! lightText; ++y)
            for (int x = 0; x < shot.getWidth() && ! lightText; ++x)
                lightText = shot.getPixelAt (x, y).getBrightness() > 0.6f;
        EXPECT_TRUE (lightText) << "no message drawn";
        // The new text differs from the old one in each case but need not be valid: "AC/DC Snare"
        // becomes "FixedAC/", which still has a slash. The message must go because of the edit,
        // not because the name has become acceptable.
        dialog.textField().setText ("Fixed" + c.name.substring (0, 3));
        // The field reports a change through the message queue, so the message may take a moment
        // to clear. The result of the wait is not used, since the next line checks the same
        // condition.
        pumpUntil ([&] { return dialog.getMessage().isEmpty(); }, 1000);
        EXPECT_TRUE (dialog.getMessage().isEmpty());

        w.clickCentreOf (*dialog.buttons[1]);   // Cancel closes it
        EXPECT_FALSE (editor.getOverlay().isVisible());
    }

    // A press outside the dialog closes it without saving either.
    choose (w, "Snares", "Save Preset");
    editor.getInputDialog().textField().setText ("Never Saved");
    w.click ({ 30.0f, 30.0f });
    EXPECT_FALSE (editor.getOverlay().isVisible());
    EXPECT_FALSE (getPresetRoot().getChildFile ("Snares").getChildFile ("Never Saved.xml").exists());
    EXPECT_EQ (processor.getProgramName (0), "Berlin Club Kick");
}

TEST_F (PresetBarTest, AFailedWriteKeepsTheDialogOpenWithTheOldNameAndCategory)
{
    EditorWindow w (processor);
    auto& editor = *w.editor;
    choose (w, "Kicks - Hard", "Deep");
    // A folder where the file should go: the name is fine, the write cannot happen.
    ASSERT_TRUE (getPresetRoot().getChildFile ("Snares").getChildFile ("Blocked.xml").createDirectory());

    choose (w, "Snares", "Save Preset");
    auto& dialog = editor.getInputDialog();
    dialog.textField().setText ("Blocked");
    w.clickCentreOf (*dialog.buttons[0]);
    EXPECT_TRUE (editor.getOverlay().isVisible()) << "closed as if it had saved";
    EXPECT_TRUE (dialog.getMessage().contains ("could not be written")) << dialog.getMessage();
    EXPECT_EQ (processor.getProgramName (0), "Deep");
    EXPECT_EQ (editor.getPresetLabel().getText(), "DEEP");
    // The target category becomes current only after a successful write. Until then the arrows and
    // the ticks still have to refer to the preset that is loaded.
    EXPECT_EQ (processor.currentCategory, "Kicks - Hard");

    // Another name in the same dialog then saves.
    dialog.textField().setText ("Unblocked");
    w.clickCentreOf (*dialog.buttons[0]);
    EXPECT_FALSE (editor.getOverlay().isVisible());
    EXPECT_TRUE (getPresetRoot().getChildFile ("Snares").getChildFile ("Unblocked.xml").existsAsFile());
    EXPECT_EQ (processor.currentCategory, "Snares");
}

TEST_F (PresetBarTest, AnEmptyLibraryOffersAFirstSaveIntoUser)
{
    // SetUp has already made presets, so the root is removed again before the editor opens.
    getPresetRoot().deleteRecursively();
    EditorWindow w (processor);
    w.clickCentreOf (w.editor->getPresetLabel());
    ASSERT_FALSE (w.catcher.menus.empty());
    EXPECT_EQ (w.catcher.lastTexts(), juce::StringArray ({ "Delete Preset", "User" }));
    const auto* save = findItem (w.catcher.menus.back().menu, "Save Preset", "User");
    ASSERT_NE (save, nullptr);
    // "User" is the only category offered and so has index 0, which gives the same save id as the
    // first category of a filled library.
    EXPECT_EQ (save->itemID, 100999);
    EXPECT_FALSE (getPresetRoot().getChildFile ("User").exists()) << "made before anything was saved";

    choose (w, "User", "Save Preset");
    EXPECT_EQ (w.editor->getInputDialog().title, "Save Preset in User");
    w.editor->getInputDialog().textField().setText ("First");
    w.clickCentreOf (*w.editor->getInputDialog().buttons[0]);
    EXPECT_TRUE (getPresetRoot().getChildFile ("User").getChildFile ("First.xml").existsAsFile());
    EXPECT_EQ (processor.currentCategory, "User");
    // The offered "User" entry has turned into a real folder, and the first save has created no
    // other category beside it.
    EXPECT_EQ (listCategories(), juce::StringArray ({ "User" }));
    EXPECT_TRUE (menuLists (w, "User", "First"));
}

TEST_F (PresetBarTest, MenuTicksTheCurrentPresetAndItsCategory)
{
    EditorWindow w (processor);
    // Each call opens a new menu and walks it recursively. The iterator gives a parent item before
    // the contents of its sub-menu, so the category comes before the preset in the result.
    const auto ticks = [&]
    {
        w.clickCentreOf (w.editor->getPresetLabel());
        juce::StringArray ticked;
        for (juce::PopupMenu::MenuItemIterator it (w.catcher.menus.back().menu, true); it.next();)
            if (it.getItem().isTicked)
                ticked.add (it.getItem().text);
        return ticked;
    };
    EXPECT_TRUE (ticks().isEmpty()) << "nothing chosen yet";
    choose (w, "Snares", "Tight");
    EXPECT_EQ (ticks(), juce::StringArray ({ "Snares", "Tight" }));
    // Stepping with an arrow has to move the tick as well, although no menu item was chosen.
    w.clickCentreOf (w.editor->getNextButton());
    EXPECT_EQ (ticks(), juce::StringArray ({ "Snares", "Wide" }));
    choose (w, "Kicks - Hard", "Deep");
    EXPECT_EQ (ticks(), juce::StringArray ({ "Kicks - Hard", "Deep" }));
}

TEST_F (PresetBarTest, DeleteAsksFirstAndOnlyConfirmingRemovesTheFile)
{
    EditorWindow w (processor);
    auto& editor = *w.editor;
    auto& dialog = editor.getInputDialog();
    const auto rim = getPresetRoot().getChildFile ("Snares").getChildFile ("Rim.xml");
    choose (w, "Snares", "Rim");

    // Every way of saying no keeps the file: Cancel, Escape, a press on the dimmed area.
    const std::function<void()> declines[] = {
        [&] { w.clickCentreOf (*dialog.buttons[1]); },
        [&] { w.peer().handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey)); },
        [&] { w.click ({ 30.0f, 30.0f }); },
    };
    for (size_t i = 0; i < std::size (declines); ++i)
    {
        SCOPED_TRACE ("way " + std::to_string (i));
        choose (w, "", "Delete Preset");
        ASSERT_TRUE (editor.getOverlay().isVisible()) << "deleted without asking";
        ASSERT_EQ (editor.getOverlay().content.getComponent(), &dialog);
        EXPECT_TRUE (dialog.title.contains ("Rim") && dialog.title.contains ("Snares")) << dialog.title;
        EXPECT_FALSE (dialog.hasTextField()) << "a question has no text field";
        ASSERT_EQ (dialog.buttons.size(), 2u);
        EXPECT_EQ (dialog.buttons[0]->getButtonText(), "Delete");
        EXPECT_EQ (dialog.buttons[1]->getButtonText(), "Cancel");
        EXPECT_TRUE (rim.existsAsFile());

        declines[i]();
        EXPECT_FALSE (editor.getOverlay().isVisible());
        EXPECT_TRUE (rim.existsAsFile());
    }

    // A preset loaded while the question is open is not what was asked about: nothing goes.
    choose (w, "", "Delete Preset");
    choose (w, "Snares", "Tight");
    w.clickCentreOf (*dialog.buttons[0]);
    EXPECT_TRUE (rim.existsAsFile());
    EXPECT_TRUE (getPresetRoot().getChildFile ("Snares").getChildFile ("Tight.xml").existsAsFile());

    // Rim has to be loaded again because the step above left Tight current.
    choose (w, "Snares", "Rim");
    choose (w, "", "Delete Preset");
    w.clickCentreOf (*dialog.buttons[0]);
    EXPECT_FALSE (editor.getOverlay().isVisible());
    EXPECT_FALSE (rim.exists());
    // Deleting removes only the file: the sound, its name and its category stay loaded. That is
    // why the next delete request finds a current name without a file behind it.
    EXPECT_EQ (editor.getPresetLabel().getText(), "RIM");
    EXPECT_EQ (processor.currentCategory, "Snares");
    EXPECT_FALSE (menuLists (w, "Snares", "Rim"));

    // Nothing left to delete: the dialog says so and offers only OK.
    choose (w, "", "Delete Preset");
    ASSERT_TRUE (editor.getOverlay().isVisible());
    ASSERT_EQ (dialog.buttons.size(), 1u);
    EXPECT_TRUE (dialog.title.contains ("nothing to delete")) << dialog.title;
    w.clickCentreOf (*dialog.buttons[0]);
    EXPECT_FALSE (editor.getOverlay().isVisible());
    // Seven presets from SetUp less Rim leaves six, so neither the declined questions nor the last
    // request removed anything else.
    EXPECT_EQ (getPresetRoot().findChildFiles (juce::File::findFiles, true, "*.xml").size(), 6);
}

TEST_F (PresetBarTest, LabelBrightensUnderTheMouse)
{
    EditorWindow w (processor);
    const auto& label = w.editor->getPresetLabel();
    // 0x87 is 135, so hovering raises the text's alpha from 135 to 202, and leaving must bring
    // back exactly the first value.
    EXPECT_EQ (label.findColour (juce::Label::textColourId).getAlpha(), 0x87);
    w.moveToCentreOf (label);
    EXPECT_EQ (label.findColour (juce::Label::textColourId).getAlpha(), 202);
    // This point lies off the label, so the move makes the mouse leave it.
    w.moveTo ({ 700.0f, 160.0f });
    EXPECT_EQ (label.findColour (juce::Label::textColourId).getAlpha(), 0x87);
}
