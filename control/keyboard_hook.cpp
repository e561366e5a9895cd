#include "control/keyboard_hook.h"

#include <map>
#include <mutex>
#include <vector>

#include "control/ky_video_ctrl.h"

std::map<uint32_t, CKyVideoCtrl*> g_controlRegistry;
constinit uint32_t g_controlRegistryCounter = 0;
constinit HHOOK g_keyboardHook = nullptr;

namespace {

struct ThreadHook {
  HHOOK hook = nullptr;
  int users = 0;
};

// Touched only on the threads that create and release controls, each for
// its own entry; the map itself is guarded.
std::mutex& HooksLock() {
  static std::mutex lock;
  return lock;
}
std::map<DWORD, ThreadHook>& Hooks() {
  static auto* hooks = new std::map<DWORD, ThreadHook>();
  return *hooks;
}

HHOOK ThreadHookHandle() {
  std::lock_guard<std::mutex> lock(HooksLock());
  auto it = Hooks().find(::GetCurrentThreadId());
  return it == Hooks().end() ? nullptr : it->second.hook;
}

}  // namespace

void AcquireKeyboardHook() {
  std::lock_guard<std::mutex> lock(HooksLock());
  ThreadHook& entry = Hooks()[::GetCurrentThreadId()];
  if (entry.users++ == 0) {
    entry.hook =
        ::SetWindowsHookExW(WH_KEYBOARD, KeyboardHookProc, nullptr, ::GetCurrentThreadId());
  }
  g_keyboardHook = entry.hook;
}

void ReleaseKeyboardHook() {
  std::lock_guard<std::mutex> lock(HooksLock());
  auto it = Hooks().find(::GetCurrentThreadId());
  if (it == Hooks().end()) return;
  if (--it->second.users > 0) return;
  if (it->second.hook) ::UnhookWindowsHookEx(it->second.hook);
  if (g_keyboardHook == it->second.hook) g_keyboardHook = nullptr;
  Hooks().erase(it);
}

LRESULT KeyboardHookProc(int code, WPARAM wParam, LPARAM lParam) {
  if (wParam == VK_ESCAPE) {
    // Copy first: a page handler must not invalidate this walk.
    std::vector<uint32_t> numbers;
    for (const auto& [number, control] : g_controlRegistry) numbers.push_back(number);
    for (uint32_t number : numbers) {
      auto it = g_controlRegistry.find(number);
      // Each thread's hook serves the controls of that thread.
      HWND window = it != g_controlRegistry.end() ? it->second->GetSafeHwnd() : nullptr;
      if (window && ::GetWindowThreadProcessId(window, nullptr) == ::GetCurrentThreadId()) {
        it->second->ExitFullScreen(lParam, code);
      }
    }
  }
  return ::CallNextHookEx(ThreadHookHandle(), code, wParam, lParam);
}
