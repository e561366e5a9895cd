/*
 * Draws a test card for each simulated frame with GDI: a channel-coloured picture with text lines
 * and a mark that moves with the frame number. When the picture is wide enough, a band of cells at
 * the bottom codes the channel and frame number, and recorded frames get a second band above it
 * holding the capture time. DrawCardStill draws the parts that stay the same, DrawCardChanges
 * draws the parts that change, and DrawCard draws both. CardChanges returns the rectangles the
 * changing parts cover, so a caller can redraw only those. ReadCard reads the bands back from ARGB
 * pixels, testing the start patterns and the nibble xor check, and Layout gives every entry point
 * the same geometry.
 */
#include "platform/sim/test_card.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

namespace kysim {
namespace {

// Cells of the code band, left to right: start pattern, channel, frame
// number, check (xor of the nibbles of channel and frame number).
constexpr unsigned kStartBits = 4;
// The start pattern lets ReadCard reject a bottom row that is not a code band; the time band has
// its own pattern, 0xD, so the two bands cannot be mistaken for each other.
constexpr std::uint32_t kStartPattern = 0xB;  // 1011
constexpr unsigned kChannelBits = 8;
constexpr unsigned kFrameBits = 32;
constexpr unsigned kCheckBits = 4;
// The four fields fill exactly kCodeCells cells, so one band fits in ReadBand's 64-bit value.
static_assert(kStartBits + kChannelBits + kFrameBits + kCheckBits == kCodeCells);

// The time band of recorded frames: start pattern, seconds since 1970, the
// milliseconds divided by 4, check.
constexpr std::uint32_t kTimeStartPattern = 0xD;  // 1101
constexpr unsigned kSecondBits = 32;
constexpr unsigned kQuarterBits = 8;
static_assert(kStartBits + kSecondBits + kQuarterBits + kCheckBits == kCodeCells);

// Xor of the two low nibbles of channel and all eight nibbles of frame; for example, channel 0x12
// and frame 3 give 1 ^ 2 ^ 3 = 0.
std::uint32_t Check(std::uint32_t channel, std::uint32_t frame) {
  std::uint32_t x = 0;
  for (int i = 0; i < 2; ++i) x ^= (channel >> (4 * i)) & 0xF;
  for (int i = 0; i < 8; ++i) x ^= (frame >> (4 * i)) & 0xF;
  return x;
}

// The cells as bits, most significant first within each field.
void CodeBits(std::uint32_t channel, std::uint32_t frame, bool bits[kCodeCells]) {
  int at = 0;
  auto put = [&](std::uint32_t value, unsigned count) {
    // Counts i down from count - 1 to 0, writing the highest bit first.
    for (unsigned i = count; i-- > 0;) bits[at++] = ((value >> i) & 1u) != 0;
  };
  put(kStartPattern, kStartBits);
  // Only the low 8 bits of the channel fit the band, so ReadCard returns the channel modulo 256.
  put(channel & 0xFF, kChannelBits);
  put(frame, kFrameBits);
  put(Check(channel & 0xFF, frame), kCheckBits);
}

// The time band's cells, as CodeBits lays them out.
void TimeBits(std::uint64_t ms, bool bits[kCodeCells]) {
  const std::uint32_t seconds = static_cast<std::uint32_t>(ms / 1000);
  // Milliseconds in steps of 4 keep the quarter below 250, which fits in 8 bits; ReadCard recovers
  // the time up to 3 ms below the true value.
  const std::uint32_t quarter = static_cast<std::uint32_t>(ms % 1000 / 4);
  int at = 0;
  auto put = [&](std::uint32_t value, unsigned count) {
    for (unsigned i = count; i-- > 0;) bits[at++] = ((value >> i) & 1u) != 0;
  };
  put(kTimeStartPattern, kStartBits);
  put(seconds, kSecondBits);
  put(quarter, kQuarterBits);
  // The quarter takes Check's two-nibble slot and the seconds its eight-nibble slot, so every
  // nibble of both fields is covered.
  put(Check(quarter, seconds), kCheckBits);
}

// A tenth of the picture height, at least 2 rows, so ReadCard's row band / 2 above the bottom lies
// inside the band.
int BandHeight(int pictureHeight) { return std::max(2, pictureHeight / 10); }

void DrawBand(HDC dc, const RECT& pic, int bottom, int band, const bool bits[kCodeCells]);

// Reads one band's cells, the band's middle row being y.
std::uint64_t ReadBand(const std::uint32_t* argb, int stride, const RECT& rect, int y) {
  const int w = rect.right - rect.left;
  std::uint64_t value = 0;
  for (int i = 0; i < kCodeCells; ++i) {
    // Samples the middle of cell i; with w 480 and 48 cells, cell 0 is read at x = 5 and cell 1 at
    // x = 15.
    const int x = rect.left + (2 * i + 1) * w / (2 * kCodeCells);
    const std::uint32_t p = argb[static_cast<std::size_t>(y) * static_cast<std::size_t>(stride) +
                                 static_cast<std::size_t>(x)];
    const unsigned sum = ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF);
    // A cell is 1 when its three colour channels average above 127: DrawBand's white (sum 765)
    // reads 1 and its dark grey (sum 144) reads 0. Alpha is ignored.
    value = (value << 1) | (sum > 3 * 127 ? 1u : 0u);
  }
  return value;
}

// Takes count bits starting at cell from, counted from the band's left; the leftmost cell is the
// highest of the kCodeCells low bits of value.
std::uint32_t Field(std::uint64_t value, unsigned from, unsigned count) {
  return static_cast<std::uint32_t>((value >> (kCodeCells - from - count)) &
                                    ((std::uint64_t{1} << count) - 1));
}

void Fill(HDC dc, const RECT& rect, COLORREF colour) {
  HBRUSH brush = CreateSolidBrush(colour);
  FillRect(dc, &rect, brush);
  DeleteObject(brush);
}

const char* StreamName(std::uint8_t type) {
  switch (type) {
    case 0:
      return "Main stream";
    case 1:
      return "Sub stream";
    case 2:
      return "Mobile stream";
    case 4:
      return "Zero channel";
    default:
      return "Stream";
  }
}

// Widens byte by byte, which maps ASCII text such as the card's lines to the same UTF-16
// characters.
std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

std::string TimeText(std::uint64_t ms) {
  const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
  std::tm tm{};
  // Broken down in UTC, to match the header's milliseconds since 1970 UTC.
  gmtime_r(&seconds, &tm);
  char text[48];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03u", tm.tm_year + 1900,
                tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
                static_cast<unsigned>(ms % 1000));
  return text;
}

}  // namespace

