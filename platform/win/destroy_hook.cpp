#include "platform/win/destroy_hook.h"

#include <mutex>
#include <vector>

#include "platform/win/state.h"

namespace {

struct Hooks {
  std::mutex mutex;
  std::vector<kyplat::WindowDestroyHook> list;
  std::vector<kyplat::WindowLeaveHook> leave;
};

Hooks& TheHooks() {
  static Hooks* hooks = new Hooks;  // never destroyed: thread-exit handlers still remove windows
  return *hooks;
}

}  // namespace

void kyplat::AddWindowDestroyHook(WindowDestroyHook hook) {
  if (!hook) return;
  Hooks& h = TheHooks();
  std::lock_guard lock(h.mutex);
  h.list.push_back(hook);
}

void kyplat::detail::RunWindowDestroyHooks(const std::vector<HWND>& removed) {
  if (removed.empty()) return;
  std::vector<WindowDestroyHook> hooks;
  {
    Hooks& h = TheHooks();
    std::lock_guard lock(h.mutex);
    hooks = h.list;
  }
  for (HWND hwnd : removed)
    for (WindowDestroyHook hook : hooks) hook(hwnd);
}

void kyplat::AddWindowLeaveHook(WindowLeaveHook hook) {
  if (!hook) return;
  Hooks& h = TheHooks();
  std::lock_guard lock(h.mutex);
  h.leave.push_back(hook);
}

void kyplat::detail::RunWindowLeaveHooks(const WindowLeft& left) {
  if (!left.root || left.part.IsEmpty()) return;
  std::vector<WindowLeaveHook> hooks;
  {
    Hooks& h = TheHooks();
    std::lock_guard lock(h.mutex);
    hooks = h.leave;
  }
  for (WindowLeaveHook hook : hooks) hook(left.parent, left.root, left.part);
}
