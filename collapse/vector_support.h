#pragma once
// Whether this processor runs the 256-bit vector forms. The compiler's runtime feature
// test also checks that the operating system saves the 256-bit registers.
namespace tubeoff {

#if defined(__GNUC__) || defined(__clang__)
#define TUBEOFF_HAVE_VECTOR_FORMS 1
#define TUBEOFF_VECTOR_TARGET __attribute__((target("avx")))

inline bool processorHasAvx()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx");
}
#else
#define TUBEOFF_HAVE_VECTOR_FORMS 0
inline bool processorHasAvx()
{
    return false;
}
#endif

}  // namespace tubeoff
