/*
 * Plays the page against a control client. A reader thread queues standard-input lines and wakes
 * the frame window by posting a message; the main thread handles the lines one at a time. Request
 * lines go to the control; colon directives wait, inject mouse and keys, choose menu items, take
 * shots or resize. Replies and events are printed as one-line JSON objects, or styled with
 * --pretty, and parsed events are kept so :until can wait for them. Start must create the frame
 * and activate the control before Run.
 */
#include "host/page_host.h"

#include <json/json.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <iterator>
#include <sstream>
#include <thread>

#include "platform/gdi/wingdi.h"
#include "platform/sys/utf16.h"
#include "platform/sys/write_failure.h"
#include "platform/win/popup_menu.h"

namespace {

// Posted by the reader thread only so that MsgWaitForInput returns; the frame passes it to the
// default procedure.
constexpr UINT WM_HOST_WAKE = WM_APP + 1;

LRESULT FrameProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return ::DefWindowProcW(hwnd, msg, wParam, lParam);
}

const char16_t kFrameClass[] = u"KyVideoHostFrame";

// Lines read by a thread of their own, so that events are printed while
// the host waits for its next line.
struct LineFeed {
  std::mutex lock;
  std::deque<std::string> lines;
  // Set after the reader has queued its last line; the main loop stops only once lines is empty
  // too.
  bool eof = false;
};

// The keys the system handles, by the names the directive takes.
struct KeyName {
  const char* name;
  UINT key;
};
constexpr KeyName kKeys[] = {{"esc", VK_ESCAPE}, {"enter", VK_RETURN}};

// Lets Directive report a refused input verb at once, rather than testing it against the other
// verbs.
constexpr const char* kInputVerbs[] = {":move",   ":down", ":up",  ":click", ":dblclick",
                                       ":rclick", ":drag", ":key", ":menu"};

bool IsInputVerb(const std::string& verb) {
  return std::find(std::begin(kInputVerbs), std::end(kInputVerbs), verb) != std::end(kInputVerbs);
}

// Coordinates far outside any window are refused rather than wrapped.
constexpr long kMaxCoordinate = 30000;

// Fails, leaving p unchanged, when either number is missing or lies beyond ±30000.
bool ReadPoint(std::istringstream& words, POINT* p) {
  long x = 0;
  long y = 0;
  if (!(words >> x >> y) || std::labs(x) > kMaxCoordinate || std::labs(y) > kMaxCoordinate)
    return false;
  *p = POINT{static_cast<LONG>(x), static_cast<LONG>(y)};
  return true;
}

// Consumes the next word if there is one, so it is only usable as the last check.
bool AtEnd(std::istringstream& words) {
  std::string rest;
  return !(words >> rest);
}

