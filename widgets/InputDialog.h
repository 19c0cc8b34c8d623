#pragma once
// Asks for one line of text (or only a question) and offers a row of buttons. It never closes or
// validates by itself: the callback decides, and may even show the dialog again from inside a
// button press. Enter presses the first button and Escape the last, as their captions suggest
// ("Save" / "Cancel", "Delete" / "Cancel"); a message line under the field tells the user why
// the callback refused what was entered.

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

    /** Sets the prompt and the buttons (in order), empties the field and the message, and lays
        the dialog out. A press on button i calls `callback (text in the field, i)`. */
    void show (juce::String title, std::vector<juce::String> buttonNames,
               std::function<void (juce::String, int)> callback);

    /** The same without a text field: a question answered by a button (the text passed on is empty). */
    void ask (juce::String question, std::vector<juce::String> buttonNames,
              std::function<void (juce::String, int)> callback);

    /** Shows a line under the field (empty hides it); cleared again when the user edits the text. */
    void setMessage (const juce::String& newMessage);
    const juce::String& getMessage() const noexcept { return message; }

    /** Puts the keyboard focus where typing or Enter should go: the field, or the dialog itself
        for a question. Call once the dialog is on screen. */
    void takeFocus();

    /** Presses button i as a click would (nothing for an index outside the row). */
    void pressButton (int index);

    void paint (juce::Graphics&) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress&) override;

    /** The text field (made on first use; a child only while the dialog asks for text). */
    juce::TextEditor& textField();
    /** Whether the dialog currently shows its text field. */
    bool hasTextField() const noexcept;

    juce::String title;
    std::function<void (juce::String, int)> onButton;
    std::vector<std::unique_ptr<juce::TextButton>> buttons;

    /** Where the message line is drawn, between the field and the buttons. */
    static constexpr int messageTop = 102, messageHeight = 48;

private:
    void build (juce::String newTitle, std::vector<juce::String> buttonNames,
                std::function<void (juce::String, int)> callback, bool withTextField);

    juce::String enteredText() const;

    EmbeddedFonts::Handle fonts;
    std::unique_ptr<juce::TextEditor> field;
    juce::String message, textAtMessage;
    // Buttons replaced while one of them is still delivering its click; freed once it returns.
    std::vector<std::unique_ptr<juce::TextButton>> retiredButtons;
    int clicksInProgress = 0;
};
