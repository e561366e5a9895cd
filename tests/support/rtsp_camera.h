// Cameras for the tests. RtspCamera is GStreamer's RTSP server
// (tests/support/rtsp_camera.py, run with the system's python3, which
// python3-gi belongs to) in a process of its own on a free port of
// 127.0.0.1, serving test streams; SilentCamera accepts connections and never
// answers. Header-only: it needs KY_SOURCE_DIR, which test programs define.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <json/json.h>

extern char** environ;

class RtspCamera {
 public:
  struct Stream {
    explicit Stream(std::string at) : path(std::move(at)) {}
    Stream& Codec(const std::string& name) {
      codec = name;
      return *this;
    }
    Stream& Size(int w, int h) {
      width = w;
      height = h;
      return *this;
    }
    Stream& Rate(int framesPerSecond, int keyInterval) {
      fps = framesPerSecond;
      gop = keyInterval;
      return *this;
    }
    Stream& BFrames(int count) {
      bframes = count;
      return *this;
    }
    Stream& Pattern(const std::string& name) {
      pattern = name;
      return *this;
    }
    Stream& Resize(double after, int w, int h) {
      resizeAfter = after;
      resizeWidth = w;
      resizeHeight = h;
      return *this;
    }
    Stream& File(const std::string& h264) {
      file = h264;
      return *this;
    }
    // Each picture in that many slices (H.264, H.265).
    Stream& Slices(int count) {
      slices = count;
      return *this;
    }
    // Every picture at the same RTP time.
    Stream& StandingClock() {
      standingClock = true;
      return *this;
    }

    std::string path;            // "/ch1/main"
    std::string codec = "h264";  // "h264", "h265", "mjpeg"
    int width = 176;
    int height = 144;
    int fps = 10;
    int gop = 10;  // frames from a key frame to the next
    int bframes = 0;
    std::string pattern = "smpte100";  // videotestsrc's
    // The picture's size changes once, this many seconds in (0: never).
    double resizeAfter = 0;
    int resizeWidth = 0;
    int resizeHeight = 0;
    std::string file;  // a raw H.264 stream sent in a loop in place of the pattern
    int slices = 1;
    bool standingClock = false;
  };
  struct Config {
    Config(std::vector<Stream> served) : streams(std::move(served)) {}  // NOLINT: implicit
    Config& Auth(const std::string& method, const std::string& name, const std::string& secret) {
      auth = method;
      user = name;
      password = secret;
      return *this;
    }

    std::vector<Stream> streams;
    std::string auth = "none";  // "basic", "digest"
    std::string user;
    std::string password;
  };

  explicit RtspCamera(Config config) : config_(std::move(config)) { Start(); }
  explicit RtspCamera(std::vector<Stream> streams) : RtspCamera(Config(std::move(streams))) {}
  ~RtspCamera() { Stop(); }
  RtspCamera(const RtspCamera&) = delete;
  RtspCamera& operator=(const RtspCamera&) = delete;

  // The port it listens on; 0 when it could not start.
  int Port() const { return port_; }
  std::string Url(const std::string& path) const {
    return "rtsp://127.0.0.1:" + std::to_string(port_) + path;
  }

