#pragma once
// The processor's vector intrinsics for the AVX-512 forms. GCC 12 warns of the undefined
// lanes its own AVX-512 headers leave, which they never use; the warning is silenced for
// those headers alone.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#include <immintrin.h>
#pragma GCC diagnostic pop
#else
#include <immintrin.h>
#endif

// The processor features every AVX-512 form is compiled for, and that the set needs.
#define TUBEOFF_AVX512 __attribute__((target("avx512f,avx512bw,avx512dq,avx512vl,avx512vbmi")))
