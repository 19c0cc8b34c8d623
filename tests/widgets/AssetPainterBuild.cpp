// The widget tests compare the committed PNGs with what the asset generator draws, so they
// compile the generator's drawing code into this executable (the generator tool itself builds
// its own copy of the JUCE graphics module, which cannot be linked next to the plug-in's).
#include "tools/assetgen/AssetPainter.cpp"
