#include "widgets/AboutDialog.h"

#ifndef TARNWICK_VENDOR_URL
 #error "TARNWICK_VENDOR_URL (the maker's web address) must be set by the build"
#endif

AboutDialog::AboutDialog()
    : openLink ([] (const juce::URL& url) { url.launchInDefaultBrowser(); })
{
    titleLabel.setFont (fonts->font (EmbeddedFont::light, 24.0f));
    titleLabel.setColour (juce::Label::textColourId, juce::Colours::white);
    titleLabel.setJustificationType (juce::Justification::centred);
    titleLabel.setText (juce::String ("Tarnwick") + " " + "1.0.3" + "\nDesigned by " + "Quillon Works", juce::dontSendNotification);
    addAndMakeVisible (titleLabel);

    linkButton.setColour (juce::Label::textColourId, juce::Colours::white);
    linkButton.setButtonText (vendorUrl());
    linkButton.onClick = [this]
    {
        if (openLink)
            openLink (juce::URL (vendorUrl()));
    };
    addAndMakeVisible (linkButton);
}

AboutDialog::~AboutDialog() = default;

juce::String AboutDialog::vendorUrl()
{
    return TARNWICK_VENDOR_URL;
}

void AboutDialog::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (0xFF1A1A1A));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 5.0f);
}

void AboutDialog::resized()
{
    // Both lines are centred on the box. The link is as wide as its text (plus a margin for the
    // anti-aliased ends), so the whole address shows and only the text itself is clickable.
    const int w = getWidth();
    titleLabel.setBounds (10, 30, juce::jmax (0, w - 20), 50);
    const auto linkFont = fonts->font (EmbeddedFont::light, 24.0f);
    const int linkWidth = juce::jmin (juce::jmax (0, w - 20), (int) std::ceil (linkFont.getStringWidthFloat (linkButton.getButtonText())) + 8);
    linkButton.setBounds ((w - linkWidth) / 2, 100, linkWidth, 24);
}
