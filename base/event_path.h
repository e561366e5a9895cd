// The single path from any thread to the page: an event text is posted to
// the control's window and fired as "SendMsgToWeb" on the control's thread.
//
// Each window that receives events has a queue of event texts of its own.
// A poster copies its text into the queue; the queue posts WM_WEB_EVENT to
// the window only when none is waiting already, so a burst of events costs
// the window layer one message. The window procedure answers WM_WEB_EVENT by
// firing the waiting texts in the order they were queued (FireWebEvents).
// The texts live in slots the queue reuses: after the first events no post
// allocates. When the window goes, whatever still waits is freed and later
// posts to it are dropped.
#pragma once

#include <json/value.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/win/win32.h"

// Whoever events are posted for: the control, as its parts and its
// connections see it.
class EventTarget {
 public:
  // The window events are posted to; null when there is none. Any thread.
  virtual HWND EventWindow() const = 0;

 protected:
  ~EventTarget() = default;
};

// Posted to a window when event texts wait in its queue (wParam and lParam
// are 0; the texts are taken with FireWebEvents).
constexpr UINT WM_WEB_EVENT = WM_USER + 3;
constexpr UINT WM_ESC_EXIT = WM_USER + 10;

// Callable from any thread. The event is lost when the target has no window.
void PostJsonToWeb(const EventTarget* target, Json::Value event);
// The text of {"Data":data,"MainType":mainType,"SubType":subType} as the
// event writer writes it, `data` being JSON already written compactly: the
// event of a written answer, without parsing and writing it again.
std::u16string EventTextWithData(uint32_t mainType, uint32_t subType, std::string_view data);
// Queues an already written event text for a window. False (nothing kept)
// when the window does not exist.
bool PostWebEventText(HWND target, std::u16string_view text);

using WebEventFire = std::function<void(const std::u16string& text)>;

// Window-procedure side, on the window's thread, for WM_WEB_EVENT: fires the
// texts waiting for `window`, oldest first. A fire that runs a nested message
// loop may fire later texts from there; the order stays the order of posting.
// Texts posted while these fire wait for the next WM_WEB_EVENT.
void FireWebEvents(HWND window, const WebEventFire& fire);
// Frees the texts still queued for a window that is going; later posts to it
// are dropped. Runs by itself when any window is destroyed.
void DiscardWebEvents(HWND target);
// Texts posted and not yet fired or discarded, over all windows (leak checks
// in tests).
std::size_t PendingWebEventCount();
// Queues in memory, those of windows already gone included (leak checks in
// tests).
std::size_t WebEventQueueCount();
