// The window driven with mouse input through its desktop peer: scale, hot zones, readout, lamps,
// MIDI-learn menu, drags and double-clicks, and what a host's state change does to the controls.

#include "EditorTestSupport.h"

#include "core/Parameters.h"
#include "core/PresetLibrary.h"
#include "core/Settings.h"
#include "editor/ControlTable.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>

using namespace editor_testing;

namespace
{
// Googletest builds a fresh fixture for each test, so every test starts with its own processor at
// its defaults. The scaling is different: it lives in a global and in a settings file that outlast
// the test, so it is put back to 100 both before and after each one. Without that, the test that
// picks 75% would change the window size in whatever runs next.
class EditorWindowTest : public ::testing::Test
{
protected:
    void SetUp() override { store (100); }
    void TearDown() override { store (100); }

    /** The editor reads the settings file when it opens, so a scaling is given through the file. */
    static void store (int percent)
    {
        // saveSettings() takes no argument and writes what the globals hold, so the global has to
        // be set first.
        uiScaling = percent;
        saveSettings();
    }

    // Declared in the fixture so that it outlives the EditorWindow each test body creates: that
    // object keeps a reference to the processor and calls editorBeingDeleted() on it while being
    // destroyed.
    TarnwickAudioProcessor processor;
};

juce::Component& controlOf (EditorWindow& w, int index)
{
    auto* c = w.editor->getControlForParameter (index);
    EXPECT_NE (c, nullptr) << "no control for parameter " << index;
    return *c;
}

/** The value a control shows, normalised like its parameter. */
float shownValue (juce::Component& control)
{
    // The slider's value is returned without conversion, so comparing it with a parameter relies
    // on the sliders running over the same 0 to 1 range.
    if (auto* slider = dynamic_cast<juce::Slider*> (&control))
        return static_cast<float> (slider->getValue());
    if (auto* button = dynamic_cast<juce::Button*> (&control))
        return button->getToggleState() ? 1.0f : 0.0f;
    ADD_FAILURE() << "control of unknown kind";
    // Outside the 0 to 1 range, so a comparison with a normalised value fails as well.
    return -1.0f;
}

// A button can only show on or off, so its parameter is cut at 0.5 before comparing: 0.3 is
// expected as 0 and 0.5 as 1. A slider is expected to show the value itself.
float expectedShown (TarnwickAudioProcessor& p, int index, juce::Component& control)
{
    const float x = parameterValue (p, index);
    return dynamic_cast<juce::Button*> (&control) != nullptr ? (x >= 0.5f ? 1.0f : 0.0f) : x;
}
} // namespace

TEST_F (EditorWindowTest, EveryParameterHasOneControlStandingWhereTheTableSays)
{
    EditorWindow w (processor);
    std::set<int> seen;
    for (const auto& row : controls::table)
    {
        // Rows with a negative index belong to no parameter, so there is nothing to look up for
        // them.
        if (row.parameterIndex < 0)
            continue;
        SCOPED_TRACE (tarnwick::parameterId (row.parameterIndex));
        auto& control = controlOf (w, row.parameterIndex);
        // getBounds() is in the editor's own layout units, before its scale transform, so the
        // table's numbers match although the default work area shows the window smaller than 100
        // %.
        EXPECT_EQ (control.getBounds(), juce::Rectangle<int> (row.x, row.y, row.width, row.height));
        EXPECT_EQ (w.editor->getParameterForControl (&control), row.parameterIndex);
        EXPECT_TRUE (control.isVisible());
        // insert() reports false for an index already in the set, which catches two table rows
        // naming the same parameter.
        EXPECT_TRUE (seen.insert (row.parameterIndex).second);
    }
    // With no duplicates and 51 entries, indices 0 to 50 are covered; 51 is the first one past the
    // end and must give no control.
    EXPECT_EQ (seen.size(), 51u);
    EXPECT_EQ (w.editor->getControlForParameter (51), nullptr);
}

