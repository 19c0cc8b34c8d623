/*
 * Builds and runs the plug-in window. The constructor lays out one control for each row of a
 * table, ties it to its parameter and records the pair in controlParameters, which the mouse
 * handlers later use to find the parameter under the pointer. From then on a timer-driven refresh
 * polls the processor for lamp levels, the hovered value and the preset name, slowing down while
 * nothing changes. Clicks open menus through guardedLauncher, and their results lead to preset
 * changes, MIDI learn, a new window scale or a dialog shown in the shared overlay. Menu and dialog
 * callbacks can arrive after the window has closed, so they check a SafePointer first.
 */
#include "editor/PluginEditor.h"

#include "core/Parameters.h"
#include "core/PluginProcessor.h"
#include "core/PresetLibrary.h"
#include "core/Settings.h"
#include "editor/WindowScaling.h"
#include "widgets/DrawingGuards.h"

#include "BinaryData.h"

namespace
{
const juce::Colour windowFill { 0xFF242221 };
const juce::Colour scalingCornerMark { 0x40FFFFFF };

// Gives the part of the primary display that the taskbar or menu bar leaves free, or nullopt when
// there is no display to ask, so callers must handle a missing area.
std::optional<juce::Rectangle<int>> primaryDisplayWorkArea()
{
    if (auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        return display->userArea;
    return std::nullopt;
}
} // namespace

TarnwickAudioProcessorEditor::TarnwickAudioProcessorEditor (TarnwickAudioProcessor& p)
    : juce::AudioProcessorEditor (p),
      mainWorkArea (primaryDisplayWorkArea),
      audioProcessor (p)
{
    // This launcher captures a plain `this`. That holds because guardedLauncher, through which the
    // menus here are opened, checks that the window still exists before it calls menuLauncher.
    menuLauncher = [this] (const juce::PopupMenu& menu, std::function<void (int)> onResult)
    {
        launchMenuAsyncScaledWith (*this, menu, std::move (onResult));
    };

    backgroundImage = juce::ImageCache::getFromMemory (BinaryData::bg100_png, BinaryData::bg100_pngSize);
    hoveredParameter = noParameter;

    // The size comes first because the layout below reads getHeight() and getWidth(). setSize also
    // calls resized() straight away, which touches nothing but the overlay, a member that already
    // exists by now.
    setSize (windowScaling::baseWidth, windowScaling::baseHeight);
    setLookAndFeel (&lookAndFeel);
    // Opaque means nothing behind the window is drawn first, so paint() has to cover every pixel.
    // Unclipped painting also obliges it to stay inside its own bounds.
    setOpaque (true);
    setPaintingIsUnclipped (true);

    loadSettings();

    const auto font = fonts->font (EmbeddedFont::regular, 36.0f);
    valueLabel.setFont (font);
    valueLabel.setText (" ", juce::dontSendNotification);
    valueLabel.setJustificationType (juce::Justification::centredRight);
    valueLabel.setColour (juce::Label::textColourId, juce::Colour (palette::labelText));
    valueLabel.setBounds (1090, 994, 400, 40);
    addAndMakeVisible (valueLabel);

    presetLabel.setFont (font);
    presetLabel.setJustificationType (juce::Justification::centred);
    presetLabel.setColour (juce::Label::textColourId, juce::Colour (palette::labelText));
    presetLabel.setBounds (525, 994, 480, 40);
    // The label's clicks and hovers arrive in this class's mouse handlers, which tell them apart
    // by eventComponent.
    presetLabel.addMouseListener (this, false);
    presetLabel.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    // A minimum scale of 1 keeps a long preset name at its normal letter width: it is shortened to
    // fit instead of being squeezed.
    presetLabel.setMinimumHorizontalScale (1.0f);
    addAndMakeVisible (presetLabel);
    refreshPresetLabel();

    // The arrows are 20 high and start 45 above the lower edge, which leaves 25 below them.
    const int arrowTop = getHeight() - 45;
    previousButton.pointsLeft = true;
    previousButton.setBounds (25, arrowTop, 18, 20);
    previousButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    previousButton.onClick = [this]
    {
        // The starting name is asked of the processor at the moment of the click. The label's text
        // would not do, since refreshPresetLabel puts it in upper case.
        const auto name = previousPresetName (audioProcessor.currentCategory, audioProcessor.getProgramName (0));
        audioProcessor.loadPreset (audioProcessor.currentCategory, name);
    };
    addAndMakeVisible (previousButton);

    nextButton.pointsLeft = false;
    nextButton.setBounds (55, arrowTop, 18, 20);
    nextButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    nextButton.onClick = [this]
    {
        const auto name = nextPresetName (audioProcessor.currentCategory, audioProcessor.getProgramName (0));
        audioProcessor.loadPreset (audioProcessor.currentCategory, name);
    };
    addAndMakeVisible (nextButton);

    placeControls();

    aboutDialog.setBounds (0, 0, 550, 180);
    overlay.setContent (aboutDialog);
    overlay.closeOnClick = true;
    overlay.setBounds (0, 0, getWidth(), getHeight());
    // Added after the controls so that it lies above them when shown; it stays hidden until a
    // dialog needs it.
    addAndMakeVisible (overlay);
    overlay.setVisible (false);

    // Set after placeControls, so the value that the attachment gives the dial at start-up does
    // not reach this callback. The direct call below draws the first dot instead.
    modeDial.onValueChange = [this] { refreshModeDot(); };
    refreshModeDot();

    setRefreshHz (activeRefreshHz);

    // Enlarges the overlay and what it holds by half about the point (765, 525), which stays where
    // it is: the 550 by 180 about box appears as 825 by 270. The transform is kept apart from the
    // bounds, so the setBounds in resized() does not undo it.
    overlay.setTransform (juce::AffineTransform::scale (1.5f, 1.5f, 765.0f, 525.0f));
}

// dismissAllActiveMenus closes every JUCE menu open in the process, including those of other
// windows. The openMenus count limits that to the case where this window has one open itself. The
// look-and-feel is a member and is destroyed before the Component base, so the pointer to it must
// be cleared here.
TarnwickAudioProcessorEditor::~TarnwickAudioProcessorEditor()
{
    stopTimer();
    // A menu still open would draw with this window's look-and-feel after it is gone; its result
    // is dropped anyway (guardedLauncher).
    if (openMenus > 0)
        juce::PopupMenu::dismissAllActiveMenus();
    setLookAndFeel (nullptr);
}

//==============================================================================
void TarnwickAudioProcessorEditor::placeControls()
{
    using controls::Kind;
    // One running index for each kind of control. The n-th row of a kind takes the n-th element of
    // its array, so the order of rows in the table decides which object a parameter gets, and the
    // table may not hold more rows of a kind than its array has elements.
    size_t fader = 0, toggle = 0, lamp = 0, knob = 0, smallKnob = 0, verticalToggle = 0;

    for (const auto& row : controls::table)
    {
        const juce::Rectangle<int> bounds (row.x, row.y, row.width, row.height);
        switch (row.kind)
        {
            case Kind::modeDial:
                modeDial.setBounds (bounds);
                addAndMakeVisible (modeDial);
                attachSlider (modeDial, row.parameterIndex);
                break;

            case Kind::fader:
            {
                auto& control = faders[fader++];
                // Tune spans several octaves: it gets a longer throw for fine pitch setting.
                if (row.parameterIndex == ParameterIndex::Tune)
                    control.setMouseDragSensitivity (800);
                control.setBounds (bounds);
                addAndMakeVisible (control);
                attachSlider (control, row.parameterIndex);
                break;
            }

            case Kind::toggleSwitch:
            {
                auto& control = switches[toggle++];
                control.setBounds (bounds);
                addAndMakeVisible (control);
                attachButton (control, row.parameterIndex);
                break;
            }

            case Kind::lamp:
            {
                // Read before the index moves on. The second lamp row becomes lamps[1], the one
                // refreshFromProcessor feeds with the LFO level; lamps[0] shows voice activity.
                // Swapping the two rows in the table would swap their places in the window.
                const bool isLfoLamp = lamp == 1;
                auto& control = lamps[lamp++];
                control.setBounds (bounds);
                addAndMakeVisible (control);
                control.level = 0.0f;
                control.repaint();
                if (isLfoLamp)
                    control.bipolar = true;
                break;
            }

            case Kind::knob:
            {
                auto& control = knobs[knob++];
                control.setBounds (bounds);
                addAndMakeVisible (control);
                attachSlider (control, row.parameterIndex);
                break;
            }

            case Kind::smallKnob:
            {
                auto& control = smallKnobs[smallKnob++];
                control.setBounds (bounds);
                addAndMakeVisible (control);
                attachSlider (control, row.parameterIndex);
                break;
            }

            case Kind::verticalSwitch:
            {
                auto& control = verticalSwitches[verticalToggle++];
                control.vertical = true;
                control.setBounds (bounds);
                addAndMakeVisible (control);
                attachButton (control, row.parameterIndex);
                break;
            }
        }
    }
}

// Binds a slider to the parameter at `index` and registers it for hover and MIDI learn. The old
// attachment is reset on its own line because a plain assignment would build the new one first,
// leaving two attachments alive at once for the same slot. The index must lie within
// sliderAttachments.
void TarnwickAudioProcessorEditor::attachSlider (juce::Slider& control, int index)
{
    sliderAttachments[static_cast<size_t> (index)].reset();
    sliderAttachments[static_cast<size_t> (index)] = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (
        audioProcessor.parameters, tarnwick::parameterId (index), control);
    control.addMouseListener (this, false);
    controlParameters[&control] = index;
}

void TarnwickAudioProcessorEditor::attachButton (juce::Button& control, int index)
{
    buttonAttachments[static_cast<size_t> (index)].reset();
    buttonAttachments[static_cast<size_t> (index)] = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (
        audioProcessor.parameters, tarnwick::parameterId (index), control);
    control.addMouseListener (this, false);
    controlParameters[&control] = index;
}

// Searches the map by value, since it is keyed by component. Returns null for a parameter that has
// no control in the window.
juce::Component* TarnwickAudioProcessorEditor::getControlForParameter (int index) const
{
    for (const auto& [component, parameter] : controlParameters)
        if (parameter == index)
            return component;
    return nullptr;
}

// The const_cast only makes the pointer match the map's key type; the component is not changed. A
// control that was never attached gives -1.
int TarnwickAudioProcessorEditor::getParameterForControl (const juce::Component* control) const
{
    const auto found = controlParameters.find (const_cast<juce::Component*> (control));
    return found != controlParameters.end() ? found->second : -1;
}

//==============================================================================
double TarnwickAudioProcessorEditor::fitScale() const
{
    // An empty mainWorkArea function is treated like a missing display: both pass nullopt on.
    return windowScaling::fitScaleForWorkArea (mainWorkArea ? mainWorkArea() : std::nullopt);
}

// The argument is ignored. The factor is worked out afresh from the work area and uiScaling, so
// callers here pass 1.0f merely to trigger the calculation, and a value passed by a host does not
// replace the user's chosen percentage.
void TarnwickAudioProcessorEditor::setScaleFactor (float)
{
    const double factor = windowScaling::windowFactor (fitScale(), uiScaling);
    juce::AudioProcessorEditor::setScaleFactor (static_cast<float> (factor));
    repaint();
}

// Works the scale out again when the window appears, as the display's work area may have changed
// since the last time.
void TarnwickAudioProcessorEditor::visibilityChanged()
{
    setScaleFactor (1.0f);
}

void TarnwickAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (windowFill);
    // fillDestination stretches the image to the window's size without keeping its proportions.
    g.drawImage (backgroundImage, getLocalBounds().toFloat(), juce::RectanglePlacement::fillDestination, false);

