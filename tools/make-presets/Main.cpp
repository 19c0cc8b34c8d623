// tarnwick-make-presets: writes the factory library through the plug-in's own savePreset, so every
// file is exactly what a user's save produces, and prints the measures the sounds were designed by.
//
//   tarnwick-make-presets --out=FOLDER     write (or rewrite) the library's files under FOLDER
//   tarnwick-make-presets --measure        print pitch, decay, centroid, noise share, peak per preset

#include "tools/make-presets/PresetFeatures.h"
#include "tools/make-presets/Presets.h"

#include "core/PresetLibrary.h"

#include <juce_events/juce_events.h>

#include <cstdio>
#include <cstdlib>

namespace
{
void apply (TarnwickAudioProcessor& processor, const factory::Preset& preset)
{
    // From the default patch, whatever the processor loaded when it was made (once the library's
    // first kick is saved, every new instance starts with it).
    for (int i = 0; i < tarnwick::numParameters; ++i)
        processor.getParameter (i).setValueNotifyingHost (tarnwick::parameterInfo (i).defaultValue);
    for (const auto& [index, value] : preset.values)
        processor.getParameter (index).setValueNotifyingHost (value);
    processor.changeProgramName (0, preset.name);
}
} // namespace

int main (int argc, char* argv[])
{
    juce::ArgumentList args (argc, argv);
    const bool measureOnly = args.containsOption ("--measure");
    const auto outText = args.getValueForOption ("--out");
    if (! measureOnly && outText.isEmpty())
    {
        std::fprintf (stderr, "usage: tarnwick-make-presets --out=FOLDER | --measure\n");
        return 2;
    }
    const auto out = juce::File::getCurrentWorkingDirectory().getChildFile (outText);

    // savePreset writes into the data folder: give it a private one, then copy the files out.
    const auto privateHome = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("tarnwick-presets-home", "", false);
    privateHome.createDirectory();
    ::setenv ("HOME", privateHome.getFullPathName().toRawUTF8(), 1);
    ::setenv ("XDG_CONFIG_HOME", privateHome.getChildFile (".config").getFullPathName().toRawUTF8(), 1);

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juceInitialiser;
        const auto library = factory::library();
        std::vector<preset_features::Features> features;

        for (const auto& preset : library)
        {
            TarnwickAudioProcessor processor;
            apply (processor, preset);

            if (! measureOnly)
            {
                if (! processor.savePreset (preset.category, preset.name))
                {
                    std::fprintf (stderr, "cannot save %s/%s\n", preset.category, preset.name);
                    result = 1;
                    continue;
                }
                const auto target = out.getChildFile (preset.category).getChildFile (juce::String (preset.name) + ".xml");
                target.getParentDirectory().createDirectory();
                if (! presetFile (preset.category, preset.name).copyFileTo (target))
                    result = 1;
            }

            // Measured from the file, as a user would load it.
            TarnwickAudioProcessor listener;
            juce::String refusal;
            if (measureOnly)
                apply (listener, preset);
            else if (! listener.loadPreset (preset.category, preset.name, &refusal))
            {
                std::fprintf (stderr, "cannot load %s/%s: %s\n", preset.category, preset.name, refusal.toRawUTF8());
                result = 1;
            }
            const auto [left, right] = preset_features::renderHit (listener);
            features.push_back (preset_features::measureHit (left, right));
        }

        std::printf ("%-16s %-22s %7s %8s %9s %8s %8s %6s %7s  %s\n", "category", "name", "peak", "pitch", "centroid", "attack", "decay40", "noise", "dc", "nearest");
        for (size_t i = 0; i < library.size(); ++i)
        {
            const auto& f = features[i];
            double nearest = 1.0e9;
            size_t other = i;
            for (size_t j = 0; j < library.size(); ++j)
                if (j != i && preset_features::distance (f, features[j]) < nearest)
                {
                    nearest = preset_features::distance (f, features[j]);
                    other = j;
                }
            std::printf ("%-16s %-22s %7.2f %8.1f %9.1f %8.1f %8.3f %6.3f %7.4f  %.2f %s\n", library[i].category, library[i].name, f.peakDb, f.pitchHz,
                         f.centroidHz, f.attackHz, f.decaySeconds, f.noiseShare, f.dcRatio, nearest, library[other].name);
        }
    }
    privateHome.deleteRecursively();
    return result;
}