TEST_F (EditorWindowTest, ScaleComesFromTheStoredScalingAndTheScreenNeverFromTheHost)
{
    struct Case { const char* what; std::optional<juce::Rectangle<int>> workArea; int stored; double factor; };
    // For the two larger screens the limit is (height - 120) / 1050. At 1040 high that is 920 /
    // 1050, about 0.876, which holds back a stored 100; at 1400 high it is about 1.219, so 110
    // passes unchanged and 150 is cut. At 600 high the same sum would give about 0.457, but the
    // expected factor is 0.5. Without a work area the stored 150 is not applied and the factor is
    // 1.
    const Case cases[] = {
        { "full HD, 100 stored", juce::Rectangle<int> (0, 0, 1920, 1040), 100, 920.0 / 1050.0 },
        { "1440p, 110 stored", juce::Rectangle<int> (0, 0, 2560, 1400), 110, 1.1 },
        { "1440p, 150 stored", juce::Rectangle<int> (0, 0, 2560, 1400), 150, 1280.0 / 1050.0 },
        { "no display information, 150 stored", std::nullopt, 150, 1.0 },
        { "a 800 x 600 work area", juce::Rectangle<int> (0, 0, 800, 600), 100, 0.5 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        store (c.stored);
        EditorWindow w (processor, c.workArea);
        auto& editor = *w.editor;

        // Run once after opening and once after the host's scale request, so both passes must give
        // the same factor.
        const auto checkFactor = [&]
        {
            const auto t = editor.getTransform();
            EXPECT_NEAR (t.mat00, c.factor, 1e-6);
            EXPECT_NEAR (t.mat11, c.factor, 1e-6);
            // Equal diagonal terms and no shear mean the transform is a plain, uniform scaling.
            EXPECT_EQ (t.mat01, 0.0f);
            EXPECT_EQ (editor.getWidth(), 1530);    // the layout itself never changes
            const auto onScreen = editor.getScreenBounds();
            // Screen bounds are whole pixels while the scaled size usually is not, hence the
            // tolerance of one pixel.
            EXPECT_NEAR (onScreen.getWidth(), 1530.0 * c.factor, 1.0);
            EXPECT_NEAR (onScreen.getHeight(), 1050.0 * c.factor, 1.0);
        };
        checkFactor();

        editor.setScaleFactor (2.0f);   // a high-resolution host asking for its own scale
        checkFactor();
    }
}

TEST_F (EditorWindowTest, BackgroundHotZonesOpenTheAboutBoxAndTheScalingMenuAtTheirEdges)
{
    struct Case { float x, y; bool about, scalingMenu; };
    // Most points come in pairs one unit apart on either side of an edge. The about zones reach
    // from (0, 0) to (449, 140) and from x 1150 to 1489 down to y 115; the scaling zone starts at
    // (1490, 1010) and still holds at (1529, 1049). The last point lies in none of them.
    const Case cases[] = {
        { 449, 140, true, false },  { 450, 140, false, false }, { 449, 141, false, false },
        { 0, 0, true, false },      { 1150, 115, true, false }, { 1149, 115, false, false },
        { 1150, 116, false, false },{ 1489, 115, true, false }, { 1490, 100, false, false },
        { 1489, 1009, false, false },{ 1490, 1010, false, true },{ 1529, 1049, false, true },
        { 765, 150, false, false },
    };
    // The work area is large enough for the stored 100 to apply in full, so one layout unit is one
    // pixel and the edges can be tested exactly. At a fractional scale, neighbouring points could
    // round to the same pixel.
    EditorWindow w (processor, juce::Rectangle<int> (0, 0, 3000, 2000));   // shown at 100 %
    auto& editor = *w.editor;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.x) + ", " + juce::String (c.y));
        // The window is shared by all cases, so menus caught earlier must go before the count
        // below can be 0 or 1.
        w.catcher.menus.clear();
        w.moveTo ({ c.x, c.y });
        EXPECT_EQ (editor.getMouseCursor() == juce::MouseCursor (juce::MouseCursor::PointingHandCursor), c.about || c.scalingMenu);
        w.click ({ c.x, c.y });
        EXPECT_EQ (editor.getOverlay().isVisible(), c.about);
        EXPECT_EQ (w.catcher.menus.size(), c.scalingMenu ? 1u : 0u);
        if (c.about)
        {
            EXPECT_EQ (editor.getOverlay().content.getComponent(), &editor.getAboutDialog());
            // A press on the dimmed area closes it again.
            w.click ({ 20.0f, 1040.0f });
            // The box must be closed before the next case, which expects the overlay to be hidden
            // unless its own click opens it.
            EXPECT_FALSE (editor.getOverlay().isVisible());
        }
    }
}