  // Starts the server (again, on the port it had); false when it did not
  // listen within 20 seconds.
  bool Start() {
    if (pid_ > 0) return true;
    Json::Value root;
    root["port"] = port_;
    root["auth"] = config_.auth;
    root["user"] = config_.user;
    root["password"] = config_.password;
    for (const Stream& s : config_.streams) {
      Json::Value v;
      v["path"] = s.path;
      v["codec"] = s.codec;
      v["width"] = s.width;
      v["height"] = s.height;
      v["fps"] = s.fps;
      v["gop"] = s.gop;
      v["bframes"] = s.bframes;
      v["pattern"] = s.pattern;
      if (s.resizeAfter > 0) {
        v["resize"]["after"] = s.resizeAfter;
        v["resize"]["width"] = s.resizeWidth;
        v["resize"]["height"] = s.resizeHeight;
      }
      if (!s.file.empty()) v["file"] = s.file;
      v["slices"] = s.slices;
      if (s.standingClock) v["clock"] = "standing";
      root["streams"].append(v);
    }
    const std::string text = Json::FastWriter().write(root);
    int in[2];
    int out[2];
    if (::pipe2(in, O_CLOEXEC) != 0) return false;
    if (::pipe2(out, O_CLOEXEC) != 0) {
      ::close(in[0]);
      ::close(in[1]);
      return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const std::string script = std::string(KY_SOURCE_DIR) + "/tests/support/rtsp_camera.py";
    const char* argv[] = {"/usr/bin/python3", script.c_str(), text.c_str(), nullptr};
    pid_t pid = 0;
    const int spawned =
        posix_spawn(&pid, argv[0], &actions, nullptr, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    if (spawned != 0) {
      ::close(in[1]);
      ::close(out[0]);
      return false;
    }
    pid_ = pid;
    // Its standard input stays open while it should run: it ends when this
    // process does, however that ends.
    stdin_ = in[1];
    std::string said;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (said.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
      pollfd p{out[0], POLLIN, 0};
      if (::poll(&p, 1, 100) <= 0) continue;
      char buffer[256];
      const ssize_t n = ::read(out[0], buffer, sizeof buffer);
      if (n <= 0) break;
      said.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(out[0]);
    if (said.rfind("port ", 0) != 0) {
      Stop();
      return false;
    }
    port_ = std::stoi(said.substr(5));
    return true;
  }

  // Ends the server: its connections close, as a camera that goes away.
  void Stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGCONT);
    ::kill(pid_, SIGTERM);
    int status = 0;
    for (int i = 0; i < 100 && ::waitpid(pid_, &status, WNOHANG) == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (::waitpid(pid_, &status, WNOHANG) == 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status, 0);
    }
    ::close(stdin_);
    pid_ = -1;
  }
  // The camera stalls, its connections open; and goes on.
  void Pause() {
    if (pid_ > 0) ::kill(pid_, SIGSTOP);
  }
  void Resume() {
    if (pid_ > 0) ::kill(pid_, SIGCONT);
  }

 private:
  Config config_;
  pid_t pid_ = -1;
  int stdin_ = -1;
  int port_ = 0;
};

// A TCP server on 127.0.0.1 that accepts every connection, reads what comes
// and never answers: a camera that hangs.
class SilentCamera {
 public:
  SilentCamera() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (listener_ < 0 ||
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 64) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
      return;
    }
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  ~SilentCamera() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    for (int fd : connections_) ::close(fd);
    if (listener_ >= 0) ::close(listener_);
  }
  SilentCamera(const SilentCamera&) = delete;
  SilentCamera& operator=(const SilentCamera&) = delete;

  int Port() const { return port_; }
  int Accepted() const { return accepted_; }

 private:
  void Serve() {
    while (!stop_) {
      std::vector<pollfd> polls{{listener_, POLLIN, 0}};
      for (int fd : connections_) polls.push_back({fd, POLLIN, 0});
      if (::poll(polls.data(), polls.size(), 50) <= 0) continue;
      if (polls[0].revents & POLLIN) {
        const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0) {
          connections_.push_back(fd);
          ++accepted_;
        }
      }
      for (std::size_t i = 1; i < polls.size(); ++i) {
        char buffer[1024];
        if ((polls[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
        if (::recv(polls[i].fd, buffer, sizeof buffer, 0) > 0) continue;
        // The client went: its connection goes too.
        ::close(polls[i].fd);
        std::erase(connections_, polls[i].fd);
      }
    }
  }

  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> accepted_{0};
  std::vector<int> connections_;  // the server thread's own until it ended
  std::thread thread_;
};
