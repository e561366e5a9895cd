// A display for the tests that show the browser: an Xvfb server of their own
// with a 1920 x 1080 screen on a free display number, started before the
// first test of the program and ended after the last. DISPLAY points at it,
// so programs the tests start use it too.
#pragma once

#include <gtest/gtest.h>

#include "tests/support/xvfb_server.h"

#if defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>
extern "C" void __asan_init();
#endif

class XvfbDisplay : public ::testing::Environment {
 public:
  void SetUp() override {
    ASSERT_TRUE(m_server.Start()) << "Xvfb did not start (is it installed?)";
#if defined(__SANITIZE_ADDRESS__)
    // The engine's processes load our instrumented extension: they need the
    // sanitizer's runtime first; the engine's own leaks are not ours to find.
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void*>(&__asan_init), &info) && info.dli_fname) {
      ::setenv("LD_PRELOAD", info.dli_fname, 1);
    }
    const char* options = std::getenv("ASAN_OPTIONS");
    ::setenv("ASAN_OPTIONS", (std::string(options ? options : "") + ":detect_leaks=0").c_str(), 1);
#endif
  }
  void TearDown() override { m_server.Stop(); }

 private:
  XvfbServer m_server;
};

// Registers the display for the test program (once, from any test file).
inline bool UseXvfbDisplay() {
  static const bool added = (::testing::AddGlobalTestEnvironment(new XvfbDisplay), true);
  return added;
}