COLORREF CardColour(std::uint32_t channel) {
  static constexpr COLORREF kPalette[16] = {
      RGB(31, 119, 180), RGB(214, 39, 40),   RGB(44, 160, 44),   RGB(148, 103, 189),
      RGB(140, 86, 75),  RGB(227, 119, 194), RGB(127, 127, 127), RGB(188, 189, 34),
      RGB(23, 190, 207), RGB(255, 127, 14),  RGB(0, 90, 120),    RGB(120, 0, 60),
      RGB(90, 120, 0),   RGB(60, 40, 140),   RGB(200, 160, 60),  RGB(0, 140, 100)};
  const COLORREF base = kPalette[channel % 16];
  // Later groups of sixteen channels get darker shades of the same colours.
  const int shade = 100 - 15 * static_cast<int>((channel / 16) % 4);
  // Each colour part is scaled by shade and kept at least 1; for example, channel 17 takes
  // kPalette[1], RGB(214, 39, 40), at 85 %, giving RGB(181, 33, 34).
  auto part = [&](BYTE v) { return static_cast<BYTE>(std::max(1, v * shade / 100)); };
  return RGB(part(GetRValue(base)), part(GetGValue(base)), part(GetBValue(base)));
}

RECT PictureRect(int windowWidth, int windowHeight, int pictureWidth, int pictureHeight,
                 bool keepAspect) {
  // Negative window sizes clamp to an empty rectangle.
  RECT r{0, 0, std::max(windowWidth, 0), std::max(windowHeight, 0)};
  if (!keepAspect || pictureWidth <= 0 || pictureHeight <= 0 || windowWidth <= 0 ||
      windowHeight <= 0)
    return r;
  const long long w = windowWidth, h = windowHeight, pw = pictureWidth, ph = pictureHeight;
  // Compares the two aspect ratios by cross-multiplying in 64 bits. For a 1920x1080 window and a
  // 640x480 picture, 1920 * 480 > 1080 * 640, so the picture is 1440 wide with bars 240 wide on
  // the left and right.
  if (w * ph <= h * pw) {
    const LONG height = static_cast<LONG>(w * ph / pw);  // bars above and below
    r.top = static_cast<LONG>((h - height) / 2);
    r.bottom = r.top + height;
  } else {
    const LONG width = static_cast<LONG>(h * pw / ph);  // bars left and right
    r.left = static_cast<LONG>((w - width) / 2);
    r.right = r.left + width;
  }
  return r;
}

