// The window as a user meets it: shown on the desktop at 75 %, 100 % and 150 % (snapshots left in
// the build folder for a person to look at), and opened and closed ten times while audio runs and
// a real popup menu is open.

#include "EditorTestSupport.h"

#include "core/Parameters.h"
#include "core/Settings.h"
#include "BinaryData.h"
#include "editor/ControlTable.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <thread>

using namespace editor_testing;

namespace
{
juce::File buildFolder()
{
    if (const char* dir = std::getenv ("TARNWICK_BINARY_DIR"))
        return juce::File (juce::String (dir));
    return juce::File (juce::String (TARNWICK_BINARY_DIR));
}

void writeSnapshot (const juce::Image& image, const juce::String& name)
{
    const auto file = buildFolder().getChildFile (name);
    file.deleteFile();
    juce::FileOutputStream out (file);
    ASSERT_TRUE (out.openedOk()) << file.getFullPathName();
    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));
}

/** The share of pixels in an area where two same-sized images differ clearly (by more than 8 of
    255 in some colour channel). */
double changedShare (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    int changed = 0, n = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            const int d = std::max ({ std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()),
                                      std::abs (p.getBlue() - q.getBlue()) });
            changed += d > 8 ? 1 : 0;
            ++n;
        }
    return n > 0 ? static_cast<double> (changed) / n : 0.0;
}

/** Plays notes into the processor on a thread of its own, the way a host's audio thread does. */
class AudioThread
{
public:
    explicit AudioThread (TarnwickAudioProcessor& p) : processor (p)
    {
        processor.prepareToPlay (48000.0, 256);
        thread = std::thread ([this]
        {
            juce::AudioBuffer<float> buffer (2, 256);
            juce::MidiBuffer midi;
            for (int block = 0; ! stop.load(); ++block)
            {
                midi.clear();
                if (block % 20 == 0)
                    midi.addEvent (juce::MidiMessage::noteOn (1, 48 + block % 24, 1.0f), 0);
                processor.processBlock (buffer, midi);
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < buffer.getNumSamples(); ++i)
                        if (! std::isfinite (buffer.getSample (ch, i)))
                            nonFinite = true;
                blocks.fetch_add (1);
                std::this_thread::sleep_for (std::chrono::milliseconds (2));
            }
        });
    }

    ~AudioThread()
    {
        stop = true;
        thread.join();
    }

    TarnwickAudioProcessor& processor;
    std::atomic<bool> stop { false }, nonFinite { false };
    std::atomic<int> blocks { 0 };

private:
    std::thread thread;
};

int countPopupMenuWindows()
{
    int n = 0;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = desktop.getComponent (i); c != nullptr && c->isVisible() && dynamic_cast<HostWindow*> (c) == nullptr)
            ++n;
    return n;
}
} // namespace

class RealWindowScales : public ::testing::TestWithParam<int> {};

