// A test whose toolkit runs at a scale factor of 2: a pixel of the toolkit is
// two of the display's. The toolkit reads GDK_SCALE once, when it starts, so
// such a test runs in a process of its own (as ctest runs each) and skips
// where the toolkit started before.
#pragma once

#include <gdk/gdk.h>
#include <gtest/gtest.h>

#include <cstdlib>

template <class Base>
class AtScaleTwo : public Base {
 protected:
  void SetUp() override {
    if (gdk_display_get_default()) GTEST_SKIP() << "the toolkit started before at scale 1";
    ::setenv("GDK_SCALE", "2", 1);
    Base::SetUp();
  }
  void TearDown() override {
    Base::TearDown();
    ::unsetenv("GDK_SCALE");
  }
};