// The reader throws on nesting deeper than its limit: such a text is
// printed as it came.
bool ParseText(const std::string& utf8Text, Json::Value* root) {
  try {
    return Json::Reader().parse(utf8Text, *root);
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

PageHost::PageHost(std::unique_ptr<ControlClient> control, std::ostream& out, std::ostream& err,
                   bool pretty)
    : m_control(std::move(control)), m_out(out), m_err(err), m_pretty(pretty) {}

PageHost::~PageHost() {
  m_control.reset();  // the control's window goes before the frame
  if (m_frame) ::DestroyWindow(m_frame);
}

bool PageHost::Start(int width, int height) {
  // Registered once per process, however many hosts start; a failed registration shows as
  // CreateWindowExW failing below.
  static const bool registered = [] {
    WNDCLASSW wc;
    wc.lpfnWndProc = FrameProc;
    wc.lpszClassName = kFrameClass;
    return ::RegisterClassW(&wc) != 0;
  }();
  (void)registered;
  m_frame = ::CreateWindowExW(0, kFrameClass, u"KyVideo host", WS_VISIBLE | WS_CLIPCHILDREN, 0, 0,
                              width, height, nullptr, nullptr, nullptr, nullptr);
  if (!m_frame) {
    m_err << "kyvideo-host: cannot create the host window\n";
    return false;
  }
  RECT rect{0, 0, width, height};
  // The handler captures this; the destructor drops the control before anything else of the host.
  return m_control->Activate(m_frame, rect, [this](const std::u16string& e) { PrintEvent(e); });
}

// Compact mode quotes the text as a JSON string, so each line is JSON whatever came: key reply and
// text {"a":1} give {"reply":"{\"a\":1}"}. Pretty mode restyles text that parses and prints the
// rest unchanged.
void PageHost::PrintLine(const char* key, const std::string& utf8Text) {
  if (m_pretty) {
    Json::Value parsed;
    m_out << key << ": ";
    if (ParseText(utf8Text, &parsed)) {
      m_out << parsed.toStyledString();
    } else {
      m_out << utf8Text << "\n";
    }
  } else {
    m_out << "{\"" << key << "\":" << Json::valueToQuotedString(utf8Text.c_str()) << "}\n";
  }
  // Flushed per line, so a reader of the pipe sees each reply or event as soon as it is made.
  m_out.flush();
}

void PageHost::PrintReply(const std::optional<std::u16string>& reply) {
  if (!reply) {
    m_out << (m_pretty ? "reply: null\n" : "{\"reply\":null}\n");
    m_out.flush();
    return;
  }
  PrintLine("reply", kyplat::Utf16ToUtf8(*reply));
}

// Events that parse as objects are queued for RunUntil, with 0 for a type that is missing or not
// an int; every event is printed either way.
void PageHost::PrintEvent(const std::u16string& event) {
  std::string utf8 = kyplat::Utf16ToUtf8(event);
  Json::Value root;
  if (ParseText(utf8, &root) && root.isObject()) {
    auto number = [&root](const char* key) {
      const Json::Value& v = root[key];
      return v.isInt() ? v.asInt() : 0;
    };
    m_unseenEvents.emplace_back(number("MainType"), number("SubType"));
  }
  PrintLine("event", utf8);
}

void PageHost::RunFor(uint32_t ms) { kyplat::PumpFor(ms); }

// A match drops that event and every older one, so a later :until sees only newer events: unseen
// (2,13),(5,1),(2,13), waiting for 5 1, leaves (2,13).
bool PageHost::RunUntil(int32_t mainType, int32_t subType, uint32_t ms) {
  const uint64_t deadline = ::GetTickCount64() + ms;
  for (;;) {
    for (size_t i = 0; i < m_unseenEvents.size(); ++i) {
      if (m_unseenEvents[i] == std::make_pair(mainType, subType)) {
        m_unseenEvents.erase(m_unseenEvents.begin(), m_unseenEvents.begin() + i + 1);
        return true;
      }
    }
    uint64_t now = ::GetTickCount64();
    if (now >= deadline) return false;
    ::MsgWaitForInput(static_cast<DWORD>(deadline - now));
    // Events arrive while messages are pumped, so the list is scanned again after each pump.
    kyplat::PumpUntilIdle();
  }
}

// Each pump that handled something restarts the quiet period: with 300 and 3000 it returns 300 ms
// after the last message, and at most 3 s after starting.
void PageHost::RunUntilIdle(uint32_t idleMs, uint32_t maxMs) {
  const uint64_t end = ::GetTickCount64() + maxMs;
  uint64_t quietSince = ::GetTickCount64();
  for (;;) {
    uint64_t now = ::GetTickCount64();
    if (now >= end || now - quietSince >= idleMs) return;
    ::MsgWaitForInput(static_cast<DWORD>(std::min<uint64_t>(idleMs, end - now)));
    if (kyplat::PumpUntilIdle() > 0) quietSince = ::GetTickCount64();
  }
}

// Returns false only for :quit; every other line, good or bad, lets the script go on.
bool PageHost::Directive(const std::string& line) {
  std::istringstream words(line);
  std::string verb;
  words >> verb;
  // A line the host cannot use is said, and the exit status tells at the
  // end; the rest of the script still runs.
  auto bad = [&] {
    m_err << "kyvideo-host: cannot use the line: " << line << "\n";
    m_status = 1;
  };
  if (verb == ":quit") return false;
  if (verb == ":wait") {
    long ms = -1;
    if (!(words >> ms) || ms < 0) return bad(), true;
    RunFor(static_cast<uint32_t>(ms));
  } else if (verb == ":until") {
    int32_t mainType = 0, subType = 0;
    long ms = 5000;
    if (!(words >> mainType >> subType)) return bad(), true;
    // The limit is optional: when it is absent or not a number, 5000 ms is used.
    if (!(words >> ms)) ms = 5000;
    if (ms < 0) return bad(), true;
    if (!RunUntil(mainType, subType, static_cast<uint32_t>(ms))) {
      // A timeout is printed as a JSON line of its own and sets the exit status to 1; the script
      // goes on.
      m_out << "{\"timeout\":\"" << mainType << " " << subType << "\"}\n";
      m_out.flush();
      m_status = 1;
    }
  } else if (InputDirective(verb, words)) {
    // done
  } else if (IsInputVerb(verb)) {
    bad();
  } else if (verb == ":shot") {
    std::string file;
    // The rest of the line, after its leading space, is the file name, so a name may contain
    // spaces.
    std::getline(words >> std::ws, file);
    if (file.empty()) return bad(), true;
    kyplat::PumpUntilIdle();  // paint what is pending first
    RECT client{};
    ::GetClientRect(m_control->Window(), &client);
    if (client.right <= 0 || client.bottom <= 0) {
      // A picture of no pixels is no PNG: no file at all.
      m_err << "kyvideo-host: nothing written to " << file << ": the control is " << client.right
            << " x " << client.bottom << "\n";
      m_status = 1;
    } else if (!kyplat::RenderWindowToPng(m_control->Window(), file.c_str())) {
      const std::string why = kyplat::WhyNotWritten(file, 0, false);
      m_err << "kyvideo-host: cannot write " << file << (why.empty() ? "" : ": ") << why << "\n";
      m_status = 1;
    }
  } else if (verb == ":size") {
    long w = -1, h = -1;
    // Both sides must lie in 0 to 100000; the frame and the control get the same size.
    if (!(words >> w >> h) || w < 0 || h < 0 || w > 100000 || h > 100000) return bad(), true;
    ::MoveWindow(m_frame, 0, 0, static_cast<int>(w), static_cast<int>(h), TRUE);
    ::MoveWindow(m_control->Window(), 0, 0, static_cast<int>(w), static_cast<int>(h), TRUE);
  } else {
    bad();
  }
  return true;
}

// The point is relative to the control, so it is turned into screen coordinates first; pumping
// lets the control handle the input before the next one.
void PageHost::Mouse(kyplat::InputAction action, POINT client) {
  ::ClientToScreen(m_control->Window(), &client);
  kyplat::InputEvent event;
  event.action = action;
  event.point = client;
  kyplat::InjectInput(event);
  kyplat::PumpUntilIdle();
}

bool PageHost::InputDirective(const std::string& verb, std::istringstream& words) {
  using kyplat::InputAction;
  if (verb == ":key") {
    std::string name;
    words >> name;
    const auto key = std::find_if(std::begin(kKeys), std::end(kKeys),
                                  [&](const KeyName& k) { return name == k.name; });
    if (key == std::end(kKeys) || !AtEnd(words)) return false;
    // A down then an up of the named key; the pump after the line delivers them.
    for (InputAction action : {InputAction::kKeyDown, InputAction::kKeyUp}) {
      kyplat::InputEvent event;
      event.action = action;
      event.virtualKey = key->key;
      kyplat::InjectInput(event);
    }
    return true;
  }
  if (verb == ":menu") {
    long n = -1;
    // n must lie in 0 to 1000 and be the line's last word.
    if (!(words >> n) || n < 0 || n > 1000 || !AtEnd(words)) return false;
    kyplat::QueueMenuChoiceAt(static_cast<std::size_t>(n));
    return true;
  }
  if (verb == ":drag") {
    POINT from;
    POINT to;
    long steps = 8;
    if (!ReadPoint(words, &from) || !ReadPoint(words, &to)) return false;
    // The step count is optional, 8 when it is absent or not a number; when given it must lie in 1
    // to 1000 and be last.
    if (!(words >> steps)) {
      steps = 8;
    } else if (steps < 1 || steps > 1000 || !AtEnd(words)) {
      return false;
    }
    Mouse(InputAction::kMouseMove, from);
    Mouse(InputAction::kLeftDown, from);
    for (long i = 1; i <= steps; ++i) {
      // Integer division rounds toward zero, and the last step lands on to: from x 0 to 10 in 4
      // steps moves through 2, 5, 7, 10.
      const auto along = [&](LONG a, LONG b) { return static_cast<LONG>(a + (b - a) * i / steps); };
      Mouse(InputAction::kMouseMove, POINT{along(from.x, to.x), along(from.y, to.y)});
    }
    Mouse(InputAction::kLeftUp, to);
    return true;
  }
  POINT at;
  // Each remaining verb takes exactly one point; :click and :dblclick go to the last branch.
  if (!IsInputVerb(verb) || !ReadPoint(words, &at) || !AtEnd(words)) return false;
  if (verb == ":move") {
    Mouse(InputAction::kMouseMove, at);
  } else if (verb == ":down") {
    Mouse(InputAction::kLeftDown, at);
  } else if (verb == ":up") {
    Mouse(InputAction::kLeftUp, at);
  } else if (verb == ":rclick") {
    Mouse(InputAction::kRightDown, at);
    Mouse(InputAction::kRightUp, at);
  } else {
    const int clicks = verb == ":dblclick" ? 2 : 1;
    for (int i = 0; i < clicks; ++i) {
      Mouse(InputAction::kLeftDown, at);
      Mouse(InputAction::kLeftUp, at);
    }
  }
  return true;
}

bool PageHost::HandleLine(const std::string& rawLine) {
  std::string line = rawLine;
  // A trailing CR from a CRLF script is dropped; blank lines are skipped without a pump.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (line.find_first_not_of(" \t") == std::string::npos) return true;
  bool goOn = true;
  if (line[0] == ':') {
    goOn = Directive(line);
  } else {
    PrintReply(m_control->SendMsgToPlugin(kyplat::Utf8ToUtf16(line)));
  }
  // Pumping after each line prints the events it caused before the next line is read.
  kyplat::PumpUntilIdle();
  return goOn;
}

int PageHost::Run(std::istream& in) {
  // Shared, so the queue outlives Run when the reader thread is left behind after :quit.
  auto feed = std::make_shared<LineFeed>();
  HWND frame = m_frame;
  std::thread reader([feed, frame, &in] {
    std::string line;
    while (std::getline(in, line)) {
      {
        std::lock_guard<std::mutex> lock(feed->lock);
        feed->lines.push_back(line);
      }
      ::PostMessageW(frame, WM_HOST_WAKE, 0, 0);
    }
    std::lock_guard<std::mutex> lock(feed->lock);
    feed->eof = true;
    ::PostMessageW(frame, WM_HOST_WAKE, 0, 0);
  });

  bool quit = false;
  for (;;) {
    std::optional<std::string> line;
    bool eof = false;
    {
      std::lock_guard<std::mutex> lock(feed->lock);
      if (!feed->lines.empty()) {
        line = std::move(feed->lines.front());
        feed->lines.pop_front();
      }
      // Read under the same lock as the queue, and acted on only when no line was taken, so no
      // line queued before the end is lost.
      eof = feed->eof;
    }
    if (line) {
      if (!HandleLine(*line)) {
        quit = true;
        break;
      }
      continue;
    }
    if (eof) break;
    ::MsgWaitForInput(100);
    // With no line, the loop still runs messages at least every 100 ms, so the control's timers
    // and events go on between lines.
    kyplat::PumpUntilIdle();
  }
  // At the end of input, though not after :quit, the control gets up to 3 s to settle.
  if (!quit) RunUntilIdle(300, 3000);
  kyplat::PumpUntilIdle();
  // Standard input may still be open after ":quit": leave that reader behind.
  if (&in == &std::cin && quit) {
    reader.detach();
  } else {
    reader.join();
  }
  // Set to 1 by a line the host cannot use, an :until that timed out or a shot that failed.
  return m_status;
}
