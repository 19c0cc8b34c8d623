// The dimming overlay and the two dialogs: layout, routing of presses, callbacks and lifetimes.

#include <memory>

#include "WidgetTestSupport.h"
#include "widgets/AboutDialog.h"
#include "widgets/CustomLookAndFeel.h"
#include "widgets/InputDialog.h"
#include "widgets/ModalOverlay.h"

using namespace widgettest;

namespace
{
// For tests that look at layout or drawing and do not care about the answer.
std::function<void (juce::String, int)> ignore() { return [] (juce::String, int) {}; }

// Builds a single, undragged click by hand. The position is in the component's own coordinates and
// serves as both the current and the mouse-down position.
juce::MouseEvent pressOn (juce::Component& c, juce::Point<float> where)
{
    return { juce::Desktop::getInstance().getMainMouseSource(), where, {}, 1.0f, 0, 0, 0, 0, &c, &c,
             juce::Time::getCurrentTime(), where, juce::Time::getCurrentTime(), 1, false };
}

/** The window as the editor builds it: overlay over everything, scaled 1.5 about the centre. */
struct Window
{
    juce::Component root;
    InputDialog input;
    ModalOverlay overlay;
    AboutDialog about;

    Window()
    {
        root.setSize (1530, 1050);
        // JUCE's getComponentAt finds nothing inside an invisible component, so pressAt needs a
        // visible root.
        root.setVisible (true);
        about.setBounds (0, 0, 550, 180);
        overlay.setContent (about);
        overlay.setBounds (0, 0, 1530, 1050);
        root.addAndMakeVisible (overlay);
        // addAndMakeVisible has just shown the overlay; the tests start with it hidden, its
        // content already set.
        overlay.setVisible (false);
        overlay.setTransform (juce::AffineTransform::scale (1.5f, 1.5f, 765.0f, 525.0f));
    }

    /** Delivers a press at a window position to whatever component is there, as JUCE would. */
    void pressAt (juce::Point<int> p)
    {
        // The lookup and the conversion below both take the overlay's scale into account. Window
        // point (340, 525) is 425 left of centre, which is about 283 in the overlay's coordinates,
        // so x is about 482 there: just left of the dialog, whose edge is at 490.
        auto* target = root.getComponentAt (p);
        // A failed ASSERT returns from this helper alone; the calling test carries on.
        ASSERT_NE (target, nullptr);
        auto local = target->getLocalPoint (&root, p).toFloat();
        target->mouseDown (pressOn (*target, local));
    }
};
} // namespace

TEST (InputDialog, ButtonRowIsCentredWhateverItsWidth)
{
    struct Case { int buttons; std::vector<int> xs; };
    // Buttons are 100 wide with gaps of 15, so a row of n takes 115 n - 15 and starts at half of
    // what 450 leaves. Two buttons take 215, and (450 - 215) / 2 = 117.5 is cut to 117; the second
    // follows 115 further on.
    const Case cases[] = {
        { 0, {} },
        { 1, { 175 } },
        { 2, { 117, 232 } },
        { 3, { 60, 175, 290 } },
        { 5, { -55, 60, 175, 290, 405 } },   // 560 wide in 450: centred, clipped on both sides
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.buttons) + " buttons");
        InputDialog dialog;
        std::vector<juce::String> names;
        for (int i = 0; i < c.buttons; ++i)
            names.push_back ("B" + juce::String (i));
        dialog.show ("Save Preset", names, ignore());
        EXPECT_EQ (dialog.getWidth(), 450);
        EXPECT_EQ (dialog.getHeight(), 200);
        EXPECT_EQ (dialog.textField().getBounds(), juce::Rectangle<int> (25, 70, 400, 25));
        EXPECT_TRUE (dialog.textField().isVisible());
        EXPECT_FALSE (dialog.textField().isMultiLine());
        // Stops here on a wrong count, since the loop below indexes the buttons by the expected
        // positions.
        ASSERT_EQ (dialog.buttons.size(), c.xs.size());
        for (size_t i = 0; i < c.xs.size(); ++i)
        {
            EXPECT_EQ (dialog.buttons[i]->getBounds(), juce::Rectangle<int> (c.xs[i], 160, 100, 25)) << "button " << i;
            EXPECT_EQ (dialog.buttons[i]->getButtonText(), names[i]);
            EXPECT_EQ (dialog.buttons[i]->getParentComponent(), &dialog);
        }
    }
}

