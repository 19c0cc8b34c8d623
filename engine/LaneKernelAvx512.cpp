// The AVX2 lane kernel's code built with AVX-512VL as well (this file alone gets -mavx512f and
// friends; see LaneKernel.h). Like LaneKernelAvx2.cpp it includes only the lane headers, whose
// code lands in the avx512 namespace, and defines the plain entry points.

#ifdef TARNWICK_AVX2_KERNEL
#define TARNWICK_LANES_AVX2 1
#define TARNWICK_LANES_AVX512 1
#define TARNWICK_KERNEL_ENTRY(name) name##Avx512
#include "engine/LaneKernelEntries.h"
#endif
