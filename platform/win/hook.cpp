// Keyboard hooks, per thread, newest first.
#include "platform/win/state.h"

#include <memory>
#include <vector>

using namespace kyplat::detail;

namespace {

using Chain = std::shared_ptr<const std::vector<std::uintptr_t>>;

// The chains being run on this thread, innermost last, so CallNextHookEx
// finds its place even after the running hook was unhooked.
struct ChainCall {
  Chain chain;
  std::size_t index;
};
thread_local std::vector<ChainCall> t_calls;

// Calls the first hook from chain[from] on that is still installed.
LRESULT CallFrom(const Chain& chain, std::size_t from, int code, WPARAM wParam, LPARAM lParam) {
  State& s = GlobalState();
  for (std::size_t i = from; i < chain->size(); ++i) {
    HOOKPROC proc = nullptr;
    {
      Lock lock(s.mutex);
      auto it = s.hooks.find((*chain)[i]);
      if (it != s.hooks.end()) proc = it->second.proc;
    }
    if (!proc) continue;
    t_calls.push_back({chain, i});
    struct Pop {
      ~Pop() { t_calls.pop_back(); }
    } pop;
    return proc(code, wParam, lParam);
  }
  return 0;
}

}  // namespace

HHOOK SetWindowsHookExW(int idHook, HOOKPROC proc, HINSTANCE, DWORD threadId) {
  if (idHook != WH_KEYBOARD || !proc) return nullptr;
  if (threadId == 0) threadId = GetCurrentThreadId();
  State& s = GlobalState();
  Lock lock(s.mutex);
  Queue* queue = FindQueueLocked(threadId);
  if (!queue) return nullptr;
  const std::uintptr_t key = s.nextHook++;
  s.hooks.emplace(key, Hook{proc, threadId});
  queue->hooks.insert(queue->hooks.begin(), key);
  return reinterpret_cast<HHOOK>(key);
}

BOOL UnhookWindowsHookEx(HHOOK hook) {
  const auto key = reinterpret_cast<std::uintptr_t>(hook);
  State& s = GlobalState();
  Lock lock(s.mutex);
  auto it = s.hooks.find(key);
  if (it == s.hooks.end()) return FALSE;
  if (Queue* queue = FindQueueLocked(it->second.threadId)) std::erase(queue->hooks, key);
  s.hooks.erase(it);
  return TRUE;
}

// As on Windows, the place in the chain is that of the hook running on this
// thread; the handle is not needed (callers may pass null or an unhooked one).
LRESULT CallNextHookEx(HHOOK, int code, WPARAM wParam, LPARAM lParam) {
  if (t_calls.empty()) return 0;
  const ChainCall here = t_calls.back();  // CallFrom grows t_calls
  return CallFrom(here.chain, here.index + 1, code, wParam, lParam);
}

LRESULT kyplat::detail::RunKeyboardHooks(UINT virtualKey, bool down, LPARAM* keyData) {
  Queue& self = CurrentQueue();
  Chain chain;
  bool wasDown = false;
  {
    State& s = GlobalState();
    Lock lock(s.mutex);
    const std::size_t k = virtualKey & 0xFF;
    wasDown = self.keysDown[k];
    self.keysDown[k] = down;
    chain = std::make_shared<const std::vector<std::uintptr_t>>(self.hooks);
  }
  // Repeat count 1; bit 30 the previous key state; bit 31 set on release.
  DWORD flags = 1;
  if (wasDown) flags |= 1u << 30;
  if (!down) flags |= 1u << 31;
  if (keyData) *keyData = static_cast<LPARAM>(flags);
  return CallFrom(chain, 0, HC_ACTION, virtualKey, static_cast<LPARAM>(flags));
}

namespace kyplat {

void SimulateKey(UINT virtualKey, bool down) {
  detail::RunKeyboardHooks(virtualKey, down, nullptr);
}

std::size_t HookCount() {
  State& s = GlobalState();
  Lock lock(s.mutex);
  return s.hooks.size();
}

}  // namespace kyplat
