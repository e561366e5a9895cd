/*
 * Records each ShellExecuteW call in a list guarded by one mutex, with null texts recorded as
 * empty, and always answers SE_ERR_NOASSOC; the kyplat functions copy or clear that list under the
 * same mutex.
 */
#include "platform/win/shell_execute.h"

#include <mutex>

namespace {

std::mutex g_lock;
std::vector<kyplat::ShellExecuteCall> g_calls;

std::u16string Text(LPCWSTR s) { return s ? std::u16string(s) : std::u16string(); }

}  // namespace

HINSTANCE ShellExecuteW(HWND, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters, LPCWSTR directory,
                        int showCommand) {
  std::lock_guard<std::mutex> guard(g_lock);
  g_calls.push_back({Text(verb), Text(file), Text(parameters), Text(directory), showCommand});
  return reinterpret_cast<HINSTANCE>(SE_ERR_NOASSOC);
}

namespace kyplat {

std::vector<ShellExecuteCall> ShellExecuteCalls() {
  std::lock_guard<std::mutex> guard(g_lock);
  // Returns a copy, so the caller can read it while other threads keep recording.
  return g_calls;
}

void ClearShellExecuteCalls() {
  std::lock_guard<std::mutex> guard(g_lock);
  g_calls.clear();
}

}  // namespace kyplat
