// Installs the crash handler with the folder in argv[1] and then fails in the
// way argv[2] names. Returns 3 if it is still alive afterwards.
#include "control/crash_dump.h"

#include <pthread.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

// The faults are the point: keep UBSan from reporting them first.
__attribute__((no_sanitize("undefined"))) void WriteThroughNull() {
  volatile int* volatile target = nullptr;
  *target = 1;
}

// The depth limit only keeps the compiler from proving the recursion endless.
__attribute__((no_sanitize("undefined"))) int Recurse(long depth, long limit) {
  volatile char frame[1024];
  frame[0] = static_cast<char>(depth);
  if (depth >= limit) return frame[0];
  return Recurse(depth + 1, limit) + frame[0];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  InstallCrashDumpHandler(argv[1]);
  const std::string mode = argv[2];
  if (mode == "segv") {
    WriteThroughNull();
  } else if (mode == "thread") {
    std::thread worker(WriteThroughNull);
    worker.join();
  } else if (mode == "two-threads") {
    pthread_barrier_t barrier;
    pthread_barrier_init(&barrier, nullptr, 2);
    auto crash = [&barrier] {
      pthread_barrier_wait(&barrier);
      WriteThroughNull();
    };
    std::thread first(crash), second(crash);
    first.join();
    second.join();
  } else if (mode == "abort") {
    std::abort();
  } else if (mode == "overflow") {
    return Recurse(0, std::strtol("1000000000000", nullptr, 10));
  } else if (mode.rfind("raise:", 0) == 0) {
    raise(std::atoi(mode.c_str() + 6));
  } else {
    return 2;
  }
  return 3;
}
