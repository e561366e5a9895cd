// The single path from any thread to the page: an event text is posted to
// the control's window and fired as "SendMsgToWeb" on the control's thread.
#pragma once

#include <json/value.h>

#include <string>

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

constexpr UINT WM_WEB_EVENT = WM_USER + 3;
constexpr UINT WM_ESC_EXIT = WM_USER + 10;

// The heap string that travels in wParam of WM_WEB_EVENT.
struct WebEventString {
  HWND target = nullptr;
  std::u16string text;
};

// Callable from any thread. The event is lost (and its string freed) when the
// target has no window.
void PostJsonToWeb(const EventTarget* target, Json::Value event);
// Posts an already written event text to a window. Returns false (the string
// is freed) when the window does not exist.
bool PostWebEventText(HWND target, std::u16string text);

// Window-procedure side: takes ownership of the string of a WM_WEB_EVENT.
// Returns null when wParam is not a string this path posted.
WebEventString* TakeWebEvent(WPARAM wParam);
// Frees the strings still queued for a window that has been destroyed, so
// events in flight at teardown are not leaked.
void DiscardWebEvents(HWND target);
// Strings posted and not yet taken or discarded (leak checks in tests).
std::size_t PendingWebEventCount();