TEST_F (EditorWindowTest, ScalingChoiceAppliesAtOnceAndIsStored)
{
    EditorWindow w (processor, juce::Rectangle<int> (0, 0, 1920, 1040));
    auto& editor = *w.editor;
    w.click ({ 1520.0f, 1040.0f });
    ASSERT_EQ (w.catcher.menus.size(), 1u);

    // This refers to an element of the catcher's vector, so it is valid only until another menu is
    // caught, which may move the elements. The code after the second click calls back() again for
    // that reason.
    auto& menu = w.catcher.menus.back();
    juce::StringArray enabled, ticked;
    for (juce::PopupMenu::MenuItemIterator it (menu.menu); it.next();)
    {
        if (it.getItem().isEnabled) enabled.add (it.getItem().text);
        if (it.getItem().isTicked) ticked.add (it.getItem().text);
    }
    // The screen allows about 87.6 %, so only the choices below that can be picked. The tick
    // follows the stored value, not the size shown.
    EXPECT_EQ (enabled, juce::StringArray ({ "75%", "80%" }));
    EXPECT_EQ (ticked, juce::StringArray ({ "100%" }));   // ticked although shown at about 87.6 %

    menu.onResult (1);   // "75%"
    EXPECT_EQ (uiScaling, 75);
    EXPECT_NEAR (editor.getTransform().mat00, 0.75f, 1e-6);
    // 1530 x 0.75 = 1147.5 and 1050 x 0.75 = 787.5.
    EXPECT_NEAR (editor.getScreenBounds().getWidth(), 1147.5, 1.0);
    EXPECT_NEAR (editor.getScreenBounds().getHeight(), 787.5, 1.0);
    const auto json = juce::JSON::parse (juce::File (getDataFolder()).getChildFile ("Settings.json"));
    // Read back from disk, since the global alone would not show that the choice was saved. The
    // fallback of 0 makes a missing property fail.
    EXPECT_EQ (static_cast<int> (json.getProperty ("UiScaling", 0)), 75);

    // Dismissing changes nothing.
    w.click ({ 1520.0f * 0.75f / 0.75f, 1040.0f });
    // Click positions are in the editor's units and toPeer() applies the current transform, so the
    // same point still hits the corner after the window has shrunk.
    ASSERT_EQ (w.catcher.menus.size(), 2u);
    // JUCE reports 0 when a menu is dismissed without a choice.
    w.catcher.menus.back().onResult (0);
    EXPECT_EQ (uiScaling, 75);
}

