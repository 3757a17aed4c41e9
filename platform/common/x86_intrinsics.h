// The x86 intrinsics, for the files with vector paths. GCC 12 warns inside
// its own AVX-512 intrinsics, which start some vectors from an undefined
// value on purpose (fixed in GCC 13), so those warnings are off for the
// header alone.
#pragma once

#if defined(__x86_64__) || defined(__SSE2__)
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#endif
