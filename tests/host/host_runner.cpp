/*
 * Runs the built page host with a script on its standard input and its own registry file, collects
 * what it printed through a pipe, and removes the files afterwards. ReplyTexts then picks the
 * reply texts from that output, and ReadPngPixels turns a `:shot` file into pixels.
 */
#include "tests/host/host_runner.h"

#include <json/json.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

HostRun RunHostScript(const std::string& script, const std::string& args) {
  // Tests run in parallel processes: one script file each.
  std::string input = ::testing::TempDir() + "host_script_XXXXXX";
  // mkstemp fills in the XXXXXX in place, so `input` becomes the file's real name; if it fails, an
  // empty HostRun with status -1 is returned.
  const int fd = mkstemp(input.data());
  if (fd < 0) return {};
  close(fd);
  std::ofstream(input) << script;
  // Standard error is dropped, and each run's registry is named after its own script file.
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
    // A host ended by a signal reports status -1.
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
    // Only lines that start with the reply key and parse as JSON count, so events and timeouts are
    // skipped.
    if (line.rfind("{\"reply\":", 0) != 0 || !Json::Reader().parse(line, printed)) continue;
    replies.push_back(printed["reply"].isString() ? printed["reply"].asString() : "<null>");
  }
  return replies;
}

kyplat::Pixels ReadPngPixels(const std::string& path) {
  HBITMAP bitmap = kyplat::LoadImagePng(path.c_str());
  if (!bitmap) return {};
  HDC dc = CreateCompatibleDC(nullptr);
  // The old object goes back into the DC before the bitmap is deleted.
  HGDIOBJ old = SelectObject(dc, bitmap);
  kyplat::Pixels pixels = kyplat::ReadDcPixels(dc);
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  return pixels;
}
