// The diagnostic log written from several threads at once: every entry
// arrives whole, on a line of its own.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/sys/diag_log.h"
#include "tests/support/diag_log_file.h"

namespace {

TEST(DiagLogConcurrencyTest, LinesFromManyThreadsStayWhole) {
  constexpr int kThreads = 6;
  constexpr int kLines = 300;
  DiagLogFile log;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      const std::string padding(200, static_cast<char>('a' + t));
      for (int i = 0; i < kLines; ++i) KY_LOG(kInfo, "worker", "%d %d %s", t, i, padding.c_str());
    });
  }
  for (auto& thread : threads) thread.join();
  std::map<int, int> next;  // each thread's lines in its own order
  const auto lines = log.Lines();
  ASSERT_EQ(lines.size(), static_cast<size_t>(kThreads * kLines));
  for (const std::string& line : lines) {
    const size_t at = line.find(" I worker: ");
    ASSERT_NE(at, std::string::npos) << line;
    int t = -1;
    int i = -1;
    ASSERT_EQ(std::sscanf(line.c_str() + at + 11, "%d %d", &t, &i), 2) << line;
    ASSERT_TRUE(t >= 0 && t < kThreads) << line;
    EXPECT_EQ(i, next[t]++);
    EXPECT_EQ(line.substr(line.size() - 200), std::string(200, static_cast<char>('a' + t)));
  }
}

}  // namespace