TEST_F (EditorWindowTest, ReadoutFollowsTheHoveredControlAndBlanksWhenLeaving)
{
    EditorWindow w (processor);
    auto& editor = *w.editor;
    // Refreshes by hand instead of waiting for the timer, so each check sees the hover state as it
    // is right after the move.
    const auto readout = [&] { editor.refreshFromProcessor(); return editor.getValueLabel().getText(); };

    w.moveTo ({ 700.0f, 160.0f });
    EXPECT_EQ (readout().trim(), "");

    w.moveToCentreOf (controlOf (w, ParameterIndex::Output));
    EXPECT_EQ (readout(), "OUTPUT: -2.3dB");

    // Straight from one control to the next: the second one's readout.
    w.moveToCentreOf (controlOf (w, ParameterIndex::Tune));
    // The label is not read between the two moves, so leaving the first control and entering the
    // second are both handled before the check.
    w.moveToCentreOf (controlOf (w, ParameterIndex::ArpOct));
    EXPECT_EQ (readout(), "ARP OCTAVE: 2 Oct");

    // The switch that stands apart from the row reports too.
    w.moveToCentreOf (controlOf (w, ParameterIndex::SampleAndHold));
    EXPECT_EQ (readout(), "SAMPLE & HOLD: " + processor.getParameterDisplayText (ParameterIndex::SampleAndHold, parameterValue (processor, ParameterIndex::SampleAndHold)));

    w.moveTo ({ 700.0f, 160.0f });
    EXPECT_EQ (readout(), "");

    // And the 60 Hz timer does the same by itself.
    w.moveToCentreOf (controlOf (w, ParameterIndex::Output));
    // Here only the message loop runs and nothing calls refreshFromProcessor() directly, so the
    // text has to come from the editor's own timer. The wait's result is not used because the next
    // check reports the actual text.
    pumpUntil ([&] { return editor.getValueLabel().getText().isNotEmpty(); });
    EXPECT_EQ (editor.getValueLabel().getText(), "OUTPUT: -2.3dB");
}

TEST_F (EditorWindowTest, RightPressOrCtrlPressOpensMidiLearnMenuAndPlainPressDoesNot)
{
    EditorWindow w (processor);
    auto& knob = controlOf (w, ParameterIndex::XFreqB);
    auto& polySwitch = controlOf (w, ParameterIndex::PolyMode);

    w.clickCentreOf (knob);
    EXPECT_TRUE (w.catcher.menus.empty()) << "a plain left press opened a menu";

    w.clickCentreOf (knob, true);
    ASSERT_EQ (w.catcher.menus.size(), 1u);
    EXPECT_EQ (w.catcher.lastTexts(), juce::StringArray ({ "Midi Learn" }));
    // The catcher kept the callback instead of opening the menu, so calling it with an item ID
    // stands for the user's choice.
    w.catcher.menus.back().onResult (midiLearnId);
    EXPECT_EQ (processor.getMidiLearnTarget(), ParameterIndex::XFreqB);

    // A controller arrives: learnt. The menu now offers the removal too.
    juce::MidiBuffer midi;
    // Controller 74 on channel 1. Processing the block with a learn target set is what ties the
    // controller to the parameter.
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 74, 100), 0);
    juce::AudioBuffer<float> audio (2, 64);
    processor.prepareToPlay (48000.0, 64);
    processor.processBlock (audio, midi);
    ASSERT_EQ (processor.getMidiLearnController (ParameterIndex::XFreqB), 74);

    w.clickCentreOf (knob, true);
    ASSERT_EQ (w.catcher.menus.size(), 2u);
    EXPECT_EQ (w.catcher.lastTexts(), juce::StringArray ({ "Midi Learn", "Remove Midi Mapping" }));
    w.catcher.menus.back().onResult (removeMidiMappingId);
    // -1 means that no controller is mapped.
    EXPECT_EQ (processor.getMidiLearnController (ParameterIndex::XFreqB), -1);

    // Ctrl + left press on a switch: the menu for the switch's parameter.
    const float polyBefore = parameterValue (processor, ParameterIndex::PolyMode);
    w.clickCentreOf (polySwitch, false, juce::ModifierKeys (juce::ModifierKeys::ctrlModifier));
    ASSERT_EQ (w.catcher.menus.size(), 3u);
    EXPECT_EQ (w.catcher.lastTexts(), juce::StringArray ({ "Midi Learn" }));
    w.catcher.menus.back().onResult (midiLearnId);
    EXPECT_EQ (processor.getMidiLearnTarget(), ParameterIndex::PolyMode);
    (void) polyBefore;

    // Dismissing changes nothing.
    processor.setMidiLearnTarget (-1);
    // The target left by the previous choice was cleared to -1 above, so any target set by a
    // dismissed menu would show.
    w.clickCentreOf (knob, true);
    w.catcher.menus.back().onResult (0);
    EXPECT_EQ (processor.getMidiLearnTarget(), -1);

    // The preset label opens the preset menu on a right press, never the learn menu.
    w.clickCentreOf (w.editor->getPresetLabel(), true);
    EXPECT_TRUE (w.catcher.lastTexts().contains ("Delete Preset"));
    EXPECT_FALSE (w.catcher.lastTexts().contains ("Midi Learn"));
}