TEST (InputDialog, ButtonsReportTheTextAndTheirIndex)
{
    InputDialog dialog;
    std::vector<std::pair<juce::String, int>> calls;
    // Calls are recorded in press order, which differs from button order here: Cancel is pressed
    // first, so its index 1 comes first in the list.
    dialog.show ("Save Preset", { "Save", "Cancel" }, [&] (juce::String text, int i) { calls.emplace_back (text, i); });

    dialog.buttons[1]->onClick();   // empty field
    dialog.textField().setText ("My Kick");
    dialog.buttons[0]->onClick();
    ASSERT_EQ (calls.size(), 2u);
    EXPECT_EQ (calls[0], std::make_pair (juce::String(), 1));
    EXPECT_EQ (calls[1], std::make_pair (juce::String ("My Kick"), 0));

    // Showing again rebuilds the buttons and empties the field.
    dialog.show ("Rename", { "OK" }, [&] (juce::String text, int i) { calls.emplace_back ("again:" + text, i); });
    EXPECT_TRUE (dialog.textField().getText().isEmpty());
    ASSERT_EQ (dialog.buttons.size(), 1u);
    EXPECT_EQ (dialog.getNumChildComponents(), 2) << "old buttons are gone; text field + one button";
    dialog.buttons[0]->onClick();
    EXPECT_EQ (calls.back(), std::make_pair (juce::String ("again:"), 0));
}

TEST (InputDialog, CallbackMayReshowOrDestroyTheDialogFromInsideAPress)
{
    // Re-showing from the press replaces the very button whose click is running.
    {
        InputDialog dialog;
        int reshown = 0;
        // The type is spelled out because the lambda hands itself to show again, which it could
        // not do through auto. The counter limits this to the first press with an empty field; the
        // later press on the new Cancel button also has empty text but finds the counter at 1 and
        // returns.
        std::function<void (juce::String, int)> ask = [&] (juce::String text, int) {
            if (text.isEmpty() && reshown++ == 0)
                dialog.show ("Name needed", { "Save", "Cancel" }, ask);
        };
        dialog.show ("Save Preset", { "Save", "Cancel" }, ask);
        // A plain pointer, because show replaces the contents of dialog.buttons during the call.
        // The old button may be gone once onClick returns, so it is not used again.
        auto* first = dialog.buttons[0].get();
        first->onClick();
        EXPECT_EQ (reshown, 1);
        EXPECT_EQ (dialog.title, "Name needed");
        ASSERT_EQ (dialog.buttons.size(), 2u);
        EXPECT_EQ (dialog.getNumChildComponents(), 3);
        dialog.buttons[1]->onClick();   // the new buttons work
    }
    // Destroying the whole dialog from its own button.
    {
        auto dialog = std::make_unique<InputDialog>();
        // The callback is stored inside the dialog that it destroys, so the press must not touch
        // the button or the dialog after calling it.
        dialog->show ("Save Preset", { "Save" }, [&] (juce::String, int) { dialog.reset(); });
        dialog->buttons[0]->onClick();
        EXPECT_EQ (dialog, nullptr);
    }
}

TEST (InputDialog, TitleInTranslucentAccentAtTheTop)
{
    InputDialog dialog;
    dialog.show ("Save Preset", { "Save", "Cancel" }, ignore());
    const auto im = render (dialog);
    bool titleInk = false;
    for (int y = 10; y < 60; ++y)
        for (int x = 10; x < 440; ++x)
        {
            const auto c = im.getPixelAt (x, y);
            // The bare panel cannot match: its red is 37, below the limit of 90, and only 3 above
            // its blue. The scan ends at row 60, above the text field at 70.
            titleInk |= c.getRed() > 90 && c.getRed() > c.getBlue() + 40;   // accent over the dark panel
        }
    EXPECT_TRUE (titleInk);
    // Row 140 lies between the field, which ends at 95, and the buttons, which start at 160.
    EXPECT_EQ (pixel (im, 225, 140), juce::Colour (0xFF252322)) << "panel below the field";
}

