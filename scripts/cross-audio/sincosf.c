/* sincosf for libsoxr in the Windows builds: glibc's own (Debian's glibc
   sources, built twice by scripts/cross-audio.sh, as glibc builds it on
   x86_64: plain SSE2 and with FMA), chosen as glibc chooses, so that the
   resampler's tables, and with them the music-on-hold bytes, are those of the
   Linux build on the same processor. The Windows C runtime's sincosf differs
   from glibc's in the last bit for some arguments. */
#include <cpuid.h>
#include <math.h>
#include <stdint.h>

void nb_sincosf_sse2(float x, float* s, float* c);
void nb_sincosf_fma(float x, float* s, float* c);

float __math_invalidf(float x) { return (x - x) / (x - x); }

/* FMA and AVX2 usable: the processor has them and the system saves the AVX
   registers (glibc's rule for its FMA variants). */
static int use_fma(void) {
  unsigned a, b, c, d;
  if (!__get_cpuid(1, &a, &b, &c, &d)) return 0;
  const unsigned fma = 1u << 12, osxsave = 1u << 27, avx = 1u << 28;
  if ((c & (fma | osxsave | avx)) != (fma | osxsave | avx)) return 0;
  unsigned lo, hi;
  __asm__("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
  if ((lo & 6) != 6) return 0;
  if (!__get_cpuid_count(7, 0, &a, &b, &c, &d)) return 0;
  return (b & (1u << 5)) != 0;
}

void nb_soxr_sincosf(float x, float* s, float* c) {
  static int chosen = -1;
  if (chosen < 0) chosen = use_fma();
  if (chosen) {
    nb_sincosf_fma(x, s, c);
  } else {
    nb_sincosf_sse2(x, s, c);
  }
}
