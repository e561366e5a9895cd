/*
 * Mouse and menu handling for the video pane. OnMouse takes each mouse message, turns its point
 * into render-child coordinates, and routes it to zoom mode, rectangle mode, mark dragging or
 * fish-eye control; unless it returns true, it posts the message on to the parent. A left press
 * starts a drag in m_dragRect, and the release turns that drag into a view area or a reported
 * rectangle. A right release leaves a menu claim that TakeMenuClick uses up once, and the menu's
 * choice becomes a pane event.
 */
#include "video/basic_video_dlg.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "base/json_read.h"
#include "base/protocol.h"
#include "platform/win/input.h"
#include "platform/win/popup_menu.h"
#include "video/pane_menu.h"

namespace {

constexpr int kMinZoom = 10;

RECT Normalised(RECT r) {
  if (r.left > r.right) std::swap(r.left, r.right);
  if (r.top > r.bottom) std::swap(r.top, r.bottom);
  return r;
}

bool IsEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

}  // namespace

POINT CBasicVideoDlg::RenderPoint(LPARAM lParam) const {
  // Reading the halves as signed 16-bit values keeps points left of or above the window negative.
  // Only the title height is taken off, not the border.
  POINT p{static_cast<int16_t>(LOWORD(static_cast<std::uintptr_t>(lParam))),
          static_cast<int16_t>(LOWORD(static_cast<std::uintptr_t>(lParam) >> 16))};
  if (m_look.titleShown) p.y -= m_look.titleHeight;
  return p;
}

SIZE CBasicVideoDlg::RenderSize() const {
  RECT r{0, 0, 0, 0};
  // Gives zero by zero before the render child exists; ZoomRelease and RectRelease treat that as
  // no area.
  if (m_render.GetSafeHwnd()) m_render.GetClientRect(&r);
  return SIZE{r.right - r.left, r.bottom - r.top};
}

void CBasicVideoDlg::SetSelected(bool selected) {
  m_selected = selected;
  if (m_hWnd) {
    // Only the border ring repaints.
    RECT client;
    GetClientRect(&client);
    const int b = m_look.borderWidth;
    const RECT strips[] = {{client.left, client.top, client.right, client.top + b},
                           {client.left, client.bottom - b, client.right, client.bottom},
                           {client.left, client.top, client.left + b, client.bottom},
                           {client.right - b, client.top, client.right, client.bottom}};
    for (const RECT& r : strips) ::InvalidateRect(m_hWnd, &r, TRUE);
  }
  const VaVediHandle instance = PlayInstance();
  if (instance == 0) return;
  // Sound stays open only on a selected pane that wants it; m_soundOpen keeps the open and close
  // calls from being sent twice.
  if (selected && m_soundWanted) {
    if (!m_soundOpen) {
      m_soundOpen = true;
      VaVediOpenSound(instance);
    }
  } else if (m_soundOpen) {
    m_soundOpen = false;
    VaVediCloseSound(instance);
  }
}

void CBasicVideoDlg::ConfineCursor(const RECT& clientArea) {
  POINT origin{0, 0};
  // Converts the given client rectangle to screen coordinates; if that fails, the cursor stays
  // free and nothing is recorded.
  if (!::ClientToScreen(m_hWnd, &origin)) return;
  const RECT onScreen{origin.x + clientArea.left, origin.y + clientArea.top,
                      origin.x + clientArea.right, origin.y + clientArea.bottom};
  ::ClipCursor(&onScreen);
  m_cursorConfined = true;
}

void CBasicVideoDlg::ReleaseCursor() {
  // Only a confinement of the pane's own: another window's stays.
  if (!m_cursorConfined) return;
  m_cursorConfined = false;
  ::ClipCursor(nullptr);
}