    const auto w = static_cast<float> (getWidth());
    const auto h = static_cast<float> (getHeight());
    juce::Path corner;
    // The mark is a triangle with legs of 32, while hotZoneAt reacts in a square of 40, so the
    // clickable area reaches a little beyond what is drawn.
    corner.addTriangle (w - 32.0f, h, w, h - 32.0f, w, h);
    g.setColour (scalingCornerMark);
    g.fillPath (corner);

    if (shownModePosition >= 0)
    {
        const auto& dial = controls::table[controls::modeDialRow];
        const auto centre = controls::modeDialMarks::dotCentre (dial, shownModePosition);
        const auto d = static_cast<float> (controls::modeDialMarks::dotDiameter);
        g.setColour (juce::Colour (palette::accent));
        g.fillEllipse (juce::Rectangle<float> (d, d).withCentre ({ static_cast<float> (centre.x), static_cast<float> (centre.y) }));
    }
}

// The area to redraw for a dot at `position`. It has to use the same centre as paint(), and it is
// rounded outwards to whole pixels so that no edge of an old dot is left behind.
juce::Rectangle<int> TarnwickAudioProcessorEditor::modeDotArea (int position) const
{
    const auto centre = controls::modeDialMarks::dotCentre (controls::table[controls::modeDialRow], position);
    const auto d = controls::modeDialMarks::dotDiameter + 2.0;   // the anti-aliased edge too
    return juce::Rectangle<double> (d, d).withCentre ({ centre.x, centre.y }).getSmallestIntegerContainer();
}

