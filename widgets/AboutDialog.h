#pragma once
// Product name, version and maker, with a link to the maker's web site. No close button:
// a press on the dimmed area around it closes the overlay.

#include <functional>

#include <juce_gui_basics/juce_gui_basics.h>

#include "widgets/EmbeddedFonts.h"
#include "widgets/LabelButton.h"

class AboutDialog : public juce::Component
{
public:
    AboutDialog();
    ~AboutDialog() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    /** The address the link shows and opens (the vendor address the build was configured with). */
    static juce::String vendorUrl();

    juce::Label titleLabel;
    LabelButton linkButton;
    /** What the link does with the address; opens the default browser unless a test replaces it. */
    std::function<void (const juce::URL&)> openLink;

private:
    EmbeddedFonts::Handle fonts;
};
