// Preloaded into the player the camera bench compares the control with
// (ffplay): counts the pictures it puts on the screen, each SDL_RenderPresent,
// in the 8-byte file KY_PRESENT_COUNT names, which the bench reads.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdatomic.h>
#include <stdint.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

static _Atomic uint64_t* counter;

__attribute__((constructor)) static void OpenCounter(void) {
  const char* path = getenv("KY_PRESENT_COUNT");
  if (!path) return;
  const int fd = open(path, O_RDWR | O_CLOEXEC);
  if (fd < 0) return;
  void* words = mmap(NULL, sizeof(uint64_t), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (words != MAP_FAILED) counter = words;
  close(fd);
}

void SDL_RenderPresent(void* renderer) {
  static void (*next)(void*);
  if (!next) next = (void (*)(void*))dlsym(RTLD_NEXT, "SDL_RenderPresent");
  if (next) next(renderer);
  if (counter) atomic_fetch_add(counter, 1);
}