// Moves the dot by redrawing just two small areas, the old position and the new one. Dial
// movements that stay within one position return early. A negative shownModePosition means that no
// dot has been drawn yet, so there is no old one to erase.
void TarnwickAudioProcessorEditor::refreshModeDot()
{
    const int position = ModeDial::positionFor (drawing::proportionOf (modeDial));
    if (position == shownModePosition)
        return;
    if (shownModePosition >= 0)
        repaint (modeDotArea (shownModePosition));
    shownModePosition = position;
    repaint (modeDotArea (position));
}

void TarnwickAudioProcessorEditor::resized()
{
    overlay.setBounds (getLocalBounds());
}

//==============================================================================
TarnwickAudioProcessorEditor::HotZone TarnwickAudioProcessorEditor::hotZoneAt (juce::Point<double> p, double width, double height) noexcept
{
    if (p.x < 450.0 && p.y <= 140.0)
        return HotZone::about;
    if (p.x >= 1150.0 && p.x <= 1489.0 && p.y <= 115.0)
        return HotZone::about;
    if (p.x >= width - 40.0 && p.y >= height - 40.0)
        return HotZone::scaling;
    return HotZone::none;
}

void TarnwickAudioProcessorEditor::mouseMove (const juce::MouseEvent& e)
{
    // Events from the attached controls come here too, with positions relative to the control.
    // Tested against hotZoneAt they would hit the wrong zones.
    if (e.eventComponent != this)
        return;
    const auto zone = hotZoneAt (e.position.toDouble(), getWidth(), getHeight());
    setMouseCursor (zone == HotZone::none ? juce::MouseCursor::NormalCursor : juce::MouseCursor::PointingHandCursor);
}

