// The time bar: each input is up to 32 lines, each a request or a user action:
//   "<SubType> <Data JSON>"   MainType 90 (92 the style, 93 record data, ...)
//   "M <d|u|m|w> <x> <y> <n>" mouse down, up, move (n: key state) or wheel (n: delta)
//   "S <width> <height>"      the control's size (at most 2048 x 2048)
//   "P"                       paint the bar
// A new bar serves each input. It paints where a "P" line says and once at
// the end, not after every line: painting the whole bar costs far more than
// a line, and Windows too paints only when the queue has run dry.
#include <json/reader.h>

#include <algorithm>
#include <charconv>
#include <string>

#include "fuzz/fuzz_support.h"
#include "video/timeline.h"

namespace {

constexpr int kMaxSide = 2048;
// Small, so that painting costs little; every coordinate rule still applies.
// A bitmap of this size stays below 128 KiB, where ASan's allocator reuses
// memory instead of mapping and unmapping it on every paint (2.5 times the
// inputs per second of a 390-pixel bar).
constexpr int kWidth = 360;
constexpr int kHeight = 90;

kyfuzz::Control* g_control = nullptr;  // never destroyed

// The next integer of the line, or 0.
int NextInt(std::string_view& rest) {
  while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  int value = 0;
  auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
  rest.remove_prefix(static_cast<size_t>(end - rest.data()));
  return ec == std::errc() ? value : 0;
}

// What the lines left queued runs; the bar's paint waits for a "P" line.
void Settle(HWND bar) {
  if (bar) ::ValidateRect(bar, nullptr);
  kyplat::PumpUntilIdle();
}

// The bar paints itself when its window procedure gets WM_PAINT.
void Paint(HWND bar) {
  if (!bar) return;
  ::InvalidateRect(bar, nullptr, FALSE);
  kyplat::PumpUntilIdle();
}

void Mouse(HWND bar, std::string_view rest) {
  if (!bar || rest.empty()) return;
  const char kind = rest.front();
  rest.remove_prefix(1);
  const int x = NextInt(rest);
  const int y = NextInt(rest);
  const int n = NextInt(rest);
  const LPARAM point = MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y));
  switch (kind) {
    case 'd':
      SendMessageW(bar, WM_LBUTTONDOWN, static_cast<WPARAM>(n), point);
      break;
    case 'u':
      SendMessageW(bar, WM_LBUTTONUP, static_cast<WPARAM>(n), point);
      break;
    case 'm':
      SendMessageW(bar, WM_MOUSEMOVE, static_cast<WPARAM>(n), point);
      break;
    case 'w':
      SendMessageW(bar, WM_MOUSEWHEEL, static_cast<WPARAM>(static_cast<WORD>(n)) << 16, point);
      break;
    default:
      break;
  }
}

void SendRequest(std::string_view line) {
  std::string_view rest = line;
  const int subType = NextInt(rest);
  Json::Value data;
  Json::Reader reader;
  if (!reader.parse(rest.data(), rest.data() + rest.size(), data, false)) return;
  CKyVideoCtrl& control = **g_control;
  TimelineRequest(control.Timeline(), ::Request{subType, data, &control});
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  kyfuzz::Init(argc, argv);
  g_control = new kyfuzz::Control(kWidth, kHeight);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CKyVideoCtrl& control = **g_control;
  control.RenewTimeline();
  ::MoveWindow(control.GetSafeHwnd(), 0, 0, kWidth, kHeight, TRUE);
  for (std::string_view line : kyfuzz::Lines(data, size, 32)) {
    HWND bar = control.Timeline()->GetSafeHwnd();
    if (line.empty()) continue;
    std::string_view rest = line.substr(1);
    switch (line.front()) {
      case 'M':
        Mouse(bar, rest.substr(std::min<size_t>(1, rest.size())));
        break;
      case 'S': {
        const int w = std::clamp(NextInt(rest), 0, kMaxSide);
        const int h = std::clamp(NextInt(rest), 0, kMaxSide);
        ::MoveWindow(control.GetSafeHwnd(), 0, 0, w, h, TRUE);
        break;
      }
      case 'P':
        Paint(bar);
        break;
      default:
        SendRequest(line);
        break;
    }
    Settle(control.Timeline()->GetSafeHwnd());
  }
  Paint(control.Timeline()->GetSafeHwnd());
  control.DropTimeline();
  kyplat::PumpUntilIdle();
  return 0;
}
