// The AVX-512 lane kernel once more, with the oscillators' sines in 512-bit registers (the
// double ones two harmonics at a time, the float ones four; this file gets the same options as
// LaneKernelAvx512.cpp; see LaneKernel.h for which processors run it). Its code lands in the
// avx512zmm namespace and it defines only its entry points.

#ifdef TARNWICK_AVX2_KERNEL
#define TARNWICK_LANES_AVX2 1
#define TARNWICK_LANES_AVX512 1
#define TARNWICK_LANES_ZMM 1
#define TARNWICK_KERNEL_ENTRY(name) name##Avx512Zmm
#include "engine/LaneKernelEntries.h"
#endif
