/*
 * Drives test controls through JSON requests and simulated key presses to check how they live and
 * die. Covered are Esc through a keyboard hook shared by the thread's controls, registry numbers,
 * the MainType 32 editor and page switching, child window sizing, and teardown with and without
 * MainType 4. Send returns the control's reply as a string, and TakeEvents returns the events
 * posted since its last call.
 */
#include <gtest/gtest.h>

#include "analytics/param_video.h"
#include "control/keyboard_hook.h"
#include "control/ky_video_ctrl.h"
#include "tests/support/control_test_support.h"
#include "video/playback_dlg.h"
#include "video/preview_dlg.h"

namespace {

// The event a control posts for an Esc key transition.
constexpr char kEsc[] = "{\"MainType\":15,\"SubType\":50003}\n";

// Presses and releases Esc and returns the events from both transitions.
std::vector<std::string> PressEsc(TestControl& control) {
  kyplat::SimulateKey(VK_ESCAPE, true);
  kyplat::SimulateKey(VK_ESCAPE, false);
  return control.TakeEvents();
}

// Without pages, or with a Preview page whose bTessera is false, both key down and key up post the
// event; with bTessera true one press posts one event.
TEST(ControlLifecycle, EscWithAndWithoutTheDesktopShellFlag) {
  struct Case {
    const char* pages;  // MainType 62 request, or null for none
    size_t events;
  };
  const Case cases[] = {
      {nullptr, 2},  // no preview window: both key down and key up act
      {R"({"MainType":62,"SubType":69,"Data":{"Preview":{"bTessera":false}}})", 2},
      {R"({"MainType":62,"SubType":69,"Data":{"Preview":{"bTessera":true}}})", 1},
  };
  for (const Case& c : cases) {
    TestControl control;
    if (c.pages) {
      ASSERT_EQ(control.Send(c.pages), "0");
    }
    auto events = PressEsc(control);
    ASSERT_EQ(events.size(), c.events) << (c.pages ? c.pages : "no pages");
    for (const auto& e : events) EXPECT_EQ(e, kEsc);
  }
}

TEST(ControlLifecycle, EscLeavesFullScreenFirst) {
  TestControl control;
  control.Send(R"({"MainType":62,"SubType":69,"Data":{"Preview":{},"Playback":{}}})");
  control->PreviewDlg()->SetFullScreen(true);
  control->PlaybackDlg()->SetFullScreen(true);
  PressEsc(control);
  EXPECT_FALSE(control->PreviewDlg()->IsFullScreen());
  EXPECT_FALSE(control->PlaybackDlg()->IsFullScreen());
}

// Two controls on one thread raise the hook count by one, and the hook stays until the second
// control sends MainType 4.
TEST(ControlLifecycle, ControlsOnOneThreadShareOneHook) {
  size_t before = kyplat::HookCount();
  {
    TestControl first;
    TestControl second;
    EXPECT_EQ(kyplat::HookCount(), before + 1);
    // One Esc press reaches each control exactly once per key transition.
    kyplat::SimulateKey(VK_ESCAPE, true);
    EXPECT_EQ(first.TakeEvents().size(), 1u);
    EXPECT_EQ(second.TakeEvents().size(), 1u);
    kyplat::SimulateKey(VK_ESCAPE, false);
    first.Send(R"({"MainType":4})");
    EXPECT_EQ(kyplat::HookCount(), before + 1);  // the second control still needs it
    second.Send(R"({"MainType":4})");
    EXPECT_EQ(kyplat::HookCount(), before);
  }
  EXPECT_EQ(kyplat::HookCount(), before);
}

// MainType 4 removes the control's number from g_controlRegistry, and the next control gets a
// larger number that maps to its own object.
TEST(ControlLifecycle, RegistryNumbersAreNeverReused) {
  TestControl a;
  uint32_t first = a->RegistryNumber();
  a.Send(R"({"MainType":4})");
  EXPECT_EQ(g_controlRegistry.count(first), 0u);
  TestControl b;
  EXPECT_GT(b->RegistryNumber(), first);
  EXPECT_EQ(g_controlRegistry.at(b->RegistryNumber()), b.control.get());
}

// SubTypes 3 to 20 each give an editor of that page type, with two exceptions: 4, whose editor
// reports 7, and 7, which hides the type-6 editor left by the row before. The rows 21, 0 and -3
// run after 20 on the same control, so they also show that an unknown type drops the editor. Each
// request except 7 advances GetTickCount64 by exactly 500.
TEST(ControlLifecycle, EditorTableOfMainType32) {
  struct Case {
    int pageType;
    int reported;  // -1: no editor
  };
  // 7 is the "hide everything" SubType: no wait, the editor stays (hidden).
  const Case cases[] = {{3, 3},   {4, 7},   {5, 5},   {6, 6},   {7, 6},   {8, 8},   {9, 9},
                        {10, 10}, {11, 11}, {12, 12}, {13, 13}, {14, 14}, {15, 15}, {16, 16},
                        {17, 17}, {18, 18}, {19, 19}, {20, 20}, {21, -1}, {0, -1},  {-3, -1}};
  TestControl control;
  for (const Case& c : cases) {
    std::string request = "{\"MainType\":32,\"SubType\":" + std::to_string(c.pageType) + "}";
    uint64_t before = GetTickCount64();
    EXPECT_EQ(control.Send(request), "0");
    EXPECT_EQ(GetTickCount64() - before, c.pageType == 7 ? 0u : 500u) << "the editor wait";
    if (c.reported < 0) {
      EXPECT_EQ(control->Editor(), nullptr) << c.pageType;
    } else {
      ASSERT_NE(control->Editor(), nullptr) << c.pageType;
      EXPECT_EQ(control->Editor()->PageType(), static_cast<uint32_t>(c.reported));
      EXPECT_NE(control->Editor()->GetSafeHwnd(), nullptr);
      EXPECT_EQ(control->Editor()->IsWindowVisible(), c.pageType != 7);
    }
  }
}

// A repeated page type keeps the same object. For 4, the flag set with SetSupportFull reads false
// after the second request, which shows that a new editor was built.
TEST(ControlLifecycle, SamePageTypeKeepsTheEditor) {
  TestControl control;
  control.Send(R"({"MainType":32,"SubType":6})");
  CParamVideo* first = control->Editor();
  control.Send(R"({"MainType":32,"SubType":6})");
  EXPECT_EQ(control->Editor(), first);
  control.Send(R"({"MainType":32,"SubType":5})");
  EXPECT_EQ(control->Editor()->PageType(), 5u);
  // The base editor reports 7, so a second 4 replaces it.
  control.Send(R"({"MainType":32,"SubType":4})");
  control->Editor()->SetSupportFull(true);  // marks this editor object
  control.Send(R"({"MainType":32,"SubType":4})");
  EXPECT_FALSE(control->Editor()->SupportFull());
  EXPECT_EQ(control.Send(R"({"MainType":85,"SubType":34,"Data":{"PageType":4}})"), "0");
}

// MainType 132 answers -1 whether or not an editor exists, yet when one exists the flag is still
// set on it.
TEST(ControlLifecycle, SupportFullNeedsAnEditor) {
  TestControl control;
  EXPECT_EQ(control.Send(R"({"MainType":132,"Data":{"bSupportFull":true}})"), "-1");
  control.Send(R"({"MainType":32,"SubType":9})");
  EXPECT_EQ(control.Send(R"({"MainType":132,"Data":{"bSupportFull":true}})"), "-1");
  EXPECT_TRUE(control->Editor()->SupportFull());
}

// SubType 1 shows only Preview, 2 shows only Playback, and 7 hides both.
TEST(ControlLifecycle, ShowAndHideByMainType32) {
  TestControl control;
  control.Send(R"({"MainType":62,"SubType":69,"Data":{"Preview":{},"Playback":{}}})");
  control.Send(R"({"MainType":32,"SubType":1})");
  EXPECT_TRUE(control->PreviewDlg()->IsWindowVisible());
  EXPECT_FALSE(control->PlaybackDlg()->IsWindowVisible());
  control.Send(R"({"MainType":32,"SubType":2})");
  EXPECT_FALSE(control->PreviewDlg()->IsWindowVisible());
  EXPECT_TRUE(control->PlaybackDlg()->IsWindowVisible());
  control.Send(R"({"MainType":32,"SubType":7})");
  EXPECT_FALSE(control->PreviewDlg()->IsWindowVisible());
  EXPECT_FALSE(control->PlaybackDlg()->IsWindowVisible());
}

// After a resize to 1024 by 768, both pages' client areas follow; Playback's height is not
// checked.
TEST(ControlLifecycle, ChildrenFollowTheControlSize) {
  TestControl control(800, 600);
  control.Send(R"({"MainType":62,"SubType":69,"Data":{"Preview":{},"Playback":{}}})");
  MoveWindow(control->GetSafeHwnd(), 0, 0, 1024, 768, TRUE);
  RECT rc;
  GetClientRect(control->PreviewDlg()->GetSafeHwnd(), &rc);
  EXPECT_EQ(rc.right, 1024);
  EXPECT_EQ(rc.bottom, 768);
  GetClientRect(control->PlaybackDlg()->GetSafeHwnd(), &rc);
  EXPECT_EQ(rc.right, 1024);
}

// Leaving the scope without MainType 4 must bring the window count, hook count and registry size
// back to their values from before.
TEST(ControlLifecycle, ReleaseWithoutMainType4TearsDownTheSame) {
  size_t windows = kyplat::WindowCount();
  size_t hooks = kyplat::HookCount();
  size_t registry = g_controlRegistry.size();
  {
    TestControl control;
    control.Send(R"({"MainType":62,"SubType":69,"Data":{"Preview":{},"Playback":{}}})");
    control.Send(R"({"MainType":32,"SubType":6})");
  }
  EXPECT_EQ(kyplat::WindowCount(), windows);
  EXPECT_EQ(kyplat::HookCount(), hooks);
  EXPECT_EQ(g_controlRegistry.size(), registry);
}

}  // namespace
