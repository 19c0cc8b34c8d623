#pragma once
// A stereo WAV writer for the renderer. 32-bit float is written as WAVE_FORMAT_IEEE_FLOAT with the
// 18-byte fmt chunk and the fact chunk that format requires (JUCE's writer leaves both out, and
// strict readers warn). 16- and 24-bit integers get TPDF dither of +-1 LSB before rounding, which
// removes the truncation's bias and its distortion of quiet tails; the dither's seed is fixed, so a
// render is the same file every time.

#include <juce_core/juce_core.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <cstring>
#include <vector>

class WavWriter
{
public:
    /** Writes the header; `ok()` says whether the stream took it. */
    WavWriter (juce::OutputStream& destination, int sampleRate, int bitsPerSample)
        : out (destination), rate (sampleRate), bits (bitsPerSample), start (destination.getPosition())
    {
        writeHeader();
    }

    bool ok() const noexcept { return good; }

    bool write (const juce::AudioBuffer<float>& buffer, int numSamples)
    {
        bytes.resize (static_cast<size_t> (numSamples) * 2 * static_cast<size_t> (bytesPerSample()));
        char* p = bytes.data();
        for (int i = 0; i < numSamples; ++i)
            for (int ch = 0; ch < 2; ++ch)
                p = encode (buffer.getSample (ch, i), p);
        good = good && out.write (bytes.data(), bytes.size());
        frames += static_cast<juce::uint32> (numSamples);
        return good;
    }

    /** Fills in the sizes; false if anything on the way failed. */
    bool finish()
    {
        const auto end = out.getPosition();
        good = good && out.setPosition (start);
        if (good)
            writeHeader();
        good = good && out.setPosition (end);
        out.flush();
        return good;
    }

private:
    bool isFloat() const noexcept { return bits == 32; }
    int bytesPerSample() const noexcept { return bits / 8; }
    juce::uint32 dataBytes() const noexcept { return frames * 2u * static_cast<juce::uint32> (bytesPerSample()); }

    void writeHeader()
    {
        const juce::uint32 fmtBytes = isFloat() ? 18 : 16;
        const juce::uint32 factBytes = isFloat() ? 12 : 0;
        const auto blockAlign = static_cast<short> (2 * bytesPerSample());
        good = out.write ("RIFF", 4) && out.writeInt (static_cast<int> (4 + 8 + fmtBytes + factBytes + 8 + dataBytes()))
            && out.write ("WAVE", 4) && out.write ("fmt ", 4) && out.writeInt (static_cast<int> (fmtBytes))
            && out.writeShort (isFloat() ? 3 : 1) && out.writeShort (2) && out.writeInt (rate)
            && out.writeInt (rate * blockAlign) && out.writeShort (blockAlign) && out.writeShort (static_cast<short> (bits));
        if (isFloat())
            good = good && out.writeShort (0)   // no extension
                && out.write ("fact", 4) && out.writeInt (4) && out.writeInt (static_cast<int> (frames));
        good = good && out.write ("data", 4) && out.writeInt (static_cast<int> (dataBytes()));
    }

    char* encode (float x, char* p)
    {
        if (isFloat())
        {
            juce::uint32 word = 0;
            std::memcpy (&word, &x, 4);
            word = juce::ByteOrder::swapIfBigEndian (word);   // WAV is little-endian
            std::memcpy (p, &word, 4);
            return p + 4;
        }

        const double full = bits == 16 ? 32768.0 : 8388608.0;
        const double dither = static_cast<double> (random.nextFloat()) - static_cast<double> (random.nextFloat());
        const auto q = static_cast<int> (juce::jlimit (-full, full - 1.0, std::floor (static_cast<double> (x) * full + dither + 0.5)));
        for (int b = 0; b < bytesPerSample(); ++b)
            *p++ = static_cast<char> ((q >> (8 * b)) & 0xff);
        return p;
    }

    juce::OutputStream& out;
    int rate, bits;
    juce::int64 start;
    juce::uint32 frames = 0;
    juce::Random random { 0x5eed };
    std::vector<char> bytes;
    bool good = true;
};
