#pragma once
// Which vector forms this processor runs. The compiler's runtime feature tests also
// check that the operating system saves the 256-bit registers.
namespace tubeoff {

#if defined(__GNUC__) || defined(__clang__)
#define TUBEOFF_HAVE_VECTOR_FORMS 1
// Code for 256-bit floating-point vectors (division of sample positions).
#define TUBEOFF_AVX_TARGET __attribute__((target("avx")))
// Code for 256-bit integer vectors as well (the pixel loops).
#define TUBEOFF_AVX2_TARGET __attribute__((target("avx2")))

inline bool processorHasAvx()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx");
}

inline bool processorHasAvx2()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}
#else
#define TUBEOFF_HAVE_VECTOR_FORMS 0
inline bool processorHasAvx()
{
    return false;
}

inline bool processorHasAvx2()
{
    return false;
}
#endif

}  // namespace tubeoff
