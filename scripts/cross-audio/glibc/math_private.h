/* What glibc's sincosf (built by scripts/cross-audio.sh from Debian's glibc
   sources) takes from glibc's internal headers. */
#pragma once
#ifndef __glibc_unlikely
# define __glibc_unlikely(c) __builtin_expect ((c), 0)
# define __glibc_likely(c) __builtin_expect ((c), 1)
#endif
#define attribute_hidden