void TarnwickAudioProcessorEditor::mouseEnter (const juce::MouseEvent& e)
{
    if (e.eventComponent == &presetLabel)
        presetLabel.setColour (juce::Label::textColourId, juce::Colour (palette::labelText).withMultipliedAlpha (1.5f));

    if (const auto found = controlParameters.find (e.eventComponent); found != controlParameters.end())
    {
        hoveredParameter = found->second;
        wakeRefresh();
    }
}

void TarnwickAudioProcessorEditor::mouseExit (const juce::MouseEvent& e)
{
    if (e.eventComponent == &presetLabel)
        presetLabel.setColour (juce::Label::textColourId, juce::Colour (palette::labelText));

    if (const auto found = controlParameters.find (e.eventComponent); found != controlParameters.end())
        if (found->second == hoveredParameter)
        {
            hoveredParameter = noParameter;
            wakeRefresh();
        }
}

void TarnwickAudioProcessorEditor::mouseDown (const juce::MouseEvent& e)
{
    if (e.eventComponent == &presetLabel)
        openPresetMenu();

    if (const auto found = controlParameters.find (e.eventComponent); found != controlParameters.end())
    {
        // The event's own modifiers carry the pressed button; the realtime state covers a Ctrl key
        // the event did not see.
        const auto realtime = juce::ModifierKeys::getCurrentModifiersRealtime();
        if (e.mods.isRightButtonDown() || e.mods.isCtrlDown() || realtime.isRightButtonDown() || realtime.isCtrlDown())
            showMidiLearnMenu (*found->first);
    }

    if (e.eventComponent == this)
    {
        switch (hotZoneAt (e.position.toDouble(), getWidth(), getHeight()))
        {
            case HotZone::about:   showAbout(); break;
            case HotZone::scaling: openScalingMenu(); break;
            case HotZone::none:    break;
        }
    }
}

