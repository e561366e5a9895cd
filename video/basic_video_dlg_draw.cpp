// The pane's drawing: border and title bar in its own window, the render
// child's place, and the draw callback over the video.
#include <cstdio>
#include <string>
#include <utility>

#include "base/json_text.h"
#include "platform/sys/diag_log.h"
#include "video/basic_video_dlg.h"

namespace {

// Widens each byte to one char16_t without decoding it, so only ASCII text comes out as written; a
// byte above 127 becomes the code point of the same value.
std::u16string Ascii(const char* text) {
  std::u16string out;
  for (; *text; ++text) out.push_back(static_cast<char16_t>(static_cast<unsigned char>(*text)));
  return out;
}

// Pads to at least two digits: 3 gives "03", 12 gives "12", and 123 still gives all three.
std::u16string TwoDigits(int value) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%02d", value);
  return Ascii(buffer);
}

}  // namespace

// Below 1024 the rate is shown whole in bps; from 1024 up it is divided by 1024 and shown with two
// decimals, so 1000 gives "1000 bps" and 1536 gives "1.50 Kbps".
std::string BitRateTextA(uint64_t bitsPerSecond) {
  char buffer[48];
  if (bitsPerSecond < 1024)
    std::snprintf(buffer, sizeof buffer, "%d bps", static_cast<int>(bitsPerSecond));
  else
    std::snprintf(buffer, sizeof buffer, "%4.2f Kbps", static_cast<double>(bitsPerSecond) / 1024.0);
  return buffer;
}

std::u16string BitRateText(uint64_t bitsPerSecond) {
  return Ascii(BitRateTextA(bitsPerSecond).c_str());
}

// Places the render child inside the border and under the title bar: with b = 2, a shown 20-pixel
// title and a 400 x 300 client it covers (2, 22) to (398, 298). Nothing happens before the child
// exists; after the move the on-screen items are restored for the new size.
void CBasicVideoDlg::OnSize(int cx, int cy) {
  if (!m_render.GetSafeHwnd()) return;
  const int b = m_look.borderWidth;
  const int title = m_look.titleShown ? m_look.titleHeight : 0;
  const RECT place{b, b + title, b + (cx - 2 * b), b + title + (cy - 2 * b - title)};
  m_render.MoveWindow(place, TRUE);
  RestoreOsdItems();
}

void CBasicVideoDlg::OnPaint() {
  // Straight into the window: its tree's picture shows the paint only once
  // it is whole. The render child keeps its own part (WS_CLIPCHILDREN).
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(m_hWnd, &ps);
  if (!dc) {
    EndPaint(m_hWnd, &ps);
    return;
  }
  RECT client;
  GetClientRect(&client);
  const int width = client.right - client.left;
  const int height = client.bottom - client.top;
  // In opaque colours the border and the title bar cover all the pane's
  // own part; translucent ones go over black, not over what was there.
  const auto opaque = [](uint32_t argb) { return (argb >> 24) == 0xFF; };
  if (!opaque(m_look.borderColour) || !opaque(m_look.selectionColour) ||
      (m_look.titleShown && !opaque(m_look.titleColour)))
    BitBlt(dc, 0, 0, width, height, nullptr, 0, 0, BLACKNESS);
  {
    // The Graphics object and its pen, brushes and font are scoped so they are gone before
    // EndPaint releases the DC.
    Gdiplus::Graphics graphics(dc);
    const int b = m_look.borderWidth;
    const int d = b / 2;
    // The pen is 2b wide and centred on a rectangle inset by d = b / 2, so each edge's stroke
    // spans from -b/2 to 3b/2 and the outer half falls outside the client. The selection colour
    // replaces the border colour while the pane is selected.
    Gdiplus::Pen pen(Gdiplus::Color(m_selected ? m_look.selectionColour : m_look.borderColour),
                     static_cast<Gdiplus::REAL>(2 * b));
    graphics.DrawRectangle(&pen, d, d, width - 2 * d, height - 2 * d);
    if (m_look.titleShown) {
      Gdiplus::SolidBrush fill{Gdiplus::Color(m_look.titleColour)};
      graphics.FillRectangle(&fill, b, b, width - 2 * b, m_look.titleHeight);
      Gdiplus::Font font(u"Arial", 8, Gdiplus::FontStyleRegular, Gdiplus::UnitPoint);
      Gdiplus::SolidBrush white{Gdiplus::Color(255, 255, 255, 255)};
      const auto y = static_cast<Gdiplus::REAL>(b);
      auto draw = [&](const std::u16string& text, int x) {
        if (!text.empty())
          graphics.DrawString(text.c_str(), static_cast<int>(text.size()), &font,
                              Gdiplus::PointF(static_cast<Gdiplus::REAL>(x), y), &white);
      };
      // Recording panes show the time near the right edge, in the corner SetTimeText repaints. In
      // the middle they show the title text with the recorded channel as one-based two digits, or
      // the no-video text while that channel is -1.
      if (m_role.showsRecordings) {
        draw(m_timeText, width - 105);
        draw(m_recordChannel == -1 ? m_look.noVideoText
                                   : m_look.titleText + TwoDigits(m_recordChannel + 1),
             width / 2 - 10);
      } else if (m_role.labelsChannel) {
        std::u16string label = m_look.titleText;
        // Channel 0 is labelled with "01" appended; a zero-channel pane shows the title text
        // alone.
        if (!m_look.zeroChannel) label += TwoDigits(m_channel + 1);
        draw(HasStream() ? label : m_look.noVideoText, b);
      }
      // The bit rate goes over the middle of the bar whenever it is switched on and a stream is
      // present, whatever the role.
      if (m_bitrateShown && HasStream()) draw(BitRateText(m_bitRate), width / 2 - 20);
    }
  }
  EndPaint(m_hWnd, &ps);
}

