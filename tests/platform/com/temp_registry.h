// Gives each test its own registry file in a fresh temporary folder.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

// Each test gets a fresh folder from mkdtemp and points KYVIDEO_REGISTRY at registry.json inside
// it, so tests do not share a registry file.
class TempRegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp fills in the six X characters in place, so the pattern must be a writable buffer.
    std::string pattern = ::testing::TempDir() + "kycom_XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    file_ = dir_ + "/registry.json";
    setenv("KYVIDEO_REGISTRY", file_.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("KYVIDEO_REGISTRY");
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  std::string ReadFileText() const {
    std::ifstream in(file_, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  void WriteFileText(const std::string& text) const {
    // The temporary stream truncates the file and closes at the end of the statement, so the text
    // is on disk before the next registry call.
    std::ofstream(file_, std::ios::binary | std::ios::trunc) << text;
  }

  std::string dir_;
  std::string file_;
};