TEST_F (EditorWindowTest, DragsCoverTheRangeInTheirOwnDistanceAtAnyScale)
{
    // Shown at about 87.6 %: distances are in the layout's units, whatever the size on screen.
    EditorWindow w (processor, juce::Rectangle<int> (0, 0, 1920, 1040));
    struct Case { int index; float startValue, dragUp, expected; };
    // Tune gains 0.5 over 400 units, so its full range takes 800. Decay and XFreqB change by 0.5
    // over 125, a range of 250, so Decay's 400 units run past the end and must stop at 1.0. Mode
    // gains 0.5 over 100. The negative distance drags downwards.
    const Case cases[] = {
        { ParameterIndex::Tune, 0.0f, 400.0f, 0.5f },
        { ParameterIndex::Decay, 0.0f, 400.0f, 1.0f },
        { ParameterIndex::Decay, 0.0f, 125.0f, 0.5f },
        { ParameterIndex::XFreqB, 1.0f, -125.0f, 0.5f },
        { ParameterIndex::Mode, 0.0f, 100.0f, 0.5f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (tarnwick::parameterId (c.index) + " by " + juce::String (c.dragUp));
        testing_support::setParameter (processor, c.index, c.startValue);
        auto& control = controlOf (w, c.index);
        // The drag starts from the value the control shows, so the control must have followed the
        // parameter before the press.
        EXPECT_FLOAT_EQ (shownValue (control), c.startValue);
        // Screen y grows downwards, so an upward drag is a negative dy.
        w.dragFromCentreOf (control, 0.0f, -c.dragUp);
        EXPECT_NEAR (parameterValue (processor, c.index), c.expected, 0.0002);
    }
}

TEST_F (EditorWindowTest, DoubleClickReturnsToTheDefaultAndSwitchClicksSetExactValues)
{
    EditorWindow w (processor);
    testing_support::setParameter (processor, ParameterIndex::Output, 0.3f);
    w.doubleClickCentreOf (controlOf (w, ParameterIndex::Output));
    // 0.82 is the default of Output; starting from 0.3 makes sure a double-click that does nothing
    // fails.
    EXPECT_NEAR (parameterValue (processor, ParameterIndex::Output), 0.82f, 0.0001);

    auto& poly = controlOf (w, ParameterIndex::PolyMode);
    testing_support::setParameter (processor, ParameterIndex::PolyMode, 0.3f);   // a host left it between
    w.clickCentreOf (poly);
    // 0.3 shows as off, so the first click turns the switch on. The comparison is exact: the
    // parameter must land on 1.0 and then 0.0, with nothing left of the value in between.
    EXPECT_EQ (parameterValue (processor, ParameterIndex::PolyMode), 1.0f);
    w.clickCentreOf (poly);
    EXPECT_EQ (parameterValue (processor, ParameterIndex::PolyMode), 0.0f);
}

TEST_F (EditorWindowTest, LampsShowTheVoicesLevels)
{
    EditorWindow w (processor);
    auto& editor = *w.editor;
    editor.refreshFromProcessor();
    EXPECT_EQ (editor.getLamp (0).level, 0.0f);
    EXPECT_TRUE (editor.getLamp (1).bipolar);
    EXPECT_FALSE (editor.getLamp (0).bipolar);

    // A hit lights the trigger lamp at once.
    testing_support::renderBlocks (processor, 48000.0, 256, 512, { { 0, juce::MidiMessage::noteOn (1, 60, 1.0f) } });
    editor.refreshFromProcessor();
    // The trigger lamp is expected to show the highest activity of all voices, so the same maximum
    // is worked out here.
    float activity = 0.0f;
    for (int v = 0; v < TarnwickAudioProcessor::numVoices; ++v)
        activity = std::max (activity, processor.getActivityLevel (v));
    // Keeps the equality below from passing with both sides at zero.
    EXPECT_GT (activity, 0.5f);
    EXPECT_EQ (editor.getLamp (0).level, activity);
    EXPECT_EQ (editor.getLamp (1).level, processor.getLfoLampLevel (0));

    // ... and it goes out within a fraction of a second.
    testing_support::renderBlocks (processor, 48000.0, 256, 48000 / 4, {}, nullptr, false);
    // 48000 / 4 samples at 48 kHz are a quarter of a second.
    editor.refreshFromProcessor();
    EXPECT_EQ (editor.getLamp (0).level, 0.0f);
}

TEST_F (EditorWindowTest, AStillWindowPollsSlowlyAndAnythingThatMovesWakesIt)
{
    using Editor = TarnwickAudioProcessorEditor;
    EditorWindow w (processor);
    auto& editor = *w.editor;
    EXPECT_EQ (editor.getRefreshHz(), Editor::activeRefreshHz);
    // Waits longer than the default three seconds, because the rate drops only after the window
    // has been still for a while.
    const auto settles = [&] { return pumpUntil ([&] { return editor.getRefreshHz() == Editor::idleRefreshHz; }, 5000); };
    ASSERT_TRUE (settles()) << "still polling at " << editor.getRefreshHz() << " Hz";

    // Hovering a control wakes it at once, so the readout follows within a frame.
    w.moveToCentreOf (controlOf (w, ParameterIndex::Decay));
    // No messages are pumped since the move, so the mouse event itself must have raised the rate;
    // a timer tick could not have done it.
    EXPECT_EQ (editor.getRefreshHz(), Editor::activeRefreshHz);
    EXPECT_TRUE (pumpUntil ([&] { return editor.getValueLabel().getText().startsWith ("DECAY"); }));
    w.moveTo ({ 700.0f, 160.0f });
    // Back to the idle rate first, so that the hit below is the only thing that can raise it.
    ASSERT_TRUE (settles());

    // So does a hit: the trigger lamp lights on the next tick and the rate goes back up.
    testing_support::renderBlocks (processor, 48000.0, 256, 512, { { 0, juce::MidiMessage::noteOn (1, 60, 1.0f) } });
    // Both conditions sit in one predicate, so the lit lamp and the raised rate must be seen at
    // the same moment.
    EXPECT_TRUE (pumpUntil ([&] { return editor.getLamp (0).level > 0.0f && editor.getRefreshHz() == Editor::activeRefreshHz; }));
}

// The stored values lie on the other side of 0.5 from each default, so switches change as well as
// knobs. Index 50, for example, gets 0.1 + 0.25 = 0.35 or 0.9 - 0.25 = 0.65. The state is saved,
// everything is then reset to the defaults, and only restoring it with the window open can bring
// the values back.
TEST_F (EditorWindowTest, HostStateChangesMoveEveryControlAndReopeningShowsTheSame)
{
    // A state with every parameter away from its default.
    for (int i = 0; i < tarnwick::numParameters; ++i)
        testing_support::setParameter (processor, i, tarnwick::parameterInfo (i).defaultValue >= 0.5f ? 0.1f + 0.005f * i : 0.9f - 0.005f * i);
    processor.changeProgramName (0, "Host Side Kick");
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    for (int i = 0; i < tarnwick::numParameters; ++i)
        testing_support::setParameter (processor, i, tarnwick::parameterInfo (i).defaultValue);
    processor.changeProgramName (0, "Other");

    EditorWindow w (processor);
    // The label shows the name in capitals.
    EXPECT_EQ (w.editor->getPresetLabel().getText(), "OTHER");

    processor.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    pumpUntil ([&] { return w.editor->getPresetLabel().getText() == "HOST SIDE KICK"; });
    // The wait above ends as soon as the name is right; this gives the controls time to follow
    // too.
    pumpMessages (30);
    EXPECT_EQ (w.editor->getPresetLabel().getText(), "HOST SIDE KICK");
    for (int i = 0; i < tarnwick::numParameters; ++i)
    {
        SCOPED_TRACE (tarnwick::parameterId (i));
        auto& control = controlOf (w, i);
        EXPECT_NEAR (shownValue (control), expectedShown (processor, i, control), 1e-4);
        EXPECT_NE (expectedShown (processor, i, control), -1.0f);
    }

    // Automation from the host's audio thread reaches the controls too.
    std::thread automation ([this]
    {
        for (int i = 0; i < tarnwick::numParameters; ++i)
            processor.getParameter (i).setValueNotifyingHost (0.25f);
    });
    // Joined before the loop runs, so all changes are already made when the message thread starts
    // to catch up.
    automation.join();
    // Stops as soon as every control agrees. On a timeout the loop after it names the parameters
    // that lag behind.
    pumpUntil ([&]
    {
        for (int i = 0; i < tarnwick::numParameters; ++i)
            if (std::abs (shownValue (controlOf (w, i)) - expectedShown (processor, i, controlOf (w, i))) > 1e-4)
                return false;
        return true;
    });
    for (int i = 0; i < tarnwick::numParameters; ++i)
    {
        SCOPED_TRACE (tarnwick::parameterId (i));
        auto& control = controlOf (w, i);
        EXPECT_NEAR (shownValue (control), expectedShown (processor, i, control), 1e-4);
    }

    // A fresh window shows the same name and values.
    w.close();
    // The first window had to be closed before this: JUCE's createEditorIfNeeded() hands back an
    // editor that is still active, and two windows would then own the same one.
    EditorWindow again (processor);
    EXPECT_EQ (again.editor->getPresetLabel().getText(), "HOST SIDE KICK");
    for (int i = 0; i < tarnwick::numParameters; ++i)
    {
        SCOPED_TRACE (tarnwick::parameterId (i));
        auto& control = controlOf (again, i);
        EXPECT_NEAR (shownValue (control), expectedShown (processor, i, control), 1e-4);
    }
}

TEST_F (EditorWindowTest, PresetNameChangedOnAnotherThreadReachesTheLabel)
{
    EditorWindow w (processor);
    std::thread other ([this] { processor.changeProgramName (0, "Renamed Elsewhere"); });
    other.join();
    // The rename happened off the message thread, so the label can change only once the loop runs.
    pumpUntil ([&] { return w.editor->getPresetLabel().getText() == "RENAMED ELSEWHERE"; });
    EXPECT_EQ (w.editor->getPresetLabel().getText(), "RENAMED ELSEWHERE");
}

TEST_F (EditorWindowTest, MenuResultsArrivingAfterTheWindowClosedAreDropped)
{
    EditorWindow w (processor);
    w.clickCentreOf (controlOf (w, ParameterIndex::Decay), true);             // MIDI learn
    w.click ({ 1520.0f, 1040.0f });                                           // scaling
    w.clickCentreOf (w.editor->getPresetLabel());                             // presets
    // The order matters below: 0 is the learn menu, 1 the scaling menu and 2 the preset menu. The
    // callbacks are then copied out of the catcher.
    ASSERT_EQ (w.catcher.menus.size(), 3u);
    auto menus = w.catcher.menus;

    // findItem() returns a pointer into the menu it searches, so this copy has to live until the
    // item's ID is used at the end.
    const auto presetMenu = menus[2].menu;
    const auto* deleteItem = findItem (presetMenu, "Delete Preset");
    ASSERT_NE (deleteItem, nullptr);

    // Destroys the editor while the copied callbacks remain, as when a host closes the window with
    // a menu still open.
    w.close();
    menus[0].onResult (midiLearnId);
    menus[1].onResult (1);
    menus[2].onResult (deleteItem->itemID);
    // Had the results been applied, the target would be Decay and the scaling 75, the first entry
    // of that menu.
    EXPECT_EQ (processor.getMidiLearnTarget(), -1);
    EXPECT_EQ (uiScaling, 100);
}