TEST_P (RealWindowScales, ControlsArePaintedWhereTheTablePlacesThem)
{
    const int percent = GetParam();
    uiScaling = percent;
    saveSettings();
    TarnwickAudioProcessor processor;
    testing_support::renderBlocks (processor, 48000.0, 256, 4800, { { 0, juce::MidiMessage::noteOn (1, 60, 1.0f) } });

    // A 4K work area, so every scaling fits.
    EditorWindow w (processor, juce::Rectangle<int> (0, 0, 3840, 2100), false);
    auto& editor = *w.editor;
    // Hovering "Tune" puts its value in the readout for the picture (a control that stays on the
    // 1920 x 1080 test screen even at 150 %).
    w.moveToCentreOf (*editor.getControlForParameter (ParameterIndex::Tune));
    pumpUntil ([&] { return editor.getValueLabel().getText().startsWith ("TUNE"); });
    EXPECT_EQ (editor.getValueLabel().getText(), "TUNE: " + processor.getParameterDisplayText (ParameterIndex::Tune, 0.5f));
    const double factor = percent / 100.0;
    ASSERT_NEAR (editor.getTransform().mat00, factor, 1e-6);
    EXPECT_NEAR (w.window.getWidth(), 1530.0 * factor, 1.0);
    EXPECT_NEAR (w.window.getHeight(), 1050.0 * factor, 1.0);

    // What the window shows, at its size on screen.
    const auto shot = w.window.createComponentSnapshot (w.window.getLocalBounds(), true, 1.0f);
    EXPECT_EQ (shot.getWidth(), w.window.getWidth());
    writeSnapshot (shot, "editor-" + juce::String (percent) + ".png");

    // The bare background at the same size: every control must change the pixels of its own
    // box on it, so none is missing, hidden behind another or drawn somewhere else.
    juce::Image background (juce::Image::RGB, shot.getWidth(), shot.getHeight(), true);
    {
        juce::Graphics g (background);
        g.addTransform (juce::AffineTransform::scale (static_cast<float> (factor)));
        g.fillAll (juce::Colour (0xFF242221));
        g.drawImage (juce::ImageCache::getFromMemory (BinaryData::bg100_png, BinaryData::bg100_pngSize),
                     juce::Rectangle<float> (0, 0, 1530, 1050), juce::RectanglePlacement::fillDestination);
    }
    for (const auto& row : controls::table)
    {
        SCOPED_TRACE (juce::String (row.caption) + " at " + juce::String (row.x) + ", " + juce::String (row.y));
        const auto box = juce::Rectangle<double> (row.x, row.y, row.width, row.height).transformedBy (juce::AffineTransform::scale (factor)).toNearestInt()
                             .getIntersection (shot.getBounds());
        EXPECT_GT (changedShare (shot, background, box), 0.02) << "nothing drawn in the control's box";
    }

    // The preset menu, the about box and the dialogs at this scale, for a person to look at
    // (the library here is empty, so the menu offers the first save into "User").
    const auto windowShot = [&] { pumpMessages (40); return w.window.createComponentSnapshot (w.window.getLocalBounds(), true, 1.0f); };
    const auto name = [&] (const char* what) { return "editor-" + juce::String (percent) + "-" + what + ".png"; };
    w.clickCentreOf (editor.getPresetLabel());
    pumpMessages (80);
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = desktop.getComponent (i); c != nullptr && c->isVisible() && c != &w.window)
            writeSnapshot (c->createComponentSnapshot (c->getLocalBounds(), true, c->getDesktopScaleFactor()), name ("menu"));
    juce::PopupMenu::dismissAllActiveMenus();
    pumpMessages (40);

    w.click ({ 200.0f, 60.0f });
    ASSERT_TRUE (editor.getOverlay().isVisible());
    writeSnapshot (windowShot(), name ("about"));
    w.click ({ 30.0f, 1000.0f });

    editor.menuLauncher = w.catcher.launcher();
    w.clickCentreOf (editor.getPresetLabel());
    ASSERT_FALSE (w.catcher.menus.empty());
    w.catcher.menus.back().onResult (findItem (w.catcher.menus.back().menu, "Save Preset")->itemID);
    editor.getInputDialog().textField().setText ("AC/DC Snare");
    w.clickCentreOf (*editor.getInputDialog().buttons[0]);
    EXPECT_TRUE (editor.getInputDialog().getMessage().isNotEmpty());
    writeSnapshot (windowShot(), name ("save"));
    w.clickCentreOf (*editor.getInputDialog().buttons[1]);
}

INSTANTIATE_TEST_SUITE_P (Percent, RealWindowScales, ::testing::Values (75, 100, 150),
                          [] (const auto& info) { return "at" + std::to_string (info.param); });

TEST (RealWindow, OpensAndClosesTenTimesWhileAudioRunsAndAMenuIsOpen)
{
    uiScaling = 100;
    saveSettings();
    TarnwickAudioProcessor processor;
    AudioThread audio (processor);

    for (int round = 0; round < 10; ++round)
    {
        SCOPED_TRACE ("round " + std::to_string (round));
        const int popupsBefore = countPopupMenuWindows();
        {
            EditorWindow w (processor, juce::Rectangle<int> (0, 0, 1920, 1040), false);   // real menus
            pumpMessages (30);

            // A different menu each round: MIDI learn, presets, scaling.
            switch (round % 3)
            {
                case 0: w.clickCentreOf (*w.editor->getControlForParameter (round % 51), true); break;
                case 1: w.clickCentreOf (w.editor->getPresetLabel()); break;
                case 2: w.click ({ 1520.0f, 1040.0f }); break;
            }
            pumpMessages (60);
            EXPECT_GT (countPopupMenuWindows(), popupsBefore) << "no menu window opened";
            if (round == 9)
            {
                // The last round also leaves the save dialog on screen.
                w.editor->getOverlay().show (w.editor->getInputDialog());
            }
            // The host closes the window with the menu still open.
        }
        pumpMessages (80);
        EXPECT_EQ (countPopupMenuWindows(), popupsBefore) << "a menu outlived its window";
        EXPECT_EQ (processor.getActiveEditor(), nullptr);
    }

    EXPECT_EQ (processor.getMidiLearnTarget(), -1);
    EXPECT_GT (audio.blocks.load(), 20);
    EXPECT_FALSE (audio.nonFinite.load());
}

