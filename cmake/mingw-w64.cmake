# Cross-builds the 64-bit Windows binaries on Debian with g++-mingw-w64-x86-64-posix (GCC 12 with
# posix threads, which std::thread and JUCE's threads need). Used by scripts/build-windows:
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(tarnwick_mingw_triplet x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${tarnwick_mingw_triplet}-gcc-posix)
set(CMAKE_CXX_COMPILER ${tarnwick_mingw_triplet}-g++-posix)
set(CMAKE_RC_COMPILER ${tarnwick_mingw_triplet}-windres)

# Headers and libraries come from the MinGW sysroot only; programs (juceaide) from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${tarnwick_mingw_triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The sound must equal the Linux build's: SSE2 arithmetic (never the x87 unit, whose 80-bit
# registers round differently) and no fused multiply-adds, as on x86-64 Linux.
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse -ffp-contract=off")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse -ffp-contract=off")

# No MinGW DLLs beside the binaries: the GCC runtime, the C++ library and winpthread are linked in.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
