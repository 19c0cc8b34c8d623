// The AVX-512 lane kernel once more, with what can go two, four or eight at a time in 512-bit
// registers: the oscillators' sines (the double ones two harmonics at a time, the float ones
// four), pitch to frequency, the cutoff and filter design, the folder and the distortion, and the
// delays' two sides. This file gets the same options as LaneKernelAvx512.cpp (see LaneKernel.h
// for which processors run it); its code lands in the avx512zmm namespace and it defines only its
// entry points.

#ifdef TARNWICK_AVX2_KERNEL
#define TARNWICK_LANES_AVX2 1
#define TARNWICK_LANES_AVX512 1
#define TARNWICK_LANES_ZMM 1
#define TARNWICK_KERNEL_ENTRY(name) name##Avx512Zmm
#include "engine/LaneKernelEntries.h"
#endif
