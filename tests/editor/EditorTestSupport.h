#pragma once
// Shared pieces of the editor tests: a processor with its editor on a real desktop window, mouse
// input sent through the window's peer (the same path the windowing system's events take, so hit
// testing, transforms, listeners and click counting are JUCE's own), a message pump, and a menu
// launcher that keeps menus instead of opening them.

#include "core/PluginProcessor.h"
#include "editor/PluginEditor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <dlfcn.h>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace juce
{
// JUCE's own one-message dispatch (the shared code is built without modal loops, so
// MessageManager::runDispatchLoopUntil is not there).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace editor_testing
{
/** Runs the message loop for about `milliseconds`. */
inline void pumpMessages (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + milliseconds;
    while (juce::Time::getMillisecondCounterHiRes() < end)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
}

/** Runs the message loop until `done()` holds or `timeoutMs` passes (a loaded machine may need
    several timer periods for what normally takes one); returns whether it holds. */
template <typename Condition>
inline bool pumpUntil (Condition&& done, int timeoutMs = 3000)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
    while (! done() && juce::Time::getMillisecondCounterHiRes() < end)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    return done();
}

/** A bare X server (Xvfb without a window manager) lacks atoms such as WM_PROTOCOLS that JUCE
    sets on every new window, and Xlib's default error handler ends the process on the error.
    JUCE's own applications install a handler that ignores X errors; a test is not one, so do the
    same here (Xlib is one library per process, so this is the handler JUCE's connection uses). */
inline void ignoreXErrorsAsJuceApplicationsDo()
{
    static const bool installed = []
    {
        using Handler = int (*) (void*, void*);
        using SetHandler = Handler (*) (Handler);
        if (void* x11 = ::dlopen ("libX11.so.6", RTLD_LAZY | RTLD_GLOBAL))
            if (auto set = reinterpret_cast<SetHandler> (::dlsym (x11, "XSetErrorHandler")))
                set ([] (void*, void*) { return 0; });
        return true;
    }();
    (void) installed;
}

/** Puts the X server's pointer at a screen position. JUCE asks the server where the pointer is
    (hover state of buttons, "is the mouse over" checks), so an injected event must find the real
    pointer at its own position. */
inline void warpPointer (juce::Point<float> screenPosition)
{
    using Display = void;
    struct X11
    {
        Display* display = nullptr;
        unsigned long root = 0;
        int (*warp) (Display*, unsigned long, unsigned long, int, int, unsigned, unsigned, int, int) = nullptr;
        int (*flush) (Display*) = nullptr;
        int (*sync) (Display*, int) = nullptr;
    };
    static const X11 x = []
    {
        X11 r;
        if (void* lib = ::dlopen ("libX11.so.6", RTLD_LAZY | RTLD_GLOBAL))
        {
            auto open = reinterpret_cast<Display* (*) (const char*)> (::dlsym (lib, "XOpenDisplay"));
            auto rootOf = reinterpret_cast<unsigned long (*) (Display*)> (::dlsym (lib, "XDefaultRootWindow"));
            r.warp = reinterpret_cast<decltype (r.warp)> (::dlsym (lib, "XWarpPointer"));
            r.flush = reinterpret_cast<decltype (r.flush)> (::dlsym (lib, "XFlush"));
            r.sync = reinterpret_cast<decltype (r.sync)> (::dlsym (lib, "XSync"));
            if (open != nullptr && rootOf != nullptr && r.warp != nullptr && r.sync != nullptr)
                if ((r.display = open (nullptr)) != nullptr)
                    r.root = rootOf (r.display);
        }
        return r;
    }();
    if (x.display == nullptr)
        return;
    x.warp (x.display, 0, x.root, 0, 0, 0, 0, juce::roundToInt (screenPosition.x), juce::roundToInt (screenPosition.y));
    x.sync (x.display, 0);
}

/** Keeps every menu the editor opens, with its result callback. */
struct MenuCatcher
{
    struct Caught
    {
        juce::PopupMenu menu;
        std::function<void (int)> onResult;
    };

    std::vector<Caught> menus;

    MenuLauncher launcher()
    {
        return [this] (const juce::PopupMenu& menu, std::function<void (int)> onResult)
        {
            menus.push_back ({ menu, std::move (onResult) });
        };
    }

    /** Item texts of the last menu (top level; sub-menus as their names). */
    juce::StringArray lastTexts() const
    {
        juce::StringArray texts;
        if (menus.empty())
            return texts;
        for (juce::PopupMenu::MenuItemIterator it (menus.back().menu); it.next();)
            if (! it.getItem().isSeparator)
                texts.add (it.getItem().text);
        return texts;
    }
};

/** Finds an item by its text, searching sub-menus too (the first match, depth first; an empty
    `subMenu` searches everywhere). */
inline const juce::PopupMenu::Item* findItem (const juce::PopupMenu& menu, const juce::String& text,
                                              const juce::String& subMenu = {})
{
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        if (item.subMenu != nullptr)
        {
            if (subMenu.isEmpty() || item.text == subMenu)
                if (auto* found = findItem (*item.subMenu, text))
                    return found;
        }
        else if (subMenu.isEmpty() && item.text == text)
        {
            return &item;
        }
    }
    return nullptr;
}

