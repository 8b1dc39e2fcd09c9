// Which wider vector units the processor running the program has, for the engine's
// few loops that choose their path at run time (the build itself targets SSE2).
#pragma once

#if (defined (__GNUC__) || defined (__clang__)) && (defined (__x86_64__) || defined (__i386__))
 #define HALVORN_RUNTIME_AVX2 1
#else
 #define HALVORN_RUNTIME_AVX2 0
#endif

/** True when AVX2 instructions can run here. */
inline bool processorHasAvx2() noexcept
{
   #if HALVORN_RUNTIME_AVX2
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2") != 0;
   #else
    return false;
   #endif
}