namespace {

struct CardLayout {
  RECT window;
  RECT pic;
  int w;
  int h;
  // Text height in pixels, at least 8.
  int fontHeight;
};

CardLayout Layout(int windowWidth, int windowHeight, const DaDedSimFrameHeader& frame,
                  bool keepAspect, bool recorded) {
  CardLayout l;
  l.window = RECT{0, 0, windowWidth, windowHeight};
  l.pic = PictureRect(windowWidth, windowHeight, frame.width, frame.height, keepAspect);
  l.w = l.pic.right - l.pic.left;
  l.h = l.pic.bottom - l.pic.top;
  // Recorded frames carry a third still line, "Playback", so their text is made smaller to fit.
  l.fontHeight = std::max(8, recorded ? l.h / 12 : l.h / 10);
  return l;
}

// The box of the first text line, but for its bottom.
RECT FirstLine(const CardLayout& l) {
  // Indented by a 40th of the width plus 2 and lowered by a 20th of the height; callers set bottom
  // for each line.
  return RECT{l.pic.left + l.w / 40 + 2, l.pic.top + l.h / 20, l.pic.right, 0};
}

// The still text lines before the changing ones: "Playback", channel, stream.
int StillLines(bool recorded) { return recorded ? 3 : 2; }
constexpr int kChangingLines = 2;  // time, frame number

// The mark of the frame.
RECT Mark(const CardLayout& l, const DaDedSimFrameHeader& frame) {
  // The mark walks right by a fixed step per frame and wraps around.
  const int mark = std::max(2, l.h / 8);
  // For a 640x480 picture, mark is 60, step 12 and span 580, so frame 50 sits 600 % 580 = 20
  // pixels from the left.
  const int step = std::max(1, l.w / 50);
  const int span = std::max(1, l.w - mark);
  const int x = l.pic.left + static_cast<int>((static_cast<std::uint64_t>(frame.frameNumber) *
                                               static_cast<std::uint64_t>(step)) %
                                              static_cast<std::uint64_t>(span));
  const int y = l.pic.top + l.h * 6 / 10;
  return RECT{x, y, x + mark, y + mark};
}

// The text lines from the first of them (the lines that do not change from
// frame to frame come first).
void DrawLines(HDC dc, const CardLayout& l, const DaDedSimFrameHeader& frame, bool recorded,
               bool still, bool changing) {
  // A negative height asks GDI for the character height rather than the cell height.
  HFONT font = CreateFontW(-l.fontHeight, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, u"Arial");
  HGDIOBJ oldFont = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(255, 255, 255));
  char size[32];
  std::snprintf(size, sizeof size, " %ux%u", static_cast<unsigned>(frame.width),
                static_cast<unsigned>(frame.height));
  std::vector<std::string> lines;
  if (recorded) lines.push_back("Playback");
  lines.push_back("Channel " + std::to_string(frame.channel));
  lines.push_back(std::string(StreamName(frame.streamType)) + size);
  const std::size_t firstChanging = lines.size();
  static_assert(kChangingLines == 2);
  lines.push_back(TimeText(frame.timeStampMs));
  lines.push_back("Frame " + std::to_string(frame.frameNumber) + (frame.keyFrame ? " K" : ""));
  RECT line = FirstLine(l);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    line.bottom = line.top + l.fontHeight + 2;
    // Every line moves the box down, drawn or not, so still and changing lines keep the positions
    // that CardChanges computes for them.
    if (i < firstChanging ? still : changing) {
      const std::u16string wide = Wide(lines[i]);
      DrawTextW(dc, wide.c_str(), static_cast<int>(wide.size()), &line,
                DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
    }
    line.top = line.bottom;
  }
  SelectObject(dc, oldFont);
  DeleteObject(font);
}

}  // namespace