/** The top-level window a host puts the editor in: it follows the editor's size on screen (its
    bounds under its scale transform), as the plug-in wrappers do. */
class HostWindow : public juce::Component
{
public:
    void childBoundsChanged (juce::Component* child) override
    {
        if (child != nullptr)
        {
            const auto area = getLocalArea (child, child->getLocalBounds());
            setSize (area.getRight(), area.getBottom());
        }
    }

    void fitToContent() { childBoundsChanged (getChildComponent (0)); }
};

/** The editor shown in a host-like window on the desktop, scaled for a chosen work area. */
class EditorWindow
{
public:
    explicit EditorWindow (TarnwickAudioProcessor& p, std::optional<juce::Rectangle<int>> workArea = juce::Rectangle<int> (0, 0, 1920, 1040),
                           bool catchMenus = true)
        : processor (p)
    {
        ignoreXErrorsAsJuceApplicationsDo();
        editor.reset (dynamic_cast<TarnwickAudioProcessorEditor*> (processor.createEditorIfNeeded()));
        editor->mainWorkArea = [workArea] { return workArea; };
        if (catchMenus)
            editor->menuLauncher = catcher.launcher();
        window.setTopLeftPosition (0, 0);
        window.addAndMakeVisible (*editor);
        window.fitToContent();
        window.addToDesktop (0);
        window.setVisible (true);
        pumpMessages (20);
    }

    ~EditorWindow() { close(); }

    void close()
    {
        if (editor != nullptr)
        {
            processor.editorBeingDeleted (editor.get());
            editor.reset();
        }
    }

    juce::ComponentPeer& peer() const { return *window.getPeer(); }

    /** A point of component `c` (its own coordinates) in the window's peer coordinates. */
    juce::Point<float> toPeer (const juce::Component& c, juce::Point<float> local) const
    {
        return peer().globalToLocal (c.localPointToGlobal (local));
    }

    void send (juce::Point<float> peerPosition, juce::ModifierKeys mods)
    {
        warpPointer (peer().localToGlobal (peerPosition));
        time += 30;
        peer().handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, peerPosition, mods,
                                 juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, time);
    }

    /** Moves the mouse (no button) to a point of component `c`, or of the editor. */
    void moveTo (const juce::Component& c, juce::Point<float> local) { send (toPeer (c, local), {}); }
    void moveTo (juce::Point<float> editorPosition) { moveTo (*editor, editorPosition); }
    void moveToCentreOf (const juce::Component& c) { moveTo (c, c.getLocalBounds().toFloat().getCentre()); }

    /** Presses and releases at a point (of component `c`); `mods` may add Ctrl. */
    void click (const juce::Component& c, juce::Point<float> local, bool rightButton = false, juce::ModifierKeys keys = {})
    {
        time += 1000;   // never counted as part of a double-click with an earlier click
        // Keys held down are part of the window system's modifier state, which the peer keeps in
        // ModifierKeys::currentModifiers from key events; mouse events take them from there.
        const auto heldBefore = juce::ModifierKeys::currentModifiers;
        juce::ModifierKeys::currentModifiers = heldBefore.withoutMouseButtons().withFlags (keys.getRawFlags());
        const auto at = toPeer (c, local);
        send (at, keys);
        send (at, keys.withFlags (rightButton ? juce::ModifierKeys::rightButtonModifier : juce::ModifierKeys::leftButtonModifier));
        send (at, keys);
        juce::ModifierKeys::currentModifiers = heldBefore.withoutMouseButtons();
    }
    void click (juce::Point<float> editorPosition, bool rightButton = false) { click (*editor, editorPosition, rightButton); }
    void clickCentreOf (const juce::Component& c, bool rightButton = false, juce::ModifierKeys keys = {})
    {
        click (c, c.getLocalBounds().toFloat().getCentre(), rightButton, keys);
    }

    /** Two left clicks in quick succession at the centre of `c`. */
    void doubleClickCentreOf (const juce::Component& c)
    {
        time += 1000;
        const auto at = toPeer (c, c.getLocalBounds().toFloat().getCentre());
        const auto left = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
        send (at, {});
        send (at, left);
        send (at, {});
        send (at, left);
        send (at, {});
    }

    /** Presses at the centre of `c`, drags by (dx, dy) of the editor's units in steps, releases. */
    void dragFromCentreOf (const juce::Component& c, float dx, float dy, int steps = 20)
    {
        time += 1000;
        const auto start = c.getLocalBounds().toFloat().getCentre();
        const auto left = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
        send (toPeer (c, start), {});
        send (toPeer (c, start), left);
        for (int i = 1; i <= steps; ++i)
            send (toPeer (c, start + juce::Point<float> (dx, dy) * (static_cast<float> (i) / static_cast<float> (steps))), left);
        send (toPeer (c, start + juce::Point<float> (dx, dy)), {});
    }

    TarnwickAudioProcessor& processor;
    HostWindow window;
    std::unique_ptr<TarnwickAudioProcessorEditor> editor;
    MenuCatcher catcher;

private:
    juce::int64 time = juce::Time::currentTimeMillis();
};

/** Value of a parameter as the host sees it (normalised). */
inline float parameterValue (TarnwickAudioProcessor& p, int index)
{
    return static_cast<const juce::AudioProcessorParameter&> (p.getParameter (index)).getValue();
}
} // namespace editor_testing
