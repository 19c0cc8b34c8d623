#pragma once
// The plug-in window: a fixed 1530 x 1050 layout over one background bitmap, scaled on screen as a
// whole by one transform. 51 controls bound to the parameters, two lamps and a value readout fed
// by a timer (60 Hz while anything moves), the preset bar, and the scaling, MIDI-learn and preset menus.
//
// The window only reads engine state (the lamp levels are atomics the voices write) and changes the
// sound only through the parameters and the processor's preset calls. Every menu result and dialog
// button arrives asynchronously, so each one checks first that this window still exists.

#include "editor/ControlTable.h"
#include "editor/EditorMenus.h"

#include "widgets/Widgets.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class TarnwickAudioProcessor;

class TarnwickAudioProcessorEditor : public juce::AudioProcessorEditor,
                                     private juce::Timer
{
public:
    static constexpr int noParameter = 51;

    explicit TarnwickAudioProcessorEditor (TarnwickAudioProcessor& p);
    ~TarnwickAudioProcessorEditor() override;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void visibilityChanged() override;
    void paint (juce::Graphics&) override;
    void resized() override;

    /** The host's requested scale is replaced by the window's own: the stored scaling, limited to
        what fits the main display. */
    void setScaleFactor (float ignoredHostScale) override;

    /** Shows the current preset name. */
    void refreshPresetLabel();

    /** The largest factor at which the window fits the main display's work area. */
    double fitScale() const;

    /** The main display's work area in logical pixels, or nothing without display information.
        Replaceable so the scaling rules can be exercised for any screen. */
    std::function<std::optional<juce::Rectangle<int>>()> mainWorkArea;

    /** Opens the popup menus (at the window's scale). Replaceable so a test can take the menu and
        its callback. */
    MenuLauncher menuLauncher;

    //============================================================================== inspection
    /** The control bound to a parameter (nullptr outside 0..50). */
    juce::Component* getControlForParameter (int index) const;
    /** The parameter index of an attached control, or -1. */
    int getParameterForControl (const juce::Component* control) const;
    int getHoveredParameter() const noexcept { return hoveredParameter; }
    const juce::Label& getValueLabel() const noexcept { return valueLabel; }
    const juce::Label& getPresetLabel() const noexcept { return presetLabel; }
    juce::Button& getPreviousButton() noexcept { return previousButton; }
    juce::Button& getNextButton() noexcept { return nextButton; }
    ModalOverlay& getOverlay() noexcept { return overlay; }
    InputDialog& getInputDialog() noexcept { return inputDialog; }
    AboutDialog& getAboutDialog() noexcept { return aboutDialog; }
    const LightIndicator& getLamp (int i) const noexcept { return lamps[static_cast<size_t> (i)]; }

    enum class HotZone { none, about, scaling };
    /** Which background zone a point (base units) lies in. */
    static HotZone hotZoneAt (juce::Point<double> position, double width, double height) noexcept;

    /** One tick of the lamp and readout refresh (the timer calls it 60 times a second while
        anything moves, and slower once the window has been still for a while). */
    void refreshFromProcessor();

    /** Refresh rates: while something changes, and once nothing has for idleAfterTicks ticks
        (the trigger lamp takes 0.13 s to go out, so 15 Hz still catches every hit half lit). */
    static constexpr int activeRefreshHz = 60, idleRefreshHz = 15, idleAfterTicks = 60;
    int getRefreshHz() const noexcept { return refreshHz; }

    /** The mode-dial position whose accent dot the window paints. */
    int getShownModePosition() const noexcept { return shownModePosition; }

    /** Why the preset library refuses `name` as a preset name, in words for the user; empty when
        it does not. */
    static juce::String presetNameRefusal (const juce::String& name);

private:
    void timerCallback() override { refreshFromProcessor(); }

    void attachSlider (juce::Slider& control, int index);
    void attachButton (juce::Button& control, int index);
    void placeControls();

    void showSaveDialog (const juce::String& category);
    void askToDeleteCurrentPreset();
    void showDialog (InputDialog& dialog);
    void refreshModeDot();
    juce::Rectangle<int> modeDotArea (int position) const;
    void wakeRefresh();
    void setRefreshHz (int hz);
    void showMidiLearnMenu (juce::Component& control);
    void showAbout();
    void openScalingMenu();
    void openPresetMenu();

    /** A launcher that opens through menuLauncher and drops the result once this window is gone. */
    MenuLauncher guardedLauncher();

    TarnwickAudioProcessor& audioProcessor;
    int hoveredParameter = noParameter;
    EmbeddedFonts::Handle fonts;
    CustomLookAndFeel lookAndFeel;
    std::map<juce::Component*, int> controlParameters;
    ModeDial modeDial;
    std::array<SliderTarnwick, 8> faders;
    std::array<ToggleBitmapSwitch, 6> switches;
    std::array<LightIndicator, 2> lamps;
    std::array<RotaryKnobQw, 11> knobs;
    std::array<RotaryKnobSmall, 21> smallKnobs;
    std::array<ToggleBitmapSwitch, 4> verticalSwitches;
    std::array<std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>, 51> sliderAttachments;
    std::array<std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment>, 51> buttonAttachments;
    juce::Image backgroundImage;
    InputDialog inputDialog;
    juce::Label valueLabel;
    juce::Label presetLabel;
    ModalOverlay overlay;
    AboutDialog aboutDialog;
    TriangleButton previousButton;
    TriangleButton nextButton;
    juce::String valueText;

    int seenPresetNameVersion = -1;
    int openMenus = 0;
    int shownModePosition = -1;
    int stillTicks = 0;
    int refreshHz = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TarnwickAudioProcessorEditor)
};