void DrawCardStill(HDC dc, int windowWidth, int windowHeight, const DaDedSimFrameHeader& frame,
                   bool keepAspect, bool recorded) {
  const CardLayout l = Layout(windowWidth, windowHeight, frame, keepAspect, recorded);
  // With bars, the whole window is first cleared to black; without them, pic is the whole window.
  if (keepAspect) Fill(dc, l.window, RGB(0, 0, 0));
  Fill(dc, l.pic, CardColour(frame.channel));
  if (l.w <= 0 || l.h <= 0) return;
  // Text lines at the top left; the top right corner stays background.
  DrawLines(dc, l, frame, recorded, true, false);
}

void DrawCardChanges(HDC dc, int windowWidth, int windowHeight, const DaDedSimFrameHeader& frame,
                     bool keepAspect, bool recorded) {
  const CardLayout l = Layout(windowWidth, windowHeight, frame, keepAspect, recorded);
  const RECT& pic = l.pic;
  const int w = l.w;
  const int h = l.h;
  if (w <= 0 || h <= 0) return;
  // Text is drawn with a transparent background, so whatever lies under the changing lines shows
  // through.
  DrawLines(dc, l, frame, recorded, false, true);

  Fill(dc, Mark(l, frame), RGB(255, 255, 255));

  // Narrower pictures get no code band, and ReadCard refuses the same widths.
  if (w < kMinCodedWidth) return;
  bool bits[kCodeCells];
  CodeBits(frame.channel, frame.frameNumber, bits);
  const int band = BandHeight(h);
  DrawBand(dc, pic, pic.bottom, band, bits);
  if (recorded) {
    TimeBits(frame.timeStampMs, bits);
    // The time band sits directly above the frame band.
    DrawBand(dc, pic, pic.bottom - band, band, bits);
  }
}

void DrawMovingTexture(HDC dc, int width, int height) {
  if (width <= 0 || height <= 0) return;
  // Red steps by 8 between (x, y) and (x + 1, y + 1), and by -8 x 63
  // (mod 256) when the offset wraps: no pixel keeps its colour.
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const std::uint32_t r = (5u * x + 3u * y) & 0xFF;
      const std::uint32_t g = (3u * x + 7u * y + 64) & 0xFF;
      const std::uint32_t b = ((x ^ y) * 2u) & 0xFF;
      pixels[static_cast<std::size_t>(y) * width + x] = (r << 16) | (g << 8) | b;
    }
  }
  kyplat::DrawPixels(dc, 0, 0, width, height, pixels.data());
}

int MovingOffset(std::uint32_t frameNumber) { return static_cast<int>(frameNumber % kMovingSpan); }

// Draws the still text and then the changes over whatever the picture already holds, without
// filling any background.
void DrawCardOver(HDC dc, int windowWidth, int windowHeight, const DaDedSimFrameHeader& frame,
                  bool keepAspect, bool recorded) {
  const CardLayout l = Layout(windowWidth, windowHeight, frame, keepAspect, recorded);
  if (l.w <= 0 || l.h <= 0) return;
  DrawLines(dc, l, frame, recorded, true, false);
  DrawCardChanges(dc, windowWidth, windowHeight, frame, keepAspect, recorded);
}

// True when two frames would give the same still parts, so only the changes need drawing.
bool CardStillMatches(const DaDedSimFrameHeader& a, const DaDedSimFrameHeader& b) {
  return a.channel == b.channel && a.streamType == b.streamType && a.width == b.width &&
         a.height == b.height;
}

