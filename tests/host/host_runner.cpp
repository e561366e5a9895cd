#include "tests/host/host_runner.h"

#include <fcntl.h>
#include <json/json.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

HostRun RunHostScript(const std::string& script, const std::string& args) {
  // Tests run in parallel processes: one script file each.
  std::string input = ::testing::TempDir() + "host_script_XXXXXX";
  const int fd = mkstemp(input.data());
  if (fd < 0) return {};
  close(fd);
  std::ofstream(input) << script;
  const std::string command = "KYVIDEO_REGISTRY=" + input + ".registry.json " +
                              std::string(KY_BIN_DIR) + "/kyvideo-host " + args + " < " + input +
                              " 2>/dev/null";
  HostRun run;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe) {
    std::array<char, 4096> buffer;
    size_t n;
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) run.out.append(buffer.data(), n);
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  unlink(input.c_str());
  unlink((input + ".registry.json").c_str());
  unlink((input + ".registry.json.lock").c_str());
  return run;
}

HostRun RunHostScriptUntil(const std::string& script,
                           const std::function<bool(const std::string& out)>& done, unsigned maxMs,
                           const std::string& env) {
  static std::atomic<int> serial{0};
  const std::string input = ::testing::TempDir() + "host_fifo_" + std::to_string(getpid()) + "_" +
                            std::to_string(serial++);
  unlink(input.c_str());
  HostRun run;
  if (mkfifo(input.c_str(), 0600) != 0) return run;
  const std::string command = env + " KYVIDEO_REGISTRY=" + input + ".registry.json " +
                              std::string(KY_BIN_DIR) + "/kyvideo-host < " + input + " 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  // Opening blocks until the host's shell opened the other end.
  const int writer = pipe ? open(input.c_str(), O_WRONLY) : -1;
  bool written = writer >= 0 && write(writer, script.data(), script.size()) >= 0;
  std::array<char, 4096> buffer;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(maxMs);
  while (pipe && written && !done(run.out) && std::chrono::steady_clock::now() < deadline) {
    pollfd p{fileno(pipe), POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    const ssize_t n = read(fileno(pipe), buffer.data(), buffer.size());
    if (n <= 0) break;
    run.out.append(buffer.data(), static_cast<size_t>(n));
  }
  if (writer >= 0) {
    const char quit[] = ":quit\n";
    written = write(writer, quit, sizeof quit - 1) >= 0;  // the host may be gone
    close(writer);
  }
  if (pipe) {
    ssize_t n;
    while ((n = read(fileno(pipe), buffer.data(), buffer.size())) > 0)
      run.out.append(buffer.data(), static_cast<size_t>(n));
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  unlink(input.c_str());
  unlink((input + ".registry.json").c_str());
  unlink((input + ".registry.json.lock").c_str());
  return run;
}

std::vector<std::string> ReplyTexts(const std::string& out) {
  std::vector<std::string> replies;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    Json::Value printed;
    if (line.rfind("{\"reply\":", 0) != 0 || !Json::Reader().parse(line, printed)) continue;
    replies.push_back(printed["reply"].isString() ? printed["reply"].asString() : "<null>");
  }
  return replies;
}

kyplat::Pixels ReadPngPixels(const std::string& path) {
  HBITMAP bitmap = kyplat::LoadImagePng(path.c_str());
  if (!bitmap) return {};
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bitmap);
  kyplat::Pixels pixels = kyplat::ReadDcPixels(dc);
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  return pixels;
}
