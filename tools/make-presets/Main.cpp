// tarnwick-make-presets: writes the factory library through the plug-in's own savePreset, so every
// file is exactly what a user's save produces, and prints the measures the sounds were designed by.
//
//   tarnwick-make-presets --out=FOLDER     write (or rewrite) the library's files under FOLDER
//   tarnwick-make-presets --measure        print the measures per preset: max momentary loudness at
//                                          velocity 127 and the gain to its category's target, the
//                                          loudness at velocity 100, velocity range, peak at
//                                          velocity 127, click, pitch, energy above 2 and 5 kHz, decay,
//                                          ring after the note-off, DC, and the nearest other sound

#include "tools/make-presets/PresetFeatures.h"
#include "tools/PrivateHome.h"
#include "tools/make-presets/Presets.h"

#include "core/PresetLibrary.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <tuple>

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
void printMeasures (const std::vector<factory::Preset>& library, const std::vector<preset_features::Features>& features)
{
    std::printf ("%-14s %-20s %6s %6s %6s %5s %6s %6s %7s %5s %5s %6s %6s %6s %5s  %s\n", "category", "name", "lufs", "toTgt", "lu100", "velDb", "pk127", "click",
                 "pitch", ">2k", ">5k", "decay", "ring", "dc", "near", "nearest");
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
        std::printf ("%-14s %-20s %6.1f %6.1f %6.1f %5.1f %6.1f %6.1f %7.1f %5.2f %5.2f %6.3f %6.2f %6.4f %5.1f  %s%s\n", library[i].category, library[i].name,
                     f.lufsAt127, factory::loudnessTarget (library[i].category) - f.lufsAt127, f.lufs, f.velocityRangeDb, f.peakDbAt127, f.clickDb, f.pitchHz,
                     f.above2k, f.above5k, f.decaySeconds, f.ringSeconds, f.dcRatio, nearest, library[other].name, f.finite ? "" : "  NOT FINITE");
    }

    // The spread a user hears stepping through the bar, and the pairs most alike.
    std::vector<std::tuple<double, size_t, size_t>> pairs;
    for (size_t i = 0; i < library.size(); ++i)
        for (size_t j = i + 1; j < library.size(); ++j)
            pairs.emplace_back (preset_features::distance (features[i], features[j]), i, j);
    std::sort (pairs.begin(), pairs.end());
    const auto spread = [&features] (double preset_features::Features::*loudness) {
        const auto [quietest, loudest] = std::minmax_element (features.begin(), features.end(), [loudness] (const auto& a, const auto& b) { return a.*loudness < b.*loudness; });
        return std::make_pair ((*quietest).*loudness, (*loudest).*loudness);
    };
    const auto full = spread (&preset_features::Features::lufsAt127), hundred = spread (&preset_features::Features::lufs);
    std::printf ("\nloudness at velocity 127 from %.1f to %.1f LUFS (%.1f LU), at velocity 100 from %.1f to %.1f (%.1f LU); median pair distance %.1f dB; closest pairs:\n",
                 full.first, full.second, full.second - full.first, hundred.first, hundred.second, hundred.second - hundred.first,
                 pairs.empty() ? 0.0 : std::get<0> (pairs[pairs.size() / 2]));
    for (size_t k = 0; k < std::min<size_t> (6, pairs.size()); ++k)
        std::printf ("  %5.1f  %s ~ %s\n", std::get<0> (pairs[k]), library[std::get<1> (pairs[k])].name, library[std::get<2> (pairs[k])].name);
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
    const auto privateHome = tools::makePrivateHome ("tarnwick-presets-home");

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
            juce::MemoryBlock state;
            listener.getStateInformation (state);
            features.push_back (preset_features::measureState (state));
        }
        printMeasures (library, features);
    }
    privateHome.deleteRecursively();
    return result;
}