//==============================================================================
void TarnwickAudioProcessorEditor::refreshFromProcessor()
{
    float activity = 0.0f;
    // The lamp follows the loudest voice: levels of 0.2, 0.7 and 0 show as 0.7.
    for (int v = 0; v < TarnwickAudioProcessor::numVoices; ++v)
        activity = std::max (activity, audioProcessor.getActivityLevel (v));
    // Only a lamp whose colour changes is redrawn: an idle window then draws nothing at all.
    bool changed = lamps[0].showLevel (activity);
    // showLevel stands before the || on purpose. The other way round, a change in the first lamp
    // would skip the call and leave the second lamp with its old level for that tick.
    changed = lamps[1].showLevel (audioProcessor.getLfoLampLevel (0)) || changed;

    juce::String text;
    if (hoveredParameter != noParameter)
    {
        const int i = hoveredParameter;
        text = juce::String (tarnwick::parameterInfo (i).name).toUpperCase() + ": "
             + audioProcessor.getParameterDisplayText (i, static_cast<const juce::AudioProcessorParameter&> (audioProcessor.getParameter (i)).getValue());
    }
    if (text != valueText)
    {
        valueText = text;
        valueLabel.setText (text, juce::sendNotificationAsync);
        changed = true;
    }

    // A preset name changed on another thread (a host loading state off the message thread) is
    // not shown by changeProgramName; pick it up here.
    if (audioProcessor.getPresetNameVersion() != seenPresetNameVersion)
    {
        refreshPresetLabel();
        changed = true;
    }

    // Every tick wakes two threads, which on its own costs more than the drawing: a window that
    // has shown nothing new for a second polls at a quarter of the rate until something moves.
    // At 15 Hz a hit is still seen while its lamp is at least half lit.
    if (changed)
        wakeRefresh();
    else if (++stillTicks >= idleAfterTicks && refreshHz != idleRefreshHz)
        setRefreshHz (idleRefreshHz);
}

// Restarts the count of still ticks and returns to the full rate. The timer is restarted only when
// the rate differs, because this runs on each tick that changes something.
void TarnwickAudioProcessorEditor::wakeRefresh()
{
    stillTicks = 0;
    if (refreshHz != activeRefreshHz)
        setRefreshHz (activeRefreshHz);
}

void TarnwickAudioProcessorEditor::setRefreshHz (int hz)
{
    refreshHz = hz;
    startTimerHz (hz);
}

void TarnwickAudioProcessorEditor::refreshPresetLabel()
{
    // The version is read before the name. If the preset changes between the two reads, the
    // remembered version is already out of date and the next refresh updates the label again.
    seenPresetNameVersion = audioProcessor.getPresetNameVersion();
    presetLabel.setText (audioProcessor.getProgramName (0).toUpperCase(), juce::sendNotification);
}

//==============================================================================
MenuLauncher TarnwickAudioProcessorEditor::guardedLauncher()
{
    juce::Component::SafePointer<TarnwickAudioProcessorEditor> safe (this);
    return [safe] (const juce::PopupMenu& menu, std::function<void (int)> onResult)
    {
        if (safe == nullptr || ! safe->menuLauncher)
            return;
        ++safe->openMenus;
        safe->menuLauncher (menu, [safe, onResult = std::move (onResult)] (int result)
        {
            if (safe == nullptr)
                return;
            --safe->openMenus;
            if (onResult)
                onResult (result);
        });
    };
}

void TarnwickAudioProcessorEditor::openPresetMenu()
{
    showPresetMenu (
        audioProcessor, lookAndFeel,
        [this] (juce::String category, juce::String)
        {
            // The previous and next buttons step through currentCategory, so it has to follow the
            // loaded preset. The name is not needed here: refreshPresetLabel reads it from the
            // processor.
            audioProcessor.currentCategory = category;
            refreshPresetLabel();
        },
        [this] (juce::String category) { showSaveDialog (category); },
        [this] { askToDeleteCurrentPreset(); },
        guardedLauncher());
}

void TarnwickAudioProcessorEditor::openScalingMenu()
{
    showScalingMenu (
        lookAndFeel, static_cast<float> (fitScale()),
        [this] (int percent)
        {
            // Stored first, because setScaleFactor reads uiScaling and not its argument.
            uiScaling = percent;
            setScaleFactor (1.0f);
            saveSettings();
        },
        guardedLauncher());
}

void TarnwickAudioProcessorEditor::showMidiLearnMenu (juce::Component& control)
{
    // The control must already be in controlParameters, as the one mouseDown passes is: operator[]
    // would enter an unknown component with index 0. The callback keeps the index alone, and a
    // dismissed menu's result of 0 matches neither entry.
    const int index = controlParameters[&control];
    guardedLauncher() (buildMidiLearnMenu (lookAndFeel, audioProcessor.getMidiLearnController (index) != -1),
                       [this, index] (int result)
                       {
                           if (result == midiLearnId)
                               audioProcessor.setMidiLearnTarget (index);
                           else if (result == removeMidiMappingId)
                               audioProcessor.removeMidiLearnMapping (index);
                       });
}

//==============================================================================
void TarnwickAudioProcessorEditor::showAbout()
{
    overlay.show (aboutDialog);
}


