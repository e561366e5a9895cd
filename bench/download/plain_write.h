// The download benchmarks' baseline: the same bytes written into a new file
// of the same folder with one plain write() loop (open, loop, fdatasync,
// close: the data on the disk, as the download puts it before its name),
// and the medians they report.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace bench {

// The download's writer writes whole MiB too: the same number of calls.
constexpr std::size_t kPlainWriteBlock = 1 << 20;

// Seconds of the loop; the file is removed after, outside the time.
inline double PlainWriteSeconds(const std::string& path, const std::vector<char>& bytes,
                                std::size_t block = kPlainWriteBlock) {
  const auto start = std::chrono::steady_clock::now();
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  for (std::size_t at = 0; at < bytes.size() && fd >= 0;) {
    const std::size_t n = std::min(block, bytes.size() - at);
    if (::write(fd, bytes.data() + at, n) != static_cast<ssize_t>(n)) break;
    at += n;
  }
  if (fd >= 0) {
    ::fdatasync(fd);
    ::close(fd);
  }
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::remove(path.c_str());
  return s;
}

inline double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const std::size_t m = v.size() / 2;
  return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

// The figures both download benchmarks print: after each download of a file
// of size bytes that took seconds, the plain loops write the same content.
class PlainWriteRatio {
 public:
  PlainWriteRatio(std::string plainPath, const std::vector<char>& content)
      : path_(std::move(plainPath)), content_(content) {}

  void Add(double size, double seconds) {
    const double plainSeconds = PlainWriteSeconds(path_, content_);
    plain64k_.push_back(size / PlainWriteSeconds(path_, content_, 64 * 1024) / 1e6);
    measured_.push_back(size / seconds / 1e6);
    plain_.push_back(size / plainSeconds / 1e6);
    ratio_.push_back(plainSeconds / seconds);
  }

  // Medians, the download's own under name.
  void Report(benchmark::State& state, const char* name) const {
    state.counters[name] = Median(measured_);
    state.counters["plain_write_MBps"] = Median(plain_);
    state.counters["plain_write_64KiB_MBps"] = Median(plain64k_);
    state.counters["ratio_to_plain_write"] = Median(ratio_);
  }

 private:
  std::string path_;
  const std::vector<char>& content_;
  std::vector<double> measured_, plain_, plain64k_, ratio_;
};

}  // namespace bench
