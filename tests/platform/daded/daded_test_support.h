// Shared helpers of the DaDed stand-in tests: a fixture that starts the
// library fresh and a recorder of the callbacks a connection receives.
#pragma once

#include <string>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/daded/DaDed.h"
#include "platform/daded/DaDedTestControl.h"

namespace daded_test {

// What callbacks saw, shared by the library's threads and the test thread.
struct Trace {
  std::mutex mu;
  std::vector<std::string> events;
  void Add(std::string e) {
    std::lock_guard lock(mu);
    events.push_back(std::move(e));
  }
  std::vector<std::string> Get() {
    std::lock_guard lock(mu);
    return events;
  }
};

// A guard against a hang, not a speed goal.
constexpr auto kWait = std::chrono::seconds(20);
constexpr unsigned kWaitMs = 20000;

struct Recorder {
  std::mutex mu;
  std::condition_variable changed;
  std::vector<int> statuses;
  std::vector<std::thread::id> statusThreads;
  std::vector<std::pair<int, std::vector<std::uint8_t>>> messages;

  bool WaitStatuses(std::size_t count) {
    std::unique_lock lock(mu);
    return changed.wait_for(lock, kWait, [&] { return statuses.size() >= count; });
  }
  bool WaitMessages(std::size_t count) {
    std::unique_lock lock(mu);
    return changed.wait_for(lock, kWait, [&] { return messages.size() >= count; });
  }
  std::vector<int> Statuses() {
    std::lock_guard lock(mu);
    return statuses;
  }
};

inline void RecordStatus(int code, void* user) {
  auto* r = static_cast<Recorder*>(user);
  std::lock_guard lock(r->mu);
  r->statuses.push_back(code);
  r->statusThreads.push_back(std::this_thread::get_id());
  r->changed.notify_all();
}

inline int RecordMessage(int type, const void* data, unsigned length, void* user) {
  auto* r = static_cast<Recorder*>(user);
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  std::lock_guard lock(r->mu);
  r->messages.emplace_back(type, std::vector<std::uint8_t>(bytes, bytes + length));
  r->changed.notify_all();
  return 0;
}

struct LoginFields {
  const char* address = "127.0.0.1";
  std::uint32_t port = 9000;
  const char* user = "admin";
  const char* password = "admin123";
};

inline DaDedConnectionStartInfo MakeStartInfo(const LoginFields& f, void* user,
                                              DaDedConnectStatusCallback status = RecordStatus,
                                              DaDedMessageCallback message = RecordMessage) {
  DaDedConnectionStartInfo info{};
  info.address = f.address;
  info.port = f.port;
  info.userName = f.user;
  info.password = f.password;
  info.user = user;
  info.messageCallbackOn = 1;
  info.messageCallback = message;
  info.statusCallbackOn = 1;
  info.statusCallback = status;
  return info;
}

inline DaDedHandle Login(Recorder* r, const LoginFields& f = {}) {
  const DaDedConnectionStartInfo info = MakeStartInfo(f, r);
  return DaDedConnectionStartEx(&info);
}

// A started library with only the built-in profile, before and after each test.
class DaDedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    unsetenv("KYVIDEO_DEVICES");
    DaDedTestReset();
    ASSERT_NE(DaDedInit(), 0);
  }
  void TearDown() override { DaDedTestReset(); }

  Recorder rec;  // outlives the handles that TearDown stops
};

}  // namespace daded_test
