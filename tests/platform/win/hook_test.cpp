/*
 * Exercises the layer's WH_KEYBOARD hook chain with three hook procedures that record into g_calls
 * which hook ran, driven by kyplat::SimulateKey. InstallABC installs A, then B, then C, so C is
 * the newest. Each case clears g_calls and unhooks everything at the end, so the chain and B's
 * mode start fresh. g_bMode makes B swallow the key or unhook a hook from inside the chain, and
 * the cases check the call order and how many hooks remain.
 */
#include <gtest/gtest.h>

#include <string>

#include "tests/platform/win/test_window.h"

namespace {

using Hooks = WinTest;

// One hook call: which hook ran (by letter), the code, the key and the flags it received.
struct Call {
  char hook;
  int code;
  WPARAM key;
  LPARAM flags;
};
std::vector<Call> g_calls;
// Kept so each hook can pass its own handle to CallNextHookEx and so hooks can be removed from
// inside the chain.
HHOOK g_a = nullptr, g_b = nullptr, g_c = nullptr;
// What hook B does besides recording: 0 pass on, 1 swallow, 2 unhook itself
// then pass on, 3 unhook A (the next one) then pass on.
int g_bMode = 0;

LRESULT HookA(int code, WPARAM w, LPARAM l) {
  g_calls.push_back({'A', code, w, l});
  return CallNextHookEx(g_a, code, w, l);
}
LRESULT HookB(int code, WPARAM w, LPARAM l) {
  g_calls.push_back({'B', code, w, l});
  // Returning without calling CallNextHookEx ends the chain, so A is not called ("CB").
  if (g_bMode == 1) return 1;
  if (g_bMode == 2) UnhookWindowsHookEx(g_b);
  if (g_bMode == 3) UnhookWindowsHookEx(g_a);
  return CallNextHookEx(g_b, code, w, l);
}
LRESULT HookC(int code, WPARAM w, LPARAM l) {
  g_calls.push_back({'C', code, w, l});
  // Passing nullptr instead of g_c must still reach the next hook.
  return CallNextHookEx(nullptr, code, w, l);  // the handle is optional
}

std::string Order() {
  std::string s;
  for (const Call& c : g_calls) s += c.hook;
  return s;
}

void InstallABC() {
  g_calls.clear();
  g_a = SetWindowsHookExW(WH_KEYBOARD, &HookA, nullptr, 0);
  g_b = SetWindowsHookExW(WH_KEYBOARD, &HookB, nullptr, 0);
  // C alone is tied to the current thread; A and B pass thread 0.
  g_c = SetWindowsHookExW(WH_KEYBOARD, &HookC, nullptr, GetCurrentThreadId());
  ASSERT_TRUE(g_a && g_b && g_c);
}

void UnhookAll() {
  for (HHOOK h : {g_a, g_b, g_c}) UnhookWindowsHookEx(h);
  g_bMode = 0;
}

TEST_F(Hooks, NewestRunsFirstAndEachContinuesTheChain) {
  struct Case {
    int bMode;
    std::string first, second;  // orders for two key presses
    std::size_t hooksLeft;
  };
  // Mode 2, traced: on the first press B unhooks itself but passes on, giving "CBA"; on the second
  // press B is gone, giving "CA", with 2 hooks left.
  const Case cases[] = {
      {0, "CBA", "CBA", 3},
      {1, "CB", "CB", 3},
      {2, "CBA", "CA", 2},  // unhooked inside itself: the chain still goes on
      {3, "CB", "CB", 2},   // the hook after it is unhooked: skipped
  };
  for (const Case& c : cases) {
    InstallABC();
    g_bMode = c.bMode;
    kyplat::SimulateKey('X', true);
    EXPECT_EQ(Order(), c.first) << "mode " << c.bMode;
    // Checked after the first press, when the unhooking in modes 2 and 3 has already happened.
    EXPECT_EQ(kyplat::HookCount(), c.hooksLeft);
    g_calls.clear();
    kyplat::SimulateKey('X', false);
    EXPECT_EQ(Order(), c.second) << "mode " << c.bMode;
    // Also resets g_bMode; unhooking a handle already removed in modes 2 and 3 fails harmlessly.
    UnhookAll();
  }
  // g_a was unhooked by the last UnhookAll, so a second unhook fails.
  EXPECT_FALSE(UnhookWindowsHookEx(g_a)) << "already gone";
}

TEST_F(Hooks, KeyFlagsFollowTheKeyState) {
  struct Case {
    UINT key;
    bool down;
    bool wasDown;  // bit 30
    bool release;  // bit 31
  };
  // For each key, bit 30 reports whether that key was already down, and bit 31 is set on release.
  const Case cases[] = {
      {VK_ESCAPE, true, false, false}, {VK_ESCAPE, true, true, false},  // auto-repeat
      {'A', true, false, false},                                        // keys are tracked apart
      {VK_ESCAPE, false, true, true},  {VK_ESCAPE, false, false, true}, {'A', false, true, true},
  };
  g_calls.clear();
  g_a = SetWindowsHookExW(WH_KEYBOARD, &HookA, nullptr, 0);
  for (const Case& c : cases) kyplat::SimulateKey(c.key, c.down);
  ASSERT_EQ(g_calls.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const Call& got = g_calls[i];
    SCOPED_TRACE(i);
    EXPECT_EQ(got.code, HC_ACTION);
    EXPECT_EQ(got.key, c.key);
    // Every simulated event carries a repeat count of 1 in the low word.
    EXPECT_EQ(LOWORD(static_cast<std::uintptr_t>(got.flags)), 1) << "repeat count";
    EXPECT_EQ(((got.flags >> 30) & 1) != 0, c.wasDown);
    EXPECT_EQ(((got.flags >> 31) & 1) != 0, c.release);
  }
  UnhookWindowsHookEx(g_a);
}

TEST_F(Hooks, OnlyKeyboardHooksForKnownThreads) {
  // A hook type other than WH_KEYBOARD, a null procedure, an unknown thread id and a made-up
  // handle are each rejected.
  EXPECT_EQ(SetWindowsHookExW(WH_KEYBOARD + 1, &HookA, nullptr, 0), nullptr);
  EXPECT_EQ(SetWindowsHookExW(WH_KEYBOARD, nullptr, nullptr, 0), nullptr);
  EXPECT_EQ(SetWindowsHookExW(WH_KEYBOARD, &HookA, nullptr, 0xFFFFFF), nullptr);
  EXPECT_FALSE(UnhookWindowsHookEx(reinterpret_cast<HHOOK>(0x1)));
}

}  // namespace