TEST (ModalOverlay, PressOnTheDimmedAreaClosesItPressInTheDialogDoesNot)
{
    Window w;
    w.overlay.show (w.about);
    ASSERT_TRUE (w.overlay.isVisible());

    // The 550 x 180 box, scaled 1.5 about the centre, covers x 352..1177, y 390..660 of the window.
    w.pressAt ({ 765, 525 });
    EXPECT_TRUE (w.overlay.isVisible()) << "inside the dialog";
    w.pressAt ({ 400, 420 });
    EXPECT_TRUE (w.overlay.isVisible()) << "inside, near the scaled corner";
    w.pressAt ({ 340, 525 });
    EXPECT_FALSE (w.overlay.isVisible()) << "just left of the scaled dialog";

    w.overlay.show (w.about);
    w.pressAt ({ 20, 20 });
    EXPECT_FALSE (w.overlay.isVisible());

    // With this off, the same press at (20, 20) that closed the overlay above must leave it open.
    w.overlay.closeOnClick = false;
    w.overlay.show (w.about);
    w.pressAt ({ 20, 20 });
    EXPECT_TRUE (w.overlay.isVisible());
}

TEST (ModalOverlay, DialogsReplaceEachOther)
{
    Window w;
    // The constructor uses setContent and not show, so the dialog is in place without the overlay
    // becoming visible.
    EXPECT_EQ (w.overlay.content.getComponent(), &w.about);
    EXPECT_FALSE (w.overlay.isVisible());

    w.input.show ("Save Preset", { "Save", "Cancel" }, ignore());
    w.overlay.show (w.input);
    EXPECT_EQ (w.overlay.getNumChildComponents(), 1);
    EXPECT_EQ (w.overlay.getChildComponent (0), &w.input);
    EXPECT_EQ (w.about.getParentComponent(), nullptr);
    // Bounds are in the overlay's own unscaled coordinates: (1530 - 450) / 2 = 540 and (1050 -
    // 200) / 2 = 425.
    EXPECT_EQ (w.input.getBounds(), juce::Rectangle<int> (540, 425, 450, 200)) << "centred";

    w.overlay.setVisible (false);
    // Hiding does not detach the dialog; it leaves its parent when another one is shown in its
    // place.
    EXPECT_EQ (w.input.getParentComponent(), &w.overlay) << "a hidden dialog stays the content";

    w.overlay.show (w.about);
    EXPECT_EQ (w.overlay.getNumChildComponents(), 1);
    EXPECT_EQ (w.overlay.getChildComponent (0), &w.about);
    EXPECT_EQ (w.input.getParentComponent(), nullptr);
    EXPECT_EQ (w.about.getBounds(), juce::Rectangle<int> (490, 435, 550, 180));
}

TEST (ModalOverlay, ResizingRecentresAndDimsEverything)
{
    Window w;
    w.overlay.show (w.about);
    w.overlay.setBounds (0, 0, 1000, 600);
    EXPECT_EQ (w.about.getBounds().getCentre(), juce::Point<int> (500, 300));

    // An overlay without content must still paint. Opposite corners are sampled to show that the
    // dimming reaches the full size.
    ModalOverlay bare;
    bare.setSize (40, 30);
    const auto im = render (bare);
    EXPECT_EQ (pixel (im, 0, 0), juce::Colour (0xB2000000));
    EXPECT_EQ (pixel (im, 39, 29), juce::Colour (0xB2000000));
}

