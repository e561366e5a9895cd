#include "base/event_path.h"

#include <mutex>
#include <unordered_set>

#include "base/json_text.h"

namespace {

// Every string between its post and its firing is listed here, so that a
// window destroyed with events still queued can free them (the queue drops
// messages of destroyed windows without looking at their parameters).
std::mutex g_pendingLock;
std::unordered_set<WebEventString*>& Pending() {
  static auto* pending = new std::unordered_set<WebEventString*>();
  return *pending;
}

}  // namespace

bool PostWebEventText(HWND target, std::u16string text) {
  auto* str = new WebEventString{target, std::move(text)};
  {
    std::lock_guard<std::mutex> lock(g_pendingLock);
    Pending().insert(str);
  }
  if (target && ::PostMessageW(target, WM_WEB_EVENT, reinterpret_cast<WPARAM>(str), 0)) {
    return true;
  }
  // The post failed: nobody else will see the string.
  std::lock_guard<std::mutex> lock(g_pendingLock);
  if (Pending().erase(str)) delete str;
  return false;
}

void PostJsonToWeb(const EventTarget* target, Json::Value event) {
  PostWebEventText(target ? target->EventWindow() : nullptr, JsonWriteW(event));
}

WebEventString* TakeWebEvent(WPARAM wParam) {
  auto* str = reinterpret_cast<WebEventString*>(wParam);
  std::lock_guard<std::mutex> lock(g_pendingLock);
  return Pending().erase(str) ? str : nullptr;
}

void DiscardWebEvents(HWND target) {
  std::lock_guard<std::mutex> lock(g_pendingLock);
  for (auto it = Pending().begin(); it != Pending().end();) {
    if ((*it)->target == target) {
      delete *it;
      it = Pending().erase(it);
    } else {
      ++it;
    }
  }
}

std::size_t PendingWebEventCount() {
  std::lock_guard<std::mutex> lock(g_pendingLock);
  return Pending().size();
}