void CBasicVideoDlg::ToggleZoomMode() {
  ReleaseCursor();  // a drag under way ends with the mode
  const VaVediHandle instance = PlayInstance();
  // Entering zoom stretches the picture; leaving restores the pane's aspect setting and the full
  // view area. Either way the drag, the zoom area and any pending skip are cleared.
  if (!m_zoomMode) {
    VaVediRenderActualProportion(instance, 0);  // stretched while zooming
  } else {
    VaVediRenderActualProportion(instance, m_keepAspect);
    VaVediAdjustViewArea(instance, 0, 0, 0, 0);
  }
  m_skipNextRelease = false;
  m_zoomMode = !m_zoomMode;
  m_zoomRect = RECT{0, 0, 0, 0};
  m_dragRect.Set(RECT{0, 0, 0, 0});
}

void CBasicVideoDlg::SetRectMode(bool on) {
  ReleaseCursor();
  m_skipNextRelease = false;
  m_rectMode = on;
  m_zoomRect = RECT{0, 0, 0, 0};
  m_dragRect.Set(RECT{0, 0, 0, 0});
}

// The view area is passed as margins in picture pixels: left, right, top, bottom. With a 400 x 300
// render area, an 800 x 600 picture and a rect from (100, 75) to (300, 225), each side is cut by
// 200 horizontally and 150 vertically. A zero render size resets to the full view; an unknown
// picture size returns 1 and changes nothing.
int CBasicVideoDlg::ApplyZoomRect(RECT rect, int renderWidth, int renderHeight) {
  const VaVediHandle instance = PlayInstance();
  const RECT r = Normalised(rect);
  if (renderWidth == 0 || renderHeight == 0) {
    VaVediAdjustViewArea(instance, 0, 0, 0, 0);
    return 0;
  }
  int pw = 0;
  int ph = 0;
  VaVediGetPlayPicSize(instance, &pw, &ph);
  if (pw == 0 || ph == 0) return 1;
  const double w = renderWidth;
  const double h = renderHeight;
  VaVediAdjustViewArea(instance, static_cast<int>(r.left / w * pw),
                       static_cast<int>((1.0 - r.right / w) * pw), static_cast<int>(r.top / h * ph),
                       static_cast<int>((1.0 - r.bottom / h) * ph));
  return 0;
}

// Returns true when the release is used up, so OnMouse keeps it from the parent. A drag under
// kMinZoom pixels on a side returns false, and the release is posted on.
bool CBasicVideoDlg::ZoomRelease() {
  if (m_skipNextRelease) {
    m_skipNextRelease = false;
    return true;
  }
  const SIZE size = RenderSize();
  const RECT drag = Normalised(m_dragRect.Get());
  // On the first zoom, the drag itself, in render pixels, becomes the zoom area.
  if (IsEmpty(m_zoomRect)) {
    m_zoomRect = drag;
    if (drag.right - drag.left >= kMinZoom && drag.bottom - drag.top >= kMinZoom) {
      ApplyZoomRect(m_zoomRect, size.cx, size.cy);
      m_dragRect.Set(RECT{0, 0, 0, 0});
      return true;
    }
    m_zoomRect = RECT{0, 0, 0, 0};
    m_dragRect.Set(RECT{0, 0, 0, 0});
    return false;
  }
  // A zoom inside the zoomed view narrows the current area.
  const RECT zoom = Normalised(m_zoomRect);
  // On later zooms, the drag is scaled by the zoom area's share of the render size and offset by
  // the zoom area's corner. With render 400 x 300 and zoom (100, 75) to (300, 225), both factors
  // are 0.5, so a drag from (40, 60) to (240, 180) becomes (120, 105) to (220, 165).
  const float fx = size.cx != 0
                       ? static_cast<float>(zoom.right - zoom.left) / static_cast<float>(size.cx)
                       : 0.0F;
  const float fy = size.cy != 0
                       ? static_cast<float>(zoom.bottom - zoom.top) / static_cast<float>(size.cy)
                       : 0.0F;
  RECT next;
  next.left = zoom.left + static_cast<int>(static_cast<float>(drag.left) * fx);
  next.top = zoom.top + static_cast<int>(static_cast<float>(drag.top) * fy);
  const int width = static_cast<int>(static_cast<float>(drag.right - drag.left) * fx);
  const int height = static_cast<int>(static_cast<float>(drag.bottom - drag.top) * fy);
  next.right = next.left + width;
  next.bottom = next.top + height;
  m_dragRect.Set(RECT{0, 0, 0, 0});
  // A result under kMinZoom keeps the previous zoom area in force.
  if (width < kMinZoom || height < kMinZoom) return false;
  m_zoomRect = next;
  ApplyZoomRect(m_zoomRect, size.cx, size.cy);
  return true;
}