TEST (ModalOverlay, ContentDestroyedFirstLeavesTheOverlayEmpty)
{
    ModalOverlay overlay;
    overlay.setSize (800, 600);
    {
        auto dialog = std::make_unique<AboutDialog>();
        dialog->setSize (550, 180);
        overlay.show (*dialog);
        EXPECT_EQ (overlay.content.getComponent(), dialog.get());
    }
    // The overlay does not own its content and refers to it through a pointer that becomes null
    // when the dialog is deleted. A plain pointer would be left dangling here.
    EXPECT_EQ (overlay.content.getComponent(), nullptr);
    EXPECT_EQ (overlay.getNumChildComponents(), 0);
    overlay.setSize (700, 500);   // resized() must not reach the destroyed dialog
    render (overlay);

    // And the other way round: the overlay goes first, the dialog survives without a parent.
    AboutDialog about;
    about.setSize (550, 180);
    {
        ModalOverlay shortLived;
        // The overlay's destructor must detach the dialog without deleting it, as this one lives
        // on the stack and is still used below.
        shortLived.show (about);
    }
    EXPECT_EQ (about.getParentComponent(), nullptr);
}

TEST (AboutDialog, TextLayoutAndLink)
{
    AboutDialog about;
    about.setSize (550, 180);
    EXPECT_EQ (about.titleLabel.getText(), "Tarnwick 1.0.3\nDesigned by Quillon Works");
    // Both lines centred on the box, the link wide enough for its whole address.
    EXPECT_EQ (about.titleLabel.getBounds(), juce::Rectangle<int> (10, 30, 530, 50));
    const auto link = about.linkButton.getBounds();
    EXPECT_EQ (link.getY(), 100);
    EXPECT_EQ (link.getHeight(), 24);
    // One pixel of slack, because an integer rectangle of odd width cannot be centred exactly.
    EXPECT_NEAR (link.getCentreX(), 275, 1);
    // Measured with the font the link is expected to use, so the address is not cut off; the upper
    // limit of 530 leaves 10 pixels on each side of the box.
    EXPECT_GE (link.getWidth(), makeEmbeddedFont (EmbeddedFont::light, 24.0f).getStringWidthFloat (about.linkButton.getButtonText()));
    EXPECT_LE (link.getWidth(), 530);
    EXPECT_EQ (about.titleLabel.findColour (juce::Label::textColourId), juce::Colours::white);
    EXPECT_EQ (about.titleLabel.getJustificationType(), juce::Justification::centred);
    EXPECT_EQ (about.titleLabel.getFont().getTypefaceName(), "Open Sans");

    EXPECT_EQ (about.linkButton.getButtonText(), juce::String (TARNWICK_VENDOR_URL));
    std::vector<juce::URL> opened;
    // Replaced before the click, so the test records the address instead of opening a browser.
    about.openLink = [&] (const juce::URL& url) { opened.push_back (url); };
    about.linkButton.onClick();
    ASSERT_EQ (opened.size(), 1u);
    EXPECT_EQ (opened[0].toString (false), juce::String (TARNWICK_VENDOR_URL));

    const auto im = render (about);
    EXPECT_EQ (pixel (im, 275, 170), juce::Colour (0xFF1A1A1A));

    // What is drawn: both text lines and the whole link centred on the box (within a few pixels).
    struct Band { const char* what; int top, bottom; };
    for (const auto& band : { Band { "title", 30, 80 }, Band { "link", 100, 124 } })
    {
        SCOPED_TRACE (band.what);
        // The limits start crossed over. If no bright pixel is found, right stays at -1, below
        // left, and the ASSERT reports an empty band instead of a meaningless centre.
        int left = im.getWidth(), right = -1;
        for (int y = band.top; y < band.bottom; ++y)
            for (int x = 0; x < im.getWidth(); ++x)
                if (pixel (im, x, y).getBrightness() > 0.5f)
                {
                    left = std::min (left, x);
                    right = std::max (right, x);
                }
        ASSERT_GE (right, left) << "nothing drawn";
        EXPECT_NEAR ((left + right) / 2.0, 275.0, 4.0) << left << " to " << right;
    }
    EXPECT_TRUE (isTransparent (pixel (im, 0, 0))) << "corner radius 5";
}