// Fills out with the changing rectangles: the two changing text lines, the mark and, on wide
// pictures, the band area, so out needs room for three. *putBack counts the leading rectangles
// (text and mark) that no full fill covers; DrawBand repaints the band rectangle completely.
int CardChanges(int windowWidth, int windowHeight, const DaDedSimFrameHeader& frame,
                bool keepAspect, bool recorded, RECT* out, int* putBack) {
  const CardLayout l = Layout(windowWidth, windowHeight, frame, keepAspect, recorded);
  *putBack = 0;
  if (l.w <= 0 || l.h <= 0) return 0;
  int count = 0;
  RECT lines = FirstLine(l);
  // Skips the still lines, each fontHeight + 2 high, just as DrawLines steps.
  lines.top += StillLines(recorded) * (l.fontHeight + 2);
  lines.bottom = lines.top + kChangingLines * (l.fontHeight + 2);
  out[count++] = lines;
  out[count++] = Mark(l, frame);
  *putBack = count;
  if (l.w >= kMinCodedWidth) {
    const int band = BandHeight(l.h);
    out[count++] =
        RECT{l.pic.left, l.pic.bottom - (recorded ? 2 : 1) * band, l.pic.right, l.pic.bottom};
  }
  return count;
}

void DrawCard(HDC dc, int windowWidth, int windowHeight, const DaDedSimFrameHeader& frame,
              bool keepAspect, bool recorded) {
  DrawCardStill(dc, windowWidth, windowHeight, frame, keepAspect, recorded);
  DrawCardChanges(dc, windowWidth, windowHeight, frame, keepAspect, recorded);
}

namespace {

void DrawBand(HDC dc, const RECT& pic, int bottom, int band, const bool bits[kCodeCells]) {
  const int w = pic.right - pic.left;
  HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
  HBRUSH dark = CreateSolidBrush(RGB(48, 48, 48));
  // Neighbouring cells of one colour in one fill: the same pixels, fewer calls.
  for (int i = 0; i < kCodeCells;) {
    int end = i + 1;
    while (end < kCodeCells && bits[end] == bits[i]) ++end;
    // Edges fall at i * w / kCodeCells, so adjacent runs meet without gaps or overlap, which
    // ReadBand's cell centres rely on.
    const RECT run{pic.left + i * w / kCodeCells, bottom - band, pic.left + end * w / kCodeCells,
                   bottom};
    FillRect(dc, &run, bits[i] ? white : dark);
    i = end;
  }
  DeleteObject(white);
  DeleteObject(dark);
}

}  // namespace

bool ReadCard(const std::uint32_t* argb, int stride, const RECT& rect, CardCode* out) {
  const int w = rect.right - rect.left;
  const int h = rect.bottom - rect.top;
  if (!argb || !out || stride <= 0 || w < kMinCodedWidth || h <= 0 || rect.left < 0 ||
      rect.top < 0 || rect.right > stride)
    return false;
  const int band = BandHeight(h);
  // The middle row of the bottom band, placed as DrawCardChanges places it, since BandHeight gets
  // the same picture height.
  const int y = rect.bottom - band / 2 - 1;
  const std::uint64_t value = ReadBand(argb, stride, rect, y);
  const auto field = [&](unsigned from, unsigned count) { return Field(value, from, count); };
  if (field(0, kStartBits) != kStartPattern) return false;
  const std::uint32_t channel = field(kStartBits, kChannelBits);
  const std::uint32_t frame = field(kStartBits + kChannelBits, kFrameBits);
  if (field(kStartBits + kChannelBits + kFrameBits, kCheckBits) != Check(channel, frame))
    return false;
  out->channel = channel;
  out->frameNumber = frame;
  out->recorded = false;
  out->recordedTimeMs = 0;
  // One band higher lies the time band of a recorded frame; a wrong start pattern or check there
  // leaves recorded false, while the frame code still counts.
  const int timeY = y - band;
  if (timeY >= rect.top) {
    const std::uint64_t t = ReadBand(argb, stride, rect, timeY);
    const std::uint32_t seconds = Field(t, kStartBits, kSecondBits);
    const std::uint32_t quarter = Field(t, kStartBits + kSecondBits, kQuarterBits);
    if (Field(t, 0, kStartBits) == kTimeStartPattern &&
        Field(t, kStartBits + kSecondBits + kQuarterBits, kCheckBits) == Check(quarter, seconds)) {
      out->recorded = true;
      // The quarter times 4 restores the milliseconds to a multiple of 4.
      out->recordedTimeMs = std::uint64_t{seconds} * 1000 + quarter * 4u;
    }
  }
  return true;
}

}  // namespace kysim
