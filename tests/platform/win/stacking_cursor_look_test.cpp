// Which of several top-level windows at one place of the screen gets the
// mouse, and the standard shape a cursor is or resembles.
#include <gtest/gtest.h>

#include "platform/win/input.h"
#include "tests/platform/win/test_window.h"

namespace stacking_cursor_look {
namespace {

using Stacking = WinTest;

struct Owned {
  HWND hwnd;
  ~Owned() {
    if (IsWindow(hwnd)) DestroyWindow(hwnd);
  }
  operator HWND() const { return hwnd; }
};

// Three windows over each other: the newest lies on top until another is
// brought there (by itself or by one of its children); a window made after
// that lies on top again. The injected press goes where WindowFromPoint says.
TEST_F(Stacking, BringWindowToTopDecidesWhichWindowGetsTheMouse) {
  MessageLog logA, logB;
  Owned a{MakeWindow(&logA, nullptr, WS_VISIBLE, {0, 0, 300, 200})};
  const HWND aChild = MakeWindow(&logA, a, WS_VISIBLE, {10, 10, 110, 60});
  Owned b{MakeWindow(&logB, nullptr, WS_VISIBLE, {0, 0, 300, 200})};
  const POINT inChild{20, 20};
  const POINT elsewhere{200, 150};
  EXPECT_EQ(WindowFromPoint(inChild), b.hwnd);

  ASSERT_TRUE(BringWindowToTop(aChild));  // the top-level window goes up
  EXPECT_EQ(WindowFromPoint(inChild), aChild);
  EXPECT_EQ(WindowFromPoint(elsewhere), a.hwnd);
  logA.Clear();
  kyplat::InputEvent press;
  press.action = kyplat::InputAction::kLeftDown;
  press.point = inChild;
  ASSERT_TRUE(kyplat::InjectInput(press));
  press.action = kyplat::InputAction::kLeftUp;
  kyplat::InjectInput(press);
  kyplat::PumpUntilIdle();
  EXPECT_EQ(logA.Messages({WM_LBUTTONDOWN, WM_LBUTTONUP}),
            (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP}));
  EXPECT_TRUE(logB.Messages({WM_LBUTTONDOWN, WM_LBUTTONUP}).empty());

  MessageLog logC;
  Owned c{MakeWindow(&logC, nullptr, WS_VISIBLE, {0, 0, 300, 200})};
  EXPECT_EQ(WindowFromPoint(elsewhere), c.hwnd);
  ASSERT_TRUE(BringWindowToTop(b));
  EXPECT_EQ(WindowFromPoint(elsewhere), b.hwnd);
  ShowWindow(b, SW_HIDE);  // a hidden window is passed over
  EXPECT_EQ(WindowFromPoint(elsewhere), c.hwnd);
  EXPECT_FALSE(BringWindowToTop(nullptr));
  DestroyWindow(c);
  EXPECT_FALSE(BringWindowToTop(c));
  kyplat::PumpUntilIdle();
}

TEST(CursorLook, StandardShapeOfEachCursor) {
  static char module = 0;
  const auto m = reinterpret_cast<HINSTANCE>(&module);
  const HCURSOR drag = kyplat::AddCursorResource(m, 204, IDC_SIZEALL);
  const HCURSOR plain = kyplat::AddCursorResource(m, 205);
  ASSERT_NE(drag, nullptr);
  struct Case {
    const char* name;
    HCURSOR cursor;
    WORD look;
  };
  const Case cases[] = {
      {"arrow", LoadCursorW(nullptr, IDC_ARROW), 32512},
      {"cross", LoadCursorW(nullptr, IDC_CROSS), 32515},
      {"size all", LoadCursorW(nullptr, IDC_SIZEALL), 32646},
      {"hand", LoadCursorW(nullptr, IDC_HAND), 32649},
      {"resource like size all", drag, 32646},
      {"resource without a look-alike", plain, 32512},
      {"none", nullptr, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(kyplat::StandardCursorLook(c.cursor), c.look) << c.name;
  // A later declaration changes the look, not the handle; a look-alike that
  // is no standard cursor declares nothing.
  EXPECT_EQ(kyplat::AddCursorResource(m, 205, IDC_HAND), plain);
  EXPECT_EQ(kyplat::StandardCursorLook(plain), 32649);
  EXPECT_EQ(kyplat::AddCursorResource(m, 206, MAKEINTRESOURCEW(1)), nullptr);
  EXPECT_EQ(LoadCursorW(m, MAKEINTRESOURCEW(206)), nullptr);
}

}  // namespace
}  // namespace stacking_cursor_look
