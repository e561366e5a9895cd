// What the tests of real cameras behind the DaDed stand-in share: a camera's
// profile, what a camera stream's callbacks received, logins and streams.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/daded/DaDed.h"
#include "platform/daded/DaDedTestControl.h"
#include "platform/sim/sim_frame.h"
#include "tests/platform/daded/daded_test_support.h"

namespace camera_test {

using daded_test::Recorder;

// The login's address and port that reach the camera's profile.
constexpr std::uint32_t kLoginPort = 554;

inline std::string CameraProfile(const std::string& name, const std::string& main,
                                 const std::string& sub = "",
                                 const std::string& transport = "tcp") {
  std::string json = R"({"name":")" + name + R"(","address":"127.0.0.1","port":)" +
                     std::to_string(kLoginPort) +
                     R"(,"deviceInfo":{"ChannelNum":2},"rtsp":{"main":")" + main + "\"";
  if (!sub.empty()) json += R"(,"sub":")" + sub + "\"";
  return json + R"(,"transport":")" + transport + "\"}}";
}

inline std::string Template(int port, const std::string& path) {
  return "rtsp://{address}:" + std::to_string(port) + path;
}

// What a camera stream's callbacks received.
struct CameraFrames {
  std::mutex mu;
  std::condition_variable changed;
  std::vector<std::string> events;  // "status 201", "frame", "lost"
  std::vector<DaDedCameraFrameHeader> frames;
  std::vector<bool> configLeads;     // each frame's payload begins with its configuration
  std::vector<std::string> configs;  // of each frame: its configuration, empty on most

  // The predicate form of wait_for checks done under mu before the first wait and after each
  // wake-up, so done may read the vectors without locking again. The result is done's value when
  // the limit runs out.
  bool Wait(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    std::unique_lock lock(mu);
    return changed.wait_for(lock, limit, done);
  }
  std::size_t Count(const std::string& event) {
    return static_cast<std::size_t>(std::count(events.begin(), events.end(), event));
  }
};

// Each call adds exactly one event, so events keeps the order of everything received. Only frames
// that parse and are not marked lost add a header and a configuration. Waiters are woken after
// every event, and the callback always answers 1.
inline int OnFrame(const void* data, unsigned length, void* user) {
  auto* r = static_cast<CameraFrames*>(user);
  DaDedCameraFrameHeader h;
  std::lock_guard lock(r->mu);
  if (!DaDedCameraFrameParse(data, length, &h)) {
    r->events.push_back("not a camera frame");
  } else if ((h.flags & DADED_CAMERA_LOST) != 0) {
    r->events.push_back("lost");
  } else {
    r->events.push_back("frame");
    r->frames.push_back(h);
    // Copies configLength bytes that start right after the header; a configLength of zero gives
    // the empty string.
    r->configs.emplace_back(static_cast<const char*>(data) + h.headerSize, h.configLength);
  }
  r->changed.notify_all();
  return 1;
}

inline void OnStatus(int code, void* user) {
  auto* r = static_cast<CameraFrames*>(user);
  std::lock_guard lock(r->mu);
  r->events.push_back("status " + std::to_string(code));
  r->changed.notify_all();
}

class CameraDeviceTest : public daded_test::DaDedTest {
 protected:
  void AddProfile(const std::string& json) {
    char error[256] = {};
    ASSERT_EQ(DaDedTestAddProfile(json.c_str(), error, sizeof error), 1) << error;
  }
  // Logs in with these credentials and answers the status the camera gave.
  int LoginStatus(const char* user, const char* password, DaDedHandle* handle = nullptr) {
    Recorder r;
    daded_test::LoginFields fields;
    fields.port = kLoginPort;
    fields.user = user;
    fields.password = password;
    DaDedHandle login = daded_test::Login(&r, fields);
    if (login == 0 || !r.WaitStatuses(1)) return 0;
    if (handle)
      *handle = login;
    else
      DaDedConnectionStop(&login);
    return r.Statuses()[0];
  }
  // Expects status 101. The returned handle is 0 only when no login or status came; a login that
  // reported another status is still handed back open.
  DaDedHandle LoggedIn(const char* user = "admin", const char* password = "admin") {
    DaDedHandle login = 0;
    EXPECT_EQ(LoginStatus(user, password, &login), DADED_STATUS_LOGGED_IN);
    return login;
  }
  DaDedHandle StartStream(DaDedHandle login, CameraFrames* frames, int streamType = 0,
                          std::uint32_t channel = 0) {
    DaDedPreviewStartInfo info{};
    info.channel = channel;
    info.streamType = static_cast<std::uint8_t>(streamType);
    info.dataCallback = OnFrame;
    info.statusCallback = OnStatus;
    info.user = frames;
    return DaDedStartPreview(login, &info);
  }
};

}  // namespace camera_test
