// Renders the window's seven images into a folder (normally assets/), using the Open Sans files
// found there for the panel print. Run it after changing the drawing or the control table, then
// commit the PNGs: the widget tests check that the committed images are what this code draws.
//
//   tarnwick_assetgen <assets folder>

#include <iostream>

#include <juce_graphics/juce_graphics.h>

#include "tools/assetgen/AssetPainter.h"

namespace
{
juce::Typeface::Ptr loadTypeface (const juce::File& file, juce::MemoryBlock& storage)
{
    if (! file.loadFileAsData (storage) || storage.getSize() == 0)
        return nullptr;
    return juce::Typeface::createSystemTypefaceFor (storage.getData(), storage.getSize());
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: tarnwick_assetgen <assets folder>\n";
        return 2;
    }
    const juce::File folder = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[1]));
    if (! folder.isDirectory())
    {
        std::cerr << "not a folder: " << folder.getFullPathName() << "\n";
        return 2;
    }

    // The typefaces read from the memory blocks for as long as they live.
    juce::MemoryBlock light, regular, semiBold;
    assetgen::Fonts fonts { loadTypeface (folder.getChildFile ("OpenSansLight.ttf"), light),
                            loadTypeface (folder.getChildFile ("OpenSansRegular.ttf"), regular),
                            loadTypeface (folder.getChildFile ("OpenSansSemiBold.ttf"), semiBold) };
    if (fonts.light == nullptr || fonts.regular == nullptr || fonts.semiBold == nullptr)
    {
        std::cerr << "the three Open Sans TTF files must be in " << folder.getFullPathName() << "\n";
        return 1;
    }

    int failures = 0;
    for (auto& asset : assetgen::paintAll (fonts))
    {
        const auto file = folder.getChildFile (asset.fileName);
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat png;
        if (out.failedToOpen() || ! png.writeImageToStream (asset.image, out))
        {
            std::cerr << "could not write " << file.getFullPathName() << "\n";
            ++failures;
            continue;
        }
        out.flush();
        std::cout << asset.fileName << "  " << asset.image.getWidth() << " x " << asset.image.getHeight() << "\n";
    }
    return failures == 0 ? 0 : 1;
}
