// The x86 intrinsics, for the files with vector paths: all of them on x86-64;
// on WebAssembly built with -msse2 -msimd128, the SSE2 ones, which emscripten
// maps to WebAssembly's 128-bit vectors. GCC 12 warns inside its own AVX-512
// intrinsics, which start some vectors from an undefined value on purpose
// (fixed in GCC 13), so those warnings are off for the header alone.
#pragma once

#include "platform/simd_level.h"

#if defined(QUORNEL_X86_WIDE_PATHS)
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif
