/*
 * Keeps three process-wide lists of plain function pointers, one each for window removal, a shown
 * window leaving part of its tree, and a window becoming valid again. Registration appends to a
 * list under one shared mutex. Each Run function copies its list under that mutex and calls the
 * hooks after releasing it, so a hook may register further hooks or call into the window layer. A
 * hook added during a run is first called by the next run.
 */
#include "platform/win/destroy_hook.h"

#include <mutex>
#include <vector>

#include "platform/win/state.h"

namespace {

struct Hooks {
  std::mutex mutex;
  std::vector<kyplat::WindowDestroyHook> destroy;
  std::vector<kyplat::WindowLeaveHook> leave;
  std::vector<kyplat::WindowValidHook> valid;
};

Hooks& TheHooks() {
  static Hooks* hooks = new Hooks;  // never destroyed: thread-exit handlers still remove windows
  return *hooks;
}

template <typename Hook>
void AddHook(std::vector<Hook> Hooks::*list, Hook hook) {
  // A null hook is dropped here, so the run loops never call through a null pointer.
  if (!hook) return;
  Hooks& h = TheHooks();
  std::lock_guard lock(h.mutex);
  (h.*list).push_back(hook);
}

template <typename Hook>
std::vector<Hook> CopyHooks(std::vector<Hook> Hooks::*list) {
  Hooks& h = TheHooks();
  std::lock_guard lock(h.mutex);
  // Returned by value, so the caller runs the hooks with the mutex already released.
  return h.*list;
}

}  // namespace

void kyplat::AddWindowDestroyHook(WindowDestroyHook hook) { AddHook(&Hooks::destroy, hook); }

void kyplat::AddWindowLeaveHook(WindowLeaveHook hook) { AddHook(&Hooks::leave, hook); }

void kyplat::AddWindowValidHook(WindowValidHook hook) { AddHook(&Hooks::valid, hook); }

void kyplat::detail::RunWindowDestroyHooks(const std::vector<HWND>& removed) {
  if (removed.empty()) return;
  const std::vector<WindowDestroyHook> hooks = CopyHooks(&Hooks::destroy);
  // Window-major order: every hook sees one removed window before any hook sees the next.
  for (HWND hwnd : removed)
    for (WindowDestroyHook hook : hooks) hook(hwnd);
}

void kyplat::detail::RunWindowLeaveHooks(const WindowLeft& left) {
  // Nothing to report when there is no root or nothing of the tree was uncovered.
  if (!left.root || left.part.IsEmpty()) return;
  for (WindowLeaveHook hook : CopyHooks(&Hooks::leave)) hook(left.parent, left.root, left.part);
}

void kyplat::detail::RunWindowValidHooks(HWND hwnd) {
  for (WindowValidHook hook : CopyHooks(&Hooks::valid)) hook(hwnd);
}
