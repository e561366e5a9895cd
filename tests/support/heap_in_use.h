// Bytes the heap has handed out and not taken back, every thread's included:
// the sanitizer runtime's own count where one runs, else the C library's.
#pragma once

#include <malloc.h>

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KY_SANITIZER_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define KY_SANITIZER_HEAP 1
#endif
#endif

#ifdef KY_SANITIZER_HEAP
// The sanitizer runtime's own count (GCC installs no header for it).
extern "C" size_t __sanitizer_get_current_allocated_bytes(void);
#endif

inline size_t HeapInUse() {
#ifdef KY_SANITIZER_HEAP
  return __sanitizer_get_current_allocated_bytes();
#else
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
#endif
}