void CBasicVideoDlg::InvalidateTitleBar() {
  if (!m_hWnd) return;
  RECT client;
  GetClientRect(&client);
  const int b = m_look.borderWidth;
  // Repaints the title bar's inner strip, inset by the border width; the border ring itself is not
  // invalidated.
  const RECT strip{b, b, client.right - 3 * b, m_look.titleHeight - b};
  ::InvalidateRect(m_hWnd, &strip, TRUE);
}

// The text is kept even without a window, so a later paint shows it. With a window, only the
// 105-pixel corner at the right of the title bar is erased and repainted.
void CBasicVideoDlg::SetTimeText(const std::u16string& text) {
  m_timeText = text;
  if (!m_hWnd) return;
  RECT client;
  GetClientRect(&client);
  const int b = m_look.borderWidth;
  const RECT corner{client.right - b - 105, b, client.right - b, m_look.titleHeight};
  ::InvalidateRect(m_hWnd, &corner, TRUE);
}

void CBasicVideoDlg::ShowLogo(bool shown, int pictureId) {
  m_render.SetPictureShown(shown);
  // Id 0 keeps the current picture: no client here has a logo of its own.
  if (pictureId != 0) m_render.LoadPng(pictureId);
  if (m_render.GetSafeHwnd()) ::InvalidateRect(m_render.GetSafeHwnd(), nullptr, FALSE);
}

VaVediOsdItem CBasicVideoDlg::PictureItem(int slot) const {
  // The lock pairs with SetPictureItem because OnPaneDraw reads slots from the play library's
  // render thread. The item is returned by value, so the caller's copy stays whole after the lock
  // is released.
  std::lock_guard lock(m_pictureMu);
  return m_pictures[static_cast<size_t>(slot)];
}

void CBasicVideoDlg::SetPictureItem(int slot, const VaVediOsdItem* item) {
  std::lock_guard lock(m_pictureMu);
  // A null item resets the slot to a default item, which OnPaneDraw skips when its face name is
  // empty.
  m_pictures[static_cast<size_t>(slot)] = item ? *item : VaVediOsdItem{};
}

