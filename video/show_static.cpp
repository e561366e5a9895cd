#include "video/show_static.h"

#include "video/png_resource.h"

CShowStaic::CShowStaic() = default;
CShowStaic::~CShowStaic() = default;

int CShowStaic::LoadPng(int resourceId) {
  std::unique_ptr<Gdiplus::Image> picture = LoadPngResource(resourceId);
  if (!picture) return 0;
  m_picture = std::move(picture);
  m_pictureId = resourceId;
  m_keepPictureAspect = 1;
  m_paintEnabled = 1;
  if (m_hWnd) ::InvalidateRect(m_hWnd, nullptr, FALSE);
  return 1;
}

LRESULT CShowStaic::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_ERASEBKGND:
      return 1;  // the paint covers everything; erasing first would flicker
    case WM_PAINT:
      OnPaint();
      return 0;
    default:
      return CWnd::WindowProc(msg, wParam, lParam);
  }
}

void CShowStaic::OnPaint() {
  // Straight into the window: its tree's picture shows the paint only once
  // it is whole.
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(m_hWnd, &ps);
  if (!m_paintEnabled || !dc) {
    EndPaint(m_hWnd, &ps);
    return;
  }
  RECT client;
  GetClientRect(&client);
  const int width = client.right - client.left;
  const int height = client.bottom - client.top;
  // A translucent background goes over black, not over the last paint.
  if ((m_backgroundColour >> 24) != 0xFF) BitBlt(dc, 0, 0, width, height, nullptr, 0, 0, BLACKNESS);
  const bool picture = m_showPicture && m_picture;
  {
    Gdiplus::Graphics graphics(dc);
    Gdiplus::SolidBrush background{Gdiplus::Color(m_backgroundColour)};
    graphics.FillRectangle(&background, 0, 0, width, height);
    if (picture) {
      const int pw = static_cast<int>(m_picture->GetWidth());
      const int ph = static_cast<int>(m_picture->GetHeight());
      if (!m_keepPictureAspect || pw <= 0 || ph <= 0) {
        graphics.DrawImage(m_picture.get(), 0, 0, width, height);
      } else if (width >= pw && height >= ph) {
        graphics.DrawImage(m_picture.get(), (width - pw) / 2, (height - ph) / 2);
      } else if (static_cast<int64_t>(width) * ph > static_cast<int64_t>(height) * pw) {
        // Relatively wider: full height, bars left and right.
        const int w = static_cast<int>(static_cast<int64_t>(height) * pw / ph);
        graphics.DrawImage(m_picture.get(), (width - w) / 2, 0, w, height);
      } else {
        const int h = static_cast<int>(static_cast<int64_t>(width) * ph / pw);
        graphics.DrawImage(m_picture.get(), 0, (height - h) / 2, width, h);
      }
    }
  }
  // The video as it was, within this paint: the player keeps no picture of it.
  if (!picture && m_redrawVideo) m_redrawVideo();
  EndPaint(m_hWnd, &ps);
}
