// One page request as the router hands it to its handler. Every route has
// one form: the handler gets what it works on (a dialog, a queue, the
// parameter manager; nothing for the control-wide requests) and the request.
#pragma once

#include <json/value.h>

#include <cstdint>
#include <string>

class ControlHost;

struct Request {
  int32_t subType = 0;
  const Json::Value& data;  // the request's "Data" (null when absent)
  // The control it was sent to, for the handlers that create its windows.
  const ControlHost* control = nullptr;
  // The same "Data" when the router parsed it for this request alone: a
  // handler that keeps part of it may move that part out instead of copying.
  Json::Value* ownedData = nullptr;
};

// The reply of the handlers that answer nothing.
inline std::u16string NoReply() { return u"-1"; }

// A handler's integer result as its decimal text (no line feed).
inline std::u16string IntReply(int32_t value) {
  const std::string text = std::to_string(value);
  return std::u16string(text.begin(), text.end());
}
