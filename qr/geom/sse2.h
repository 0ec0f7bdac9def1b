#pragma once
// Whether the compiler offers SSE2 intrinsics (every x86-64 one does): TESMO_SSE2 is 1 with
// <emmintrin.h> included, else 0, and the loops that use them keep a portable fallback.
#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#include <emmintrin.h>
#define TESMO_SSE2 1
#else
#define TESMO_SSE2 0
#endif
