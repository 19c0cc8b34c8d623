// The lane kernel built for AVX2 (this file alone is compiled with -mavx2; see LaneKernel.h). It
// includes only the lane headers, whose code lands in the avx2 namespace, and defines the plain
// entry points; nothing in it may call an inline function shared with the baseline build.

#ifdef TARNWICK_AVX2_KERNEL
#define TARNWICK_LANES_AVX2 1
#define TARNWICK_KERNEL_ENTRY(name) name##Avx2
#include "engine/LaneKernelEntries.h"
#endif