// Returns 1 only when a signal picture was drawn. It returns 0 for a null pane or DC, an empty
// slot, a slot with neither red nor green at 255, or any exception. The width and height passed in
// are not used, and red at 255 wins over green.
int OnPaneDraw(void* dc, int /*width*/, int /*height*/, void* user, int, int) {
  auto* pane = static_cast<CBasicVideoDlg*>(user);
  if (!pane || !dc) return 0;
  try {
    pane->DrawMarks(dc);
    constexpr int kPirSlot = 11;
    const VaVediOsdItem item = pane->PictureItem(kPirSlot);
    if (item.faceName[0] == '\0') return 0;
    Gdiplus::Image* picture = nullptr;
    if (item.red == 255)
      picture = pane->m_signalRed.get();
    else if (item.green == 255)
      picture = pane->m_signalGreen.get();
    if (!picture) return 0;
    Gdiplus::Graphics graphics(static_cast<HDC>(dc));
    return graphics.DrawImage(picture, item.left, item.top) == Gdiplus::Ok ? 1 : 0;
  } catch (...) {
    kyplat::LogCaught("draw-callback");
    // Never unwind into the play library's render thread.
    return 0;
  }
}

void CBasicVideoDlg::DrawMarks(void* dc) const {
  RECT drag = m_dragRect.Get();
  // A drag up or to the left stores its corners reversed, so they are put in order first. The
  // rectangle counts only when it has area, so a plain click draws no frame.
  if (drag.left > drag.right) std::swap(drag.left, drag.right);
  if (drag.top > drag.bottom) std::swap(drag.top, drag.bottom);
  const bool dragging = drag.right > drag.left && drag.bottom > drag.top;
  const bool marks = m_marksActive.load(std::memory_order_relaxed) != 0;
  // The link mark shows only on a pane whose channel is not 0.
  const bool link = m_linkMark.load(std::memory_order_relaxed) != 0 && m_channel != 0;
  if (!dragging && !marks && !link) return;
  const HDC hdc = static_cast<HDC>(dc);
  Gdiplus::Graphics graphics(hdc);
  if (dragging) {
    Gdiplus::Pen pen(Gdiplus::Color(255, 255, 255), 1.0F);
    graphics.DrawRectangle(&pen, drag.left, drag.top, drag.right - drag.left,
                           drag.bottom - drag.top);
  }
  RECT client{0, 0, 0, 0};
  if (m_hWnd) ::GetClientRect(m_hWnd, &client);
  ::SetBkMode(hdc, TRANSPARENT);
  ::SetTextColor(hdc, RGB(255, 0, 0));
  if (link) {
    // Only the first digit of the channel fits the corner.
    char number[8];
    std::snprintf(number, sizeof number, "%u", static_cast<unsigned>(m_channel));
    const char16_t text[2] = {static_cast<char16_t>(number[0]), 0};
    // The font is made and deleted on each call, and the old one is selected back first, so the DC
    // never holds a deleted font.
    HFONT font = ::CreateFontW(32, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, u"Arial");
    HGDIOBJ old = ::SelectObject(hdc, font);
    RECT corner = client;
    ::DrawTextW(hdc, text, 1, &corner, DT_SINGLELINE);
    ::SelectObject(hdc, old);
    ::DeleteObject(font);
  }
  if (!marks) return;
  // Yellow at a constant alpha of 100 over the picture.
  Gdiplus::SolidBrush brush(Gdiplus::Color(100, 255, 255, 0));
  // Index 0 gets no box; marks from index 1 are drawn and numbered from "1" upward.
  for (size_t i = 1; i < m_marks.size(); ++i) {
    const FishMark& mark = m_marks[i];
    const int32_t w = mark.w.load(std::memory_order_relaxed);
    const int32_t h = mark.h.load(std::memory_order_relaxed);
    if (mark.shown.load(std::memory_order_relaxed) == 0 || w == 0 || h == 0) continue;
    // Same mapping as MarkBox. With w = 200, h = 100, x = -50 and y = 25 on a 400 x 300 client,
    // the centre is (100, 75) and the box spans (80, 55) to (120, 95). Hidden marks and marks with
    // zero extent are skipped above.
    const double cx = (mark.x.load(std::memory_order_relaxed) + w / 2.0) / w * client.right;
    const double cy = (h / 2.0 - mark.y.load(std::memory_order_relaxed)) / h * client.bottom;
    RECT box{static_cast<int>(cx - 20), static_cast<int>(cy - 20), 0, 0};
    box.right = box.left + 40;
    box.bottom = box.top + 40;
    graphics.FillRectangle(&brush, box.left, box.top, 40, 40);
    const char16_t number[2] = {static_cast<char16_t>(u'0' + i), 0};
    ::DrawTextW(hdc, number, 1, &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  }
}