void CBasicVideoDlg::RectRelease() {
  if (m_skipNextRelease) {
    m_skipNextRelease = false;
    return;
  }
  const SIZE size = RenderSize();
  if (size.cx == 0 || size.cy == 0) {
    // No area to scale from: nothing sensible to report.
    m_dragRect.Set(RECT{0, 0, 0, 0});
    return;
  }
  const RECT drag = Normalised(m_dragRect.Get());
  // Scales render pixels onto a fixed 704 by 576 grid, so a 352 x 288 render area doubles each
  // value. The result is kept in m_zoomRect and sent as x, y, w and h.
  const double fx = 704.0 / size.cx;
  const double fy = 576.0 / size.cy;
  RECT r;
  r.left = static_cast<int>(drag.left * fx);
  r.top = static_cast<int>(drag.top * fy);
  r.right = r.left + static_cast<int>((drag.right - drag.left) * fx);
  r.bottom = r.top + static_cast<int>((drag.bottom - drag.top) * fy);
  m_zoomRect = r;
  Json::Value data(Json::objectValue);
  data["x"] = r.left;
  data["y"] = r.top;
  data["w"] = r.right - r.left;
  data["h"] = r.bottom - r.top;
  PostPaneEvent(data, kPaneRectDrawn);
  m_dragRect.Set(RECT{0, 0, 0, 0});
}

