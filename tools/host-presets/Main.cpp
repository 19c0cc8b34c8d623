// tarnwick-host-presets: turns the preset library (presets/<category>/<name>.xml) into the files
// hosts list in their own preset browsers, through the plug-in's own state: each preset is loaded
// by a processor exactly as the preset bar loads it, and what that processor's
// getStateInformation then writes is what the host gets back on load. So a host preset sounds
// the same, and shows the same name on the bar, as choosing it on the bar.
//
//   tarnwick-host-presets --library=DIR [--vst3=DIR] [--lv2=BUNDLE]
//
//   --vst3=DIR     DIR/<category>/<name>.vstpreset, the layout of the VST3 preset folder
//                  (~/.vst3/presets/Quillon Works/Tarnwick)
//   --lv2=BUNDLE   an LV2 bundle (a folder such as Tarnwick-Presets.lv2) of pset:Preset entries,
//                  one bank per category
//
// Files are written whole (temporary file, then rename); files of the same name are replaced, so
// point it at build folders, not at a user's preset folder (scripts/install-presets installs).

#include "tools/host-presets/HostPresetFiles.h"
#include "tools/PrivateHome.h"

#include "core/PluginProcessor.h"
#include "core/PresetLibrary.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>

namespace
{
struct Source
{
    juce::String category, name;
};

/** Every .xml under the library: its top-level files (category "") and those one folder down. */
std::vector<Source> libraryFiles (const juce::File& library)
{
    std::vector<Source> result;
    for (const auto& entry : juce::RangedDirectoryIterator (library, true, "*.xml", juce::File::findFiles))
    {
        const auto relative = entry.getFile().getRelativePathFrom (library);
        const auto category = relative.containsChar ('/') ? relative.upToFirstOccurrenceOf ("/", false, false) : juce::String();
        result.push_back ({ category, entry.getFile().getFileNameWithoutExtension() });
    }
    // Sorted, so that the numbers given to clashing slugs do not depend on the file system.
    std::sort (result.begin(), result.end(), [] (const Source& a, const Source& b)
               { return a.category != b.category ? a.category < b.category : a.name < b.name; });
    return result;
}
} // namespace

int main (int argc, char* argv[])
{
    juce::ArgumentList args (argc, argv);
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    const auto libraryText = args.getValueForOption ("--library");
    const auto vst3Text = args.getValueForOption ("--vst3");
    const auto lv2Text = args.getValueForOption ("--lv2");
    if (libraryText.isEmpty() || (vst3Text.isEmpty() && lv2Text.isEmpty()))
    {
        std::fprintf (stderr, "usage: tarnwick-host-presets --library=DIR [--vst3=DIR] [--lv2=BUNDLE]\n");
        return 2;
    }
    const auto library = cwd.getChildFile (libraryText);
    if (! library.isDirectory())
    {
        std::fprintf (stderr, "tarnwick-host-presets: no preset library at %s\n", library.getFullPathName().toRawUTF8());
        return 1;
    }

    // The processor reads presets from the data folder: give it a private one holding the library.
    const auto privateHome = tools::makePrivateHome ("tarnwick-host-presets-home");

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juceInitialiser;
        ensureFolders();
        if (! library.copyDirectoryTo (getPresetRoot()))
        {
            std::fprintf (stderr, "tarnwick-host-presets: cannot copy the library\n");
            result = 1;
        }

        std::vector<host_presets::Lv2Preset> lv2Presets;
        std::map<juce::String, juce::String> categorySlugs;
        std::set<juce::String> usedCategorySlugs, usedPaths;
        int written = 0;

        for (const auto& source : libraryFiles (library))
        {
            const auto where = (source.category.isEmpty() ? source.name : source.category + "/" + source.name).toStdString();

            // Only what the bar can list and load becomes a host preset.
            if (! listPresets (source.category).contains (source.name))
            {
                std::fprintf (stderr, "tarnwick-host-presets: %s cannot be listed by the plug-in; skipped\n", where.c_str());
                continue;
            }

            juce::MemoryBlock state;
            juce::String label;
            {
                TarnwickAudioProcessor processor;
                if (! processor.loadPreset (source.category, source.name))
                {
                    std::fprintf (stderr, "tarnwick-host-presets: %s does not load\n", where.c_str());
                    result = 1;
                    continue;
                }
                processor.getStateInformation (state);
                label = processor.getProgramName (0);
            }

            if (vst3Text.isNotEmpty())
            {
                const auto file = cwd.getChildFile (vst3Text).getChildFile (source.category).getChildFile (source.name + ".vstpreset");
                const auto data = host_presets::makeVstPreset (state);
                if (! replaceFileAtomically (file, data.getData(), data.getSize()))
                {
                    std::fprintf (stderr, "tarnwick-host-presets: cannot write %s\n", file.getFullPathName().toRawUTF8());
                    result = 1;
                }
            }

            // Slugs keep URIs and file names plain; two names that fold to one slug get a number.
            const auto unique = [] (std::set<juce::String>& used, const juce::String& base)
            {
                auto candidate = base;
                for (int n = 2; used.count (candidate) != 0; ++n)
                    candidate = base + "-" + juce::String (n);
                used.insert (candidate);
                return candidate;
            };
            juce::String path;
            if (source.category.isNotEmpty())
            {
                if (categorySlugs.count (source.category) == 0)
                    categorySlugs[source.category] = unique (usedCategorySlugs, host_presets::slug (source.category));
                path = categorySlugs[source.category] + "/";
            }
            path = unique (usedPaths, path + host_presets::slug (source.name));
            lv2Presets.push_back ({ source.category, label, path, state });
            ++written;
        }

        if (lv2Text.isNotEmpty() && ! host_presets::writeLv2Bundle (cwd.getChildFile (lv2Text), JucePlugin_LV2URI, lv2Presets))
        {
            std::fprintf (stderr, "tarnwick-host-presets: cannot write the LV2 bundle\n");
            result = 1;
        }
        std::printf ("tarnwick-host-presets: %d presets\n", written);
    }
    privateHome.deleteRecursively();
    return result;
}
