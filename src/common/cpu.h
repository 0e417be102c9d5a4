// What the processor offers beyond the baseline the program is built for.
#pragma once

#if defined(__x86_64__) && defined(__GNUC__)
#define QUILLON_AVX2 1
#endif

// True where the scanner may read the text 32 bytes at a time (AVX2).
inline bool cpu_has_wide_blocks() {
#if defined(QUILLON_AVX2)
  return __builtin_cpu_supports("avx2");
#else
  return false;
#endif
}