bool CBasicVideoDlg::OnMouse(UINT msg, WPARAM wParam, LPARAM lParam) {
  const bool modes = m_zoomMode || m_rectMode;
  const POINT p = RenderPoint(lParam);
  const HWND parent = ::GetParent(m_hWnd);
  bool keep = false;  // true: not posted on to the parent
  // Any press, release or wheel after a right click ends its claim on the
  // menu; a hand that moves a little meanwhile does not.
  if (msg != WM_MOUSEMOVE) m_menuClick = false;
  switch (msg) {
    case WM_MOUSEMOVE:
      if (modes) {
        ::SetCursor(::LoadCursorW(nullptr, IDC_CROSS));
        RECT r = m_dragRect.Get();
        // After a double click, the drag rectangle follows the pointer at its current size until
        // the skipped release.
        if (m_skipNextRelease) {
          r = RECT{p.x, p.y, p.x + (r.right - r.left), p.y + (r.bottom - r.top)};
          m_dragRect.Set(r);
        } else if (wParam == MK_LBUTTON) {
          r.right = p.x;
          r.bottom = p.y;
          if (r.top < 0) {
            r.left = p.x;
            r.top = p.y;
          }
          m_dragRect.Set(r);
        }
      } else if (m_marksActive.load() != 0) {
        if (wParam == MK_LBUTTON) DragMark(p);
      } else if (m_fishActive) {
        FishMouse(0, p);
      }
      break;
    case WM_LBUTTONDOWN:
      // In a mode, the press still reaches the mark and fish-eye handling below. Outside a mode,
      // the parent is told of the click first, with the display channel.
      if (modes) {
        // The release must come back here: the cursor stays over the
        // picture's extent until then.
        const SIZE size = RenderSize();
        ConfineCursor(RECT{0, 0, size.cx, size.cy});
        m_dragRect.Set(RECT{p.x, p.y, p.x, p.y});
      } else {
        ::PostMessageW(parent, WM_PANE_CLICK, m_displayChannel, 0);
      }
      // A grabbed mark ends the press here, so no fish-eye press or left-click event is sent.
      if (GrabMark(p)) break;
      if (m_fishActive) {
        RECT client{0, 0, 0, 0};
        GetClientRect(&client);
        ConfineCursor(client);
        ::SetFocus(m_hWnd);
        FishMouse(2, p);
      } else {
        PostPaneEvent(Json::Value(Json::objectValue), kPaneLeftClick);
      }
      break;
    case WM_LBUTTONUP:
      if (m_zoomMode) {
        ReleaseCursor();
        // A release that ZoomRelease uses up is kept from the parent.
        keep = !ZoomRelease();
      } else if (m_rectMode) {
        ReleaseCursor();
        RectRelease();
      } else if (m_fishActive) {
        FishMouse(3, p);
        ReleaseCursor();
      } else if (m_marksActive.load() != 0) {
        ReleaseCursor();
        m_grabbedMark = -1;
      }
      break;
    case WM_LBUTTONDBLCLK:
      if (m_fishActive) {
        FishMouse(4, p);
      } else {
        const SIZE size = RenderSize();
        Json::Value data(Json::objectValue);
        data["point"]["x"] = p.x;
        data["point"]["y"] = p.y;
        data["rect"]["left"] = 0;
        data["rect"]["top"] = 0;
        data["rect"]["right"] = size.cx;
        data["rect"]["bottom"] = size.cy;
        PostPaneEvent(data, kPaneDoubleClick);
        // Marks the release that follows the double click to be skipped, so it neither ends a zoom
        // or rectangle drag nor counts as one.
        m_skipNextRelease = true;
      }
      break;
    case WM_RBUTTONUP:
      // Right releases never reach the parent. In zoom mode they undo the zoom; outside both modes
      // they claim the menu for TakeMenuClick.
      keep = true;
      if (m_zoomMode) {
        m_zoomRect = RECT{0, 0, 0, 0};
        VaVediAdjustViewArea(PlayInstance(), 0, 0, 0, 0);
      } else if (!m_rectMode) {
        m_menuClick = true;
        m_menuClickTime = ::GetTickCount();
        PostPaneEvent(Json::Value(Json::objectValue), kPaneRightClick);
      }
      break;
    case WM_RBUTTONDBLCLK:
      if (m_fishActive) FishMouse(5, p);
      break;
    case WM_MOUSEWHEEL:
      if (m_fishActive) {
        // The wheel's point is on the screen.
        POINT q{static_cast<int16_t>(LOWORD(static_cast<std::uintptr_t>(lParam))),
                static_cast<int16_t>(LOWORD(static_cast<std::uintptr_t>(lParam) >> 16))};
        ::ScreenToClient(m_hWnd, &q);
        // The wheel delta is the signed high word of wParam, 120 per notch on a standard wheel.
        FishMouse(1, q, static_cast<float>(static_cast<int16_t>(LOWORD(wParam >> 16))));
      }
      break;
    default:
      break;
  }
  if (!keep) ::PostMessageW(parent, msg, wParam, lParam);
  return keep;
}

bool CBasicVideoDlg::TakeMenuClick() {
  // True only for a claim younger than kMenuClickMs. Every call clears the claim, so one right
  // click opens at most one menu.
  const bool fresh = m_menuClick && ::GetTickCount() - m_menuClickTime < kMenuClickMs;
  m_menuClick = false;  // one click, one menu
  return fresh;
}

