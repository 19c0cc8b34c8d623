#include "widgets/InputDialog.h"

InputDialog::InputDialog()
{
    setSize (450, 200);
    setWantsKeyboardFocus (true);
}

juce::TextEditor& InputDialog::textField()
{
    // Made on first use: every juce::TextEditor in existence makes the desktop poll the mouse ten
    // times a second, which a window that never asks for text should not pay for.
    if (field == nullptr)
    {
        field = std::make_unique<juce::TextEditor> (juce::String(), (juce::juce_wchar) 0);
        // The field handles Enter and Escape itself before they could reach keyPressed below, and
        // reports them through the message queue: a second Enter queued behind the first must
        // not press a button of a dialog that has closed meanwhile.
        field->onReturnKey = [this] { if (isShowing()) pressButton (0); };
        field->onEscapeKey = [this] { if (isShowing()) pressButton ((int) buttons.size() - 1); };
        // Change notices arrive asynchronously, so one may come after the message it should not clear.
        field->onTextChange = [this]
        {
            if (field->getText() != textAtMessage)
                setMessage ({});
        };
    }
    return *field;
}

bool InputDialog::hasTextField() const noexcept
{
    return field != nullptr && field->getParentComponent() == this;
}

juce::String InputDialog::enteredText() const
{
    return hasTextField() ? field->getText() : juce::String();
}

InputDialog::~InputDialog()
{
    buttons.clear();
    retiredButtons.clear();
}

void InputDialog::show (juce::String newTitle, std::vector<juce::String> buttonNames,
                        std::function<void (juce::String, int)> callback)
{
    build (std::move (newTitle), std::move (buttonNames), std::move (callback), true);
}

void InputDialog::ask (juce::String question, std::vector<juce::String> buttonNames,
                       std::function<void (juce::String, int)> callback)
{
    build (std::move (question), std::move (buttonNames), std::move (callback), false);
}

void InputDialog::build (juce::String newTitle, std::vector<juce::String> buttonNames,
                         std::function<void (juce::String, int)> callback, bool withTextField)
{
    title = std::move (newTitle);
    message.clear();
    onButton = callback;

    // The callback may call show() again from inside a button press (to ask once more, say);
    // the pressed button must then outlive its own click, so replaced buttons are parked until
    // the press that is running has returned.
    for (auto& b : buttons)
    {
        removeChildComponent (b.get());
        if (clicksInProgress > 0)
            retiredButtons.push_back (std::move (b));
    }
    buttons.clear();

    for (size_t i = 0; i < buttonNames.size(); ++i)
    {
        auto button = std::make_unique<juce::TextButton> (buttonNames[i]);
        button->onClick = [this, index = (int) i, cb = callback]
        {
            // Everything the press needs is copied out first: the callback may replace this
            // button (and with it this closure) or hide and rebuild the whole dialog.
            auto call = cb;
            const auto text = enteredText();
            juce::Component::SafePointer<InputDialog> self (this);
            ++clicksInProgress;
            if (call)
                call (text, index);
            if (self != nullptr && --self->clicksInProgress == 0)
                self->retiredButtons.clear();
        };
        addAndMakeVisible (*button);
        buttons.push_back (std::move (button));
    }

    if (withTextField)
    {
        auto& editor = textField();
        editor.clear();
        addAndMakeVisible (editor);
        editor.setMultiLine (false, true);
    }
    else if (field != nullptr)
    {
        field->clear();
        removeChildComponent (field.get());
    }

    resized();
    repaint();
}

void InputDialog::setMessage (const juce::String& newMessage)
{
    textAtMessage = enteredText();
    if (newMessage == message)
        return;
    message = newMessage;
    repaint (0, messageTop, getWidth(), messageHeight);
}

void InputDialog::takeFocus()
{
    if (hasTextField() && field->isShowing())
        field->grabKeyboardFocus();
    else if (isShowing())
        grabKeyboardFocus();
}

void InputDialog::pressButton (int index)
{
    if (index >= 0 && index < (int) buttons.size() && buttons[(size_t) index]->onClick)
        buttons[(size_t) index]->onClick();
}

bool InputDialog::keyPressed (const juce::KeyPress& key)
{
    if (key.isKeyCode (juce::KeyPress::returnKey))
    {
        pressButton (0);
        return true;
    }
    if (key.isKeyCode (juce::KeyPress::escapeKey))
    {
        pressButton ((int) buttons.size() - 1);
        return true;
    }
    return false;
}

void InputDialog::paint (juce::Graphics& g)
{
    RoundedPanel::paint (g);

    const int w = getWidth() - 20;
    if (w <= 0)
        return;
    if (title.isNotEmpty())
    {
        g.setColour (juce::Colour (palette::accent).withAlpha (0.7f));
        g.setFont (fonts->font (EmbeddedFont::light, 24.0f));
        g.drawFittedText (title, 10, 10, w, 50, juce::Justification::centredTop, 3, 0.0f);
    }
    if (message.isNotEmpty())
    {
        g.setColour (juce::Colour (palette::lightField).withAlpha (0.85f));
        g.setFont (fonts->font (EmbeddedFont::regular, 16.0f));
        g.drawFittedText (message, 10, messageTop, w, messageHeight, juce::Justification::centred, 2, 0.9f);
    }
}

void InputDialog::resized()
{
    const int w = getWidth(), h = getHeight();
    if (field != nullptr)
    {
        field->applyFontToAllText (fonts->font (EmbeddedFont::regular, 16.0f), true);
        field->setBounds (w / 2 - 200, 70, 400, 25);
    }

    const int n = (int) buttons.size();
    if (n == 0)
        return;
    const int rowWidth = 100 * n + 15 * (n - 1);
    const float x0 = (float) (w - rowWidth) / 2.0f;
    for (int i = 0; i < n; ++i)
        buttons[(size_t) i]->setBounds ((int) (x0 + 115.0f * (float) i), h - 40, 100, 25);
}
