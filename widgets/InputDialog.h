#pragma once
// Asks for one line of text and offers a row of buttons. It never closes or validates by itself:
// the callback decides, and may even show the dialog again from inside a button press.

#include <functional>
#include <memory>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "widgets/EmbeddedFonts.h"
#include "widgets/RoundedPanel.h"

class InputDialog : public RoundedPanel
{
public:
    InputDialog();
    ~InputDialog() override;

    /** Sets the prompt and the buttons (in order), empties the field and lays the dialog out.
        A press on button i calls `callback (text in the field, i)`. */
    void show (juce::String title, std::vector<juce::String> buttonNames,
               std::function<void (juce::String, int)> callback);

    void paint (juce::Graphics&) override;
    void resized() override;

    juce::String title;
    std::function<void (juce::String, int)> onButton;
    juce::TextEditor textEditor { juce::String(), 0 };
    std::vector<std::unique_ptr<juce::TextButton>> buttons;

private:
    EmbeddedFonts::Handle fonts;
    // Buttons replaced while one of them is still delivering its click; freed once it returns.
    std::vector<std::unique_ptr<juce::TextButton>> retiredButtons;
    int clicksInProgress = 0;
};
