// tarnwick-vst3-check: the smallest VST3 host that proves a built module works where it runs (the
// Windows build runs it under wine). It loads the bundle through JUCE's VST3 hosting, checks the
// identity the module reports, plays one note at 48 kHz in 512-sample blocks and checks that the
// output is finite and sounds. Prints what it found; exits non-zero on the first failed check.
//
// On Windows it also checks the version resource of the module and of any other file named after it.
//
//   tarnwick-vst3-check PATH/Tarnwick.vst3 [OTHER.exe ...]

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include <cmath>
#include <cstdio>

#if JUCE_WINDOWS
 #include <windows.h>
#endif

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 512;
constexpr double seconds = 1.0;
constexpr float audiblePeak = 0.01f;   // -40 dBFS: far above any leakage, far below a hit

bool check (bool ok, const juce::String& what)
{
    std::printf ("%s: %s\n", ok ? "ok  " : "FAIL", what.toRawUTF8());
    return ok;
}

#if JUCE_WINDOWS
/** The version resource as Windows shows it in a file's properties. */
bool checkVersionResource (const juce::File& file)
{
    const auto path = file.getFullPathName();
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW (path.toWideCharPointer(), &ignored);
    juce::HeapBlock<char> data (size == 0 ? 1 : size);
    if (! check (size != 0 && GetFileVersionInfoW (path.toWideCharPointer(), 0, size, data.get()),
                 file.getFileName() + " has a version resource"))
        return false;

    auto text = [&] (const char* key) {
        void* value = nullptr;
        UINT length = 0;
        const auto query = juce::String ("\\StringFileInfo\\040904E4\\") + key;
        if (VerQueryValueW (data.get(), query.toWideCharPointer(), &value, &length) == 0 || value == nullptr)
            return juce::String();
        return juce::String (static_cast<const wchar_t*> (value));
    };
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT fixedLength = 0;
    const bool hasFixed = VerQueryValueW (data.get(), L"\\", reinterpret_cast<void**> (&fixed), &fixedLength) != 0 && fixed != nullptr;
    const auto numeric = hasFixed ? juce::String (HIWORD (fixed->dwFileVersionMS)) + "." + juce::String (LOWORD (fixed->dwFileVersionMS)) + "."
                                        + juce::String (HIWORD (fixed->dwFileVersionLS)) + "." + juce::String (LOWORD (fixed->dwFileVersionLS))
                                  : juce::String ("none");
    void* translation = nullptr;
    UINT translationLength = 0;
    const bool usEnglish1252 = VerQueryValueW (data.get(), L"\\VarFileInfo\\Translation", &translation, &translationLength) != 0
                               && translationLength >= 4 && static_cast<const WORD*> (translation)[0] == 0x0409
                               && static_cast<const WORD*> (translation)[1] == 1252;

    const auto company = text ("CompanyName"), description = text ("FileDescription"), product = text ("ProductName");
    const auto fileVersion = text ("FileVersion"), productVersion = text ("ProductVersion");
    return check (company == "Quillon Works" && description == "Tarnwick" && product == "Tarnwick" && fileVersion == "1.0.3"
                      && productVersion == "1.0.3" && numeric == "1.0.3.0" && usEnglish1252,
                  file.getFileName() + " version resource: \"" + company + "\", \"" + description + "\", \"" + product + "\", "
                      + fileVersion + "/" + productVersion + " (" + numeric + "), "
                      + (usEnglish1252 ? "US English, code page 1252" : "not US English with code page 1252"));
}
#endif

/** JUCE 7.0.5's VST3 hosting opens a bundle folder only on Linux; on Windows it wants the module
    file itself, so the bundle is resolved here as a Windows DAW does. */
juce::String moduleFile (const juce::File& bundle)
{
   #if JUCE_WINDOWS
    if (bundle.isDirectory())
    {
        const auto inner = bundle.getChildFile ("Contents").getChildFile ("x86_64-win").getChildFile (bundle.getFileName());
        check (inner.existsAsFile(), "bundle layout: Contents/x86_64-win/" + bundle.getFileName());
        return inner.getFullPathName();
    }
   #endif
    return bundle.getFullPathName();
}

int run (const juce::File& bundle)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    const auto module = moduleFile (bundle);
   #if JUCE_WINDOWS
    if (! checkVersionResource (module))
        return 1;
   #endif
    format.findAllTypesForFile (types, module);
    if (! check (types.size() == 1, "the module holds one plug-in class (" + juce::String (types.size()) + ")"))
        return 1;

    const auto& d = *types[0];
    bool ok = check (d.name == "Tarnwick", "name \"" + d.name + "\"");
    ok = check (d.manufacturerName == "Quillon Works", "vendor \"" + d.manufacturerName + "\"") && ok;
    ok = check (d.version == "1.0.3", "version \"" + d.version + "\"") && ok;
    ok = check (d.isInstrument && d.category.contains ("Drum"), "instrument, category \"" + d.category + "\"") && ok;
    if (! ok)
        return 1;

    juce::String error;
    auto plugin = format.createInstanceFromDescription (d, rate, block, error);
    if (! check (plugin != nullptr, "instance created" + (error.isEmpty() ? juce::String() : ": " + error)))
        return 1;

    plugin->setPlayConfigDetails (0, 2, rate, block);
    plugin->prepareToPlay (rate, block);

    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    bool finite = true;
    float peak = 0.0f;
    double sumSquares = 0.0;
    const int blocks = static_cast<int> (seconds * rate) / block;
    for (int b = 0; b < blocks; ++b)
    {
        buffer.clear();
        midi.clear();
        if (b == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 36, static_cast<juce::uint8> (110)), 0);
        if (b == blocks / 4)
            midi.addEvent (juce::MidiMessage::noteOff (1, 36), 0);
        plugin->processBlock (buffer, midi);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < block; ++i)
            {
                const float x = buffer.getSample (ch, i);
                finite = finite && std::isfinite (x);
                peak = std::max (peak, std::abs (x));
                sumSquares += static_cast<double> (x) * x;
            }
    }
    plugin->releaseResources();

    const double rms = std::sqrt (sumSquares / (2.0 * blocks * block));
    ok = check (finite, "every sample finite");
    ok = check (finite && peak > audiblePeak, "note 36 sounds: peak " + juce::String (peak, 4) + ", RMS " + juce::String (rms, 4)) && ok;
    return ok ? 0 : 1;
}
} // namespace

int main (int argc, char* argv[])
{
    if (argc < 2)
    {
        std::fprintf (stderr, "usage: tarnwick-vst3-check PATH/Tarnwick.vst3 [OTHER.exe ...]\n");
        return 2;
    }
    juce::ScopedJuceInitialiser_GUI juce;
    const auto file = [&] (int i) { return juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[i])); };
    int result = run (file (1));
   #if JUCE_WINDOWS
    for (int i = 2; i < argc; ++i)
        if (! checkVersionResource (file (i)))
            result = 1;
   #endif
    return result;
}