void CBasicVideoDlg::ShowContextMenu(const Json::Value& options) {
  // items owns the data that each owner-drawn item points to, so it must outlive the menu; the
  // menu is destroyed before items goes out of scope.
  std::vector<std::unique_ptr<MenuItemData>> items;
  HMENU menu = CreatePopupMenu();
  if (menu == nullptr) return;
  auto add = [&](UINT id, const char16_t* text, bool checked) {
    auto data = std::make_unique<MenuItemData>();
    data->text = text;
    AppendMenuItemData(menu, MF_OWNERDRAW | (checked ? MF_CHECKED : 0), id, data.get());
    items.push_back(std::move(data));
  };
  auto separator = [&]() {
    auto data = std::make_unique<MenuItemData>();
    data->kind = 0;
    AppendMenuItemData(menu, MF_OWNERDRAW | MF_SEPARATOR, 0, data.get());
    items.push_back(std::move(data));
  };
  // A value that is no number offers nothing.
  auto offered = [&](const char* key) { return JsonReadUInt(options, key, 0) != 0; };
  add(kCmdAllMain, u"All MainStream", false);
  add(kCmdAllSub, u"All SubStream", false);
  add(kCmdAllMobile, u"All MobileStream", false);
  // The per-stream choices and the bit-rate switch appear only when a stream is present and the
  // pane is not the zero channel; the current stream type is shown checked.
  if (HasStream() && !m_look.zeroChannel) {
    separator();
    if (offered("Mainstream")) add(kCmdMain, u"MainStream", m_streamType == 0);
    if (offered("Substream")) add(kCmdSub, u"SubStream", m_streamType == 1);
    if (offered("Mobilestream")) add(kCmdMobile, u"Mobilestream", m_streamType == 2);
    separator();
    add(kCmdShowBitRate, u"Show Bit Rate", m_bitrateShown);
  }
  if (m_fullScreen != 0) {
    separator();
    add(kCmdExitFullScreen, u"Exit Full Screen", false);
  }
  // The menu draws its items while it is tracked, at the cursor.
  CMyMenu look;
  // m_menu points at a local only while TrackPopupMenu runs, and that call returns only after the
  // menu closes. Once m_menu is null again, OnMenuItem refuses to measure or draw.
  m_menu = &look;
  POINT at;
  ::GetCursorPos(&at);
  // Without TPM_RETURNCMD, the chosen item reaches the pane window as a WM_COMMAND message.
  TrackPopupMenu(menu, TPM_RIGHTBUTTON, at.x, at.y, 0, m_hWnd, nullptr);
  m_menu = nullptr;
  DestroyMenu(menu);
}

bool CBasicVideoDlg::OnMenuItem(UINT msg, LPARAM lParam) {
  // Handles menu items only, and only while a menu is tracked; any message other than
  // WM_MEASUREITEM is read as a draw request.
  if (!m_menu || lParam == 0) return false;
  if (msg == WM_MEASUREITEM) {
    auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
    if (item->CtlType != ODT_MENU) return false;
    m_menu->MeasureItem(item);
    return true;
  }
  const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
  if (item->CtlType != ODT_MENU) return false;
  m_menu->DrawItem(item);
  return true;
}

void CBasicVideoDlg::OnMenuCommand(UINT command) {
  Json::Value data(Json::objectValue);
  switch (command) {
    case kCmdAllMain:
    case kCmdAllSub:
    case kCmdAllMobile:
      data["All"] = 1;
      // The stream index is the offset from the first id, 0 to 2, which needs the three ids to be
      // consecutive in main, sub, mobile order.
      data["stream"] = command - kCmdAllMain;
      PostPaneEvent(data, kPaneStreamChosen);
      break;
    case kCmdMain:
    case kCmdSub:
    case kCmdMobile:
      data["All"] = 0;
      data["stream"] = command - kCmdMain;
      PostPaneEvent(data, kPaneStreamChosen);
      break;
    case kCmdExitFullScreen:
      data["fullscreen"] = 0;
      PostPaneEvent(data, kPaneFullScreenLeft);
      break;
    case kCmdShowBitRate:
      // The flag flips before the event is posted; the title bar shows the bit rate from the next
      // paint on.
      m_bitrateShown = !m_bitrateShown;
      data["Flag"] = m_bitrateShown ? 1 : 0;
      PostPaneEvent(data, kPaneBitrateToggled);
      break;
    default:
      break;
  }
}
