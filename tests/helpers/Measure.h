#pragma once
// Measuring tools for audio tests, free of JUCE so the engine tests can use them.
//
// Signals are runs of float samples with their rate. Levels are in dB relative to 1.0 (full
// scale), so a sine of amplitude 1 has peakDb 0 and rmsDb -3.01.
//
//   fft                      in-place radix-2 complex FFT (size a power of two)
//   magnitudeSpectrum        Hann-windowed, zero-padded amplitude spectrum (a sine of amplitude A
//                            peaks at about A); bin width sampleRate / size
//   estimateHz               strongest spectral peak, refined by parabolic interpolation on the
//                            log magnitude (accurate to a small fraction of a bin)
//   zeroCrossingHz           mean rate of upward zero crossings (linear interpolation between
//                            samples); skip the transient by passing a later start
//   toneAmplitude            amplitude of the component at a known frequency (least-squares fit of
//                            a sine and a cosine); the tool for filter magnitudes
//   rmsDb, peakDb            level of a run (-infinity dB for silence is returned as -400)
//   secondsToFall            time from the peak until |x| last exceeds the peak lowered by dB
//   onsets                   sample indices where the level in 1 ms windows jumps by jumpDb (rises
//                            in two neighbouring windows count once, at the first)
//   bandLevelDb              mean-square level (as dB RMS) of the spectrum between two frequencies
//   spectralCentroidHz       amplitude-weighted mean frequency
//   sine                     a test sine
//   writeWav                 32-bit float WAV, for looking at renders (never a test by itself)

#include <cmath>
#include <complex>
#include <string>
#include <vector>

namespace measure
{
constexpr double silenceDb = -400.0;

void fft (std::vector<std::complex<double>>& data);

/** Amplitude per bin 0..size/2 of a Hann-windowed run zero-padded to size (0 = next power of two). */
std::vector<double> magnitudeSpectrum (const float* x, int n, int size = 0);

double estimateHz (const float* x, int n, double sampleRate, double minHz = 1.0);
double zeroCrossingHz (const float* x, int n, double sampleRate);
double toneAmplitude (const float* x, int n, double hz, double sampleRate);

double rmsDb (const float* x, int n);
double peakDb (const float* x, int n);
double secondsToFall (const float* x, int n, double sampleRate, double db);

std::vector<int> onsets (const float* x, int n, double sampleRate, double jumpDb = 20.0, double floorDb = -80.0);

double bandLevelDb (const float* x, int n, double sampleRate, double loHz, double hiHz);
double spectralCentroidHz (const float* x, int n, double sampleRate);

std::vector<float> sine (double hz, double sampleRate, int n, double amplitude = 1.0, double phase = 0.0);

bool writeWav (const std::string& path, const float* x, int frames, int sampleRate, int channels = 1);

inline double toDb (double gain) { return gain > 0.0 ? 20.0 * std::log10 (gain) : silenceDb; }
inline double fromDb (double db) { return std::pow (10.0, db / 20.0); }

// Convenience overloads for vectors.
inline double rmsDb (const std::vector<float>& x) { return rmsDb (x.data(), (int) x.size()); }
inline double peakDb (const std::vector<float>& x) { return peakDb (x.data(), (int) x.size()); }
} // namespace measure
