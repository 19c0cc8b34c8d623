// The plug-in's window opened by a host through the VST3 view interface, on a real X server:
// it must come up at the editor's own scale (whatever the host asks), survive being opened and
// closed while the host keeps processing, and show the instrument, not an empty frame.

#include "host/HostSupport.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <dlfcn.h>
#include <set>
#include <thread>

namespace
{
/** A bare X server has no window manager, and Xlib's default error handler ends the process on
    the errors that JUCE's window set-up then meets. Hosts that are JUCE applications install a
    handler that ignores them; this test host does the same. */
void ignoreXErrors()
{
    using Handler = int (*) (void*, void*);
    using SetHandler = Handler (*) (Handler);
    if (void* x11 = ::dlopen ("libX11.so.6", RTLD_LAZY | RTLD_GLOBAL))
        if (auto set = reinterpret_cast<SetHandler> (::dlsym (x11, "XSetErrorHandler")))
            set ([] (void*, void*) { return 0; });
}

bool haveDisplay() { return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr; }

std::unique_ptr<juce::AudioPluginInstance> loadPlugin() { return host_support::loadVst3(); }

void pump (int milliseconds) { juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds); }
} // namespace

TEST (HostedEditor, OpensAtItsOwnScaleAndSurvivesOpenCloseWhileProcessing)
{
    if (! haveDisplay())
        GTEST_SKIP() << "no X display";
    ignoreXErrors();

    auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);
    plugin->setPlayConfigDetails (0, 2, 48000.0, 512);
    plugin->prepareToPlay (48000.0, 512);

    std::atomic<bool> stop { false };
    std::atomic<bool> finite { true };
    struct JoinOnExit
    {
        std::atomic<bool>& stop;
        std::thread& thread;
        ~JoinOnExit() { stop.store (true); if (thread.joinable()) thread.join(); }
    };
    std::thread audio;
    JoinOnExit joiner { stop, audio };
    audio = std::thread ([&]
    {
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        for (int b = 0; ! stop.load(); ++b)
        {
            midi.clear();
            if (b % 20 == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 48 + b % 24, (juce::uint8) 100), 0);
            plugin->processBlock (buffer, midi);
            for (int i = 0; i < 512; ++i)
                if (! std::isfinite (buffer.getSample (0, i)))
                    finite.store (false);
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
    });

    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    const auto area = display->userArea;
    // The window's own rule: the largest factor that keeps a 120-pixel margin, at most the stored 100 %.
    const double expectedScale = std::max (0.5, std::min ({ 1.0, (area.getHeight() - 120) / 1050.0, (area.getWidth() - 120) / 1530.0 }));

    for (int round = 0; round < 5; ++round)
    {
        SCOPED_TRACE (round);
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        juce::DocumentWindow window ("Tarnwick", juce::Colours::black, 0, true);
        window.setUsingNativeTitleBar (true);
        window.setContentNonOwned (editor.get(), true);
        window.setTopLeftPosition (20, 20);
        window.setVisible (true);
        window.toFront (false);
        pump (round == 0 ? 1500 : 400);

        // A host asking for a bigger content scale must not change the window's size.
        if (round == 1)
        {
            editor->setScaleFactor (2.0f);
            pump (300);
        }

        EXPECT_NEAR (editor->getWidth(), 1530.0 * expectedScale, 3.0);
        EXPECT_NEAR (editor->getHeight(), 1050.0 * expectedScale, 3.0);

        if (round == 0)
        {
            // Snapshot for people to look at; the assertion is that something was drawn.
            const auto shot = juce::File (TARNWICK_BINARY_DIR).getChildFile ("hosted-editor.png");
            shot.deleteFile();
            juce::ChildProcess grab;
            if (juce::File ("/usr/bin/import").existsAsFile()
                && grab.start (juce::StringArray { "/usr/bin/import", "-window", "root", shot.getFullPathName() }))
            {
                const auto output = grab.readAllProcessOutput();
                const auto image = juce::ImageFileFormat::loadFrom (shot);
                EXPECT_TRUE (image.isValid()) << output;
                // The instrument's panel is drawn where the window stands, and it is not one flat colour.
                const auto inside = juce::Rectangle<int> (20, 20, editor->getWidth(), editor->getHeight()).reduced (40);
                std::set<juce::uint32> colours;
                for (int y = inside.getY(); y < inside.getBottom(); y += 37)
                    for (int x = inside.getX(); x < inside.getRight(); x += 37)
                        colours.insert (image.getPixelAt (x, y).getARGB());
                EXPECT_GT (colours.size(), 50u) << "the window looks empty";
            }
        }

        window.setVisible (false);
        window.clearContentComponent();
        editor.reset();
        pump (100);
    }

    stop.store (true);
    if (audio.joinable())
        audio.join();
    EXPECT_TRUE (finite.load());
    plugin->releaseResources();
}
