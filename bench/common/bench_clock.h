// Clocks for the benchmarks. The machine is shared: besides wall time, the
// benchmarks report the CPU time the whole process spent, which other load
// on the machine does not inflate.
#pragma once

#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

namespace bench {

inline std::int64_t ClockNs(clockid_t clock) {
  timespec ts{};
  clock_gettime(clock, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

inline std::int64_t WallNs() { return ClockNs(CLOCK_MONOTONIC); }
inline std::int64_t ProcessCpuNs() { return ClockNs(CLOCK_PROCESS_CPUTIME_ID); }
inline std::int64_t ThreadCpuNs() { return ClockNs(CLOCK_THREAD_CPUTIME_ID); }

// Wall and process CPU time of one measured stretch.
struct Span {
  std::int64_t wall = WallNs();
  std::int64_t cpu = ProcessCpuNs();

  double WallSeconds() const { return static_cast<double>(WallNs() - wall) * 1e-9; }
  double CpuSeconds() const { return static_cast<double>(ProcessCpuNs() - cpu) * 1e-9; }
};

// CPU time of another process in seconds (user and system, all its threads;
// 0 once it is gone).
inline double ProcessCpuSeconds(long pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  std::getline(in, text);
  if (text.rfind(')') == std::string::npos) return 0;
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string skip;
  for (int i = 0; i < 11; ++i) fields >> skip;  // state .. cmajflt
  unsigned long long user = 0, system = 0;
  fields >> user >> system;
  return static_cast<double>(user + system) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

}  // namespace bench
