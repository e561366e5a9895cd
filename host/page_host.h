// The page host: plays the web page's role. It embeds one control in a
// window, hands it request lines, prints replies and events, and runs the
// message loop on the directives of its script.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <istream>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/win/input.h"
#include "platform/win/win32.h"

// What the host needs of a control, whichever way it was created.
class ControlClient {
 public:
  using EventHandler = std::function<void(const std::u16string&)>;
  virtual ~ControlClient() = default;
  virtual bool Activate(HWND parent, const RECT& rect, EventHandler onEvent) = 0;
  virtual std::optional<std::u16string> SendMsgToPlugin(const std::u16string& request) = 0;
  virtual HWND Window() const = 0;
};

class PageHost {
 public:
  PageHost(std::unique_ptr<ControlClient> control, std::ostream& out, std::ostream& err,
           bool pretty);
  ~PageHost();

  // Creates the frame window and activates the control in it.
  bool Start(int width, int height);
  // Reads the script to its end (or ":quit") and returns the exit status:
  // 1 when an ":until" timed out, a line could not be used or a ":shot"
  // wrote no picture, else 0.
  int Run(std::istream& in);

  // One line of the script; false when it asks to end.
  bool HandleLine(const std::string& line);

 private:
  void PrintReply(const std::optional<std::u16string>& reply);
  void PrintEvent(const std::u16string& event);
  void PrintLine(const char* key, const std::string& utf8Text);
  void RunFor(uint32_t ms);
  bool RunUntil(int32_t mainType, int32_t subType, uint32_t ms);
  void RunUntilIdle(uint32_t idleMs, uint32_t maxMs);
  bool Directive(const std::string& line);
  // The mouse and key directives; false when the line cannot be used.
  bool InputDirective(const std::string& verb, std::istringstream& words);
  // One mouse event at a point of the control's client area, then what it
  // caused is handled, as a hand gives the program time between events.
  void Mouse(kyplat::InputAction action, POINT client);

  std::unique_ptr<ControlClient> m_control;
  std::ostream& m_out;
  std::ostream& m_err;
  bool m_pretty;
  HWND m_frame = nullptr;
  int m_status = 0;
  // (MainType, SubType) of events printed since the last ":until" matched.
  std::vector<std::pair<int32_t, int32_t>> m_unseenEvents;
};