// Returns an empty string for a name that can be used, otherwise the sentence to show. The tests
// after the first one merely pick the wording for a name already refused, and the last line covers
// refusals that none of them explains.
juce::String TarnwickAudioProcessorEditor::presetNameRefusal (const juce::String& name)
{
    // The library decides; this only puts its reasons into words.
    if (isPlainName (name) && presetFile ({}, name) != juce::File())
        return {};
    if (name.trim().isEmpty())
        return "Type a name for the preset.";
    if (name.containsAnyOf ("/\\<>:\"|?*"))
        return "A preset name cannot contain any of  / \\ < > : \" | ? *";
    for (auto c : name)
        if (c < 32 || c == 127)
            return "A preset name cannot contain tabs, line breaks or other control characters.";
    if (name == "." || name == "..")
        return "\"" + name + "\" cannot be a preset name.";
    // Counts UTF-8 bytes and not characters: 252 plain letters give 256 and get this message, and
    // so do 126 letters of two bytes each.
    if (name.getNumBytesAsUTF8() + 4 > 255)
        return "This name is too long for a preset file: shorten it.";
    return "This name cannot be used for a preset file.";
}

void TarnwickAudioProcessorEditor::showDialog (InputDialog& dialog)
{
    // Shown before it takes the focus, since JUCE gives keyboard focus only to a component that is
    // on screen.
    overlay.show (dialog);
    dialog.takeFocus();
}

void TarnwickAudioProcessorEditor::showSaveDialog (const juce::String& category)
{
    juce::Component::SafePointer<TarnwickAudioProcessorEditor> safe (this);
    inputDialog.show ("Save Preset in " + category, { "Save", "Cancel" }, [safe, category] (juce::String text, int button)
    {
        if (safe == nullptr)
            return;
        auto& editor = *safe;

        // Button 0 is "Save", the first in the list above. Anything else skips the block and just
        // hides the overlay.
        if (button == 0)
        {
            // A name the library refuses saves nothing: the dialog stays open and says why.
            if (const auto refusal = presetNameRefusal (text); refusal.isNotEmpty())
            {
                editor.inputDialog.setMessage (refusal);
                return;
            }

            auto& owner = editor.audioProcessor;
            const auto previousName = owner.getProgramName (0);
            const auto previousCategory = owner.currentCategory;
            owner.changeProgramName (0, text);
            owner.currentCategory = category;
            // The file carries the new name, so the name is set before saving. A save that fails
            // (a full disk, a folder without write permission) gives the old name and category
            // back and keeps the dialog open: closing it would look as if the preset were saved.
            if (! owner.savePreset (category, text))
            {
                owner.changeProgramName (0, previousName);
                owner.currentCategory = previousCategory;
                // The label is refreshed by hand because changeProgramName does not update it.
                editor.refreshPresetLabel();
                editor.inputDialog.setMessage ("The preset could not be written to the " + category + " folder.");
                return;
            }
            editor.refreshPresetLabel();
        }

        editor.overlay.setVisible (false);
    });

    showDialog (inputDialog);
}

void TarnwickAudioProcessorEditor::askToDeleteCurrentPreset()
{
    const auto category = audioProcessor.currentCategory;
    const auto name = audioProcessor.getProgramName (0);
    // Looked up before asking, so that a preset without a file gets a notice with a single button
    // and no offer to delete. An empty File means that the name or category gives no usable path.
    const auto file = presetFile (category, name);
    const auto where = category.isEmpty() ? juce::String ("the preset folder") : category;
    juce::Component::SafePointer<TarnwickAudioProcessorEditor> safe (this);

    if (file == juce::File() || ! file.existsAsFile())
    {
        inputDialog.ask ("\"" + name + "\" has no file in " + where + ": nothing to delete.", { "OK" },
                         [safe] (juce::String, int)
                         {
                             if (safe != nullptr)
                                 safe->overlay.setVisible (false);
                         });
    }
    else
    {
        // A file the user made is gone for good once deleted, so one stray click must not do it.
        inputDialog.ask ("Delete the preset \"" + name + "\" from " + where + "?", { "Delete", "Cancel" },
                         [safe, category, name] (juce::String, int button)
                         {
                             if (safe == nullptr)
                                 return;
                             auto& owner = safe->audioProcessor;
                             // Only what was asked about: another preset may have been loaded since.
                             if (button == 0 && owner.currentCategory == category && owner.getProgramName (0) == name)
                                 owner.deleteCurrentPreset();
                             safe->overlay.setVisible (false);
                         });
    }

    showDialog (inputDialog);
}