TEST (RealWindow, PopupMenusAreDrawnAtTheWindowsScale)
{
    // The same preset menu, really opened, at 75 % and at 150 %: its window is twice as large.
    std::map<int, juce::Rectangle<int>> menuBounds;
    for (const int percent : { 75, 150 })
    {
        SCOPED_TRACE (std::to_string (percent) + " %");
        uiScaling = percent;
        saveSettings();
        TarnwickAudioProcessor processor;
        EditorWindow w (processor, juce::Rectangle<int> (0, 0, 3840, 2100), false);
        ASSERT_NEAR (w.editor->getTransform().mat00, percent / 100.0, 1e-6);
        w.clickCentreOf (w.editor->getPresetLabel());
        juce::Component* menu = nullptr;
        pumpUntil ([&]
        {
            auto& desktop = juce::Desktop::getInstance();
            for (int i = 0; i < desktop.getNumComponents(); ++i)
                if (auto* c = desktop.getComponent (i); c != nullptr && c->isVisible() && c != &w.window)
                    menu = c;
            return menu != nullptr;
        });
        ASSERT_NE (menu, nullptr) << "no menu window opened";
        menuBounds[percent] = menu->getScreenBounds();
        juce::PopupMenu::dismissAllActiveMenus();
        pumpMessages (40);
    }
    uiScaling = 100;
    saveSettings();

    const auto small = menuBounds[75], large = menuBounds[150];
    ASSERT_GT (small.getHeight(), 0);
    EXPECT_NEAR (static_cast<double> (large.getHeight()) / small.getHeight(), 2.0, 0.15) << small.toString() << " / " << large.toString();
    EXPECT_NEAR (static_cast<double> (large.getWidth()) / small.getWidth(), 2.0, 0.15) << small.toString() << " / " << large.toString();
}

TEST (RealWindow, TheAccentDotMarksTheModeTheDialShows)
{
    uiScaling = 100;
    saveSettings();
    TarnwickAudioProcessor processor;
    EditorWindow w (processor, juce::Rectangle<int> (0, 0, 1920, 1200), false);
    ASSERT_NEAR (w.editor->getTransform().mat00, 1.0, 1e-6);
    const auto& dial = controls::table[controls::modeDialRow];
    const juce::Colour accent (palette::accent);

    for (int k = 0; k < 6; ++k)
    {
        SCOPED_TRACE ("mode " + juce::String (controls::modeLetters[k]));
        testing_support::setParameter (processor, ParameterIndex::Mode, (static_cast<float> (k) + 0.5f) / 6.0f);
        ASSERT_TRUE (pumpUntil ([&] { return w.editor->getShownModePosition() == k; }));
        pumpMessages (40);   // the repaint reaches the screen
        const auto shot = w.window.createComponentSnapshot (w.window.getLocalBounds(), true, 1.0f);
        for (int j = 0; j < 6; ++j)
        {
            const auto centre = controls::modeDialMarks::dotCentre (dial, j);
            const auto p = shot.getPixelAt (juce::roundToInt (centre.x - 0.5), juce::roundToInt (centre.y - 0.5));
            // Under the dial's shadow the dot is darker, but an accent dot stays clearly red-orange
            // and a grey one stays grey.
            const bool orange = p.getRed() > p.getGreen() + 50 && p.getRed() > p.getBlue() + 70;
            EXPECT_EQ (orange, j == k) << "dot " << j << " is " << p.toDisplayString (false) << ", accent is " << accent.toDisplayString (false);
        }
    }
}

TEST (RealWindow, AWindowThatWentIdleStillPaintsAndServesVBlanks)
{
    // The window's vblank timer stops once nothing has been painted for a while (the patched
    // JUCE peer); a repaint, and a new vblank listener, must start it again.
    ignoreXErrorsAsJuceApplicationsDo();
    struct Counting : juce::Component
    {
        std::atomic<int> paints { 0 };
        void paint (juce::Graphics& g) override { ++paints; g.fillAll (juce::Colours::black); }
    } window;
    window.setOpaque (true);
    window.setBounds (0, 0, 200, 100);
    window.addToDesktop (0);
    window.setVisible (true);
    ASSERT_TRUE (pumpUntil ([&] { return window.paints > 0; }));

    pumpMessages (3600);   // the back-buffer is released after 3 s without a paint; then it idles
    const int before = window.paints;
    window.repaint();
    EXPECT_TRUE (pumpUntil ([&] { return window.paints > before; }, 1000)) << "a repaint of an idle window never arrived";

    pumpMessages (3600);
    int vblanks = 0;
    juce::VBlankAttachment attachment (&window, [&] { ++vblanks; });
    EXPECT_TRUE (pumpUntil ([&] { return vblanks >= 3; }, 1000)) << "a vblank listener of an idle window is never called";
}
