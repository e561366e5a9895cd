// A camera that means harm (tests/support/hostile_camera.py, whose header
// says what each path does) in a process of its own on a free port of
// 127.0.0.1, for the tests of what a camera must not be able to do to the
// host. Header-only: it needs KY_SOURCE_DIR, which test programs define.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <sstream>
#include <string>

#include <json/json.h>

extern char** environ;

class HostileCamera {
 public:
  // config: hostile_camera.py's CONFIG, without "port".
  explicit HostileCamera(const Json::Value& config) {
    int in[2];
    int out[2];
    if (::pipe2(in, O_CLOEXEC) != 0) return;
    if (::pipe2(out, O_CLOEXEC) != 0) {
      ::close(in[0]);
      ::close(in[1]);
      return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    const std::string script = std::string(KY_SOURCE_DIR) + "/tests/support/hostile_camera.py";
    const std::string text = Json::FastWriter().write(config);
    const char* argv[] = {"/usr/bin/python3", script.c_str(), text.c_str(), nullptr};
    const bool spawned = posix_spawn(&pid_, argv[0], &actions, nullptr,
                                     const_cast<char* const*>(argv), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    input_ = in[1];  // the camera ends when it closes, however this process ends
    if (!spawned) pid_ = -1;
    // "port N", then "trap N" when it has a trap.
    std::string said;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    const std::size_t lines = config.isMember("trap") ? 2 : 1;
    while (spawned && LineCount(said) < lines && std::chrono::steady_clock::now() < deadline) {
      pollfd p{out[0], POLLIN, 0};
      char buffer[128];
      if (::poll(&p, 1, 100) <= 0) continue;
      const ssize_t n = ::read(out[0], buffer, sizeof buffer);
      if (n <= 0) break;
      said.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(out[0]);
    std::istringstream words(said);
    std::string word;
    int value = 0;
    while (words >> word >> value) (word == "port" ? port_ : trapPort_) = value;
  }
  ~HostileCamera() {
    if (input_ >= 0) ::close(input_);
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  HostileCamera(const HostileCamera&) = delete;
  HostileCamera& operator=(const HostileCamera&) = delete;

  // 0 when it did not start.
  int Port() const { return port_; }
  int TrapPort() const { return trapPort_; }

 private:
  static std::size_t LineCount(const std::string& text) {
    std::size_t n = 0;
    for (const char c : text) n += c == '\n' ? 1 : 0;
    return n;
  }

  pid_t pid_ = -1;
  int input_ = -1;
  int port_ = 0;
  int trapPort_ = 0;
};
