#include "video/preview_dlg.h"

#include "control/globals.h"
#include "control/json_text.h"
#include "control/ky_video_ctrl.h"
#include "platform/win/input.h"
#include "video/preview_pane_ops.h"
#include "video/split_layout.h"

namespace {

bool IsClient(const char16_t* name) { return g_clientName == name; }

COLORREF ToColorRef(uint32_t argb) {
  return RGB(static_cast<BYTE>(argb >> 16), static_cast<BYTE>(argb >> 8), static_cast<BYTE>(argb));
}

bool Contains(const RECT& r, POINT p) {
  return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

SIZE ScreenSize() {
  HDC screen = GetDC(nullptr);
  SIZE size{GetDeviceCaps(screen, HORZRES), GetDeviceCaps(screen, VERTRES)};
  ReleaseDC(nullptr, screen);
  return size;
}

}  // namespace

CPreViewDlg::CPreViewDlg() = default;

CPreViewDlg::~CPreViewDlg() {
  // The panes first: each stops what it still plays before its window goes.
  m_positions.clear();
  m_panes.clear();
  DestroyWindow();
  if (m_background) DeleteObject(m_background);
}

std::u16string CPreViewDlg::CreatePreview(CKyVideoCtrl* control, const Json::Value& style) {
  if (m_hWnd) return u"1";
  LoadConfig(style);
  HWND parent = control ? control->GetSafeHwnd() : nullptr;
  RECT area{};
  if (parent) ::GetClientRect(parent, &area);
  if (!parent || !CreateEx(0, WS_CHILD | WS_CLIPCHILDREN, area, parent)) return u"-1";
  m_owner = control;
  CreatePanes();
  MoveWindow(area, TRUE);
  RelayoutCurrentPage();
  if (m_style.fishEye) SetTimer(kTimerFishEyeLink, 1000);
  return u"0";
}

void CPreViewDlg::LoadConfig(const Json::Value& style) {
  const std::optional<uint32_t> showMode = ReadPreviewStyle(style, m_style);
  if (m_background) DeleteObject(m_background);
  m_background = CreateSolidBrush(m_style.background);
  m_keepAspect = m_style.keepAspect;
  if (showMode) {
    ApplyShowMode(*showMode);
  } else if (m_panesPerPage == 0) {
    ApplyShowMode(5);  // a mode above 14 before any layout: the default one
  }
}

void CPreViewDlg::LoadTitleConfig(const Json::Value& title) {
  ReadPreviewTitleStyle(title, m_style.title);
}

bool CPreViewDlg::IsZeroChannelPane(size_t index) const {
  return m_style.zeroChannel && m_style.videoNums > 0 && index + 1 == m_style.videoNums;
}

bool CPreViewDlg::IsPavioSpare(int position) const {
  return IsClient(u"PAVIO") && m_style.channelCount == 32 && m_style.videoNums == 36 &&
         position >= 32;
}

PaneLook CPreViewDlg::LookFor(size_t index, bool filler) const {
  PaneLook look;
  look.borderColour = filler ? 0xFF000000 : m_style.videoColour;
  look.selectionColour = m_style.selectionColour;
  look.borderWidth = 1;
  look.titleShown = !filler && m_style.title.shown;
  look.titleColour = m_style.title.colour;
  look.titleHeight = static_cast<int32_t>(m_style.title.height);
  look.zeroChannel = !filler && IsZeroChannelPane(index);
  look.titleText = look.zeroChannel ? u"QOR Ch" : m_style.title.text;
  look.noVideoText = m_style.title.noVideoText;
  look.secondLetterSet = m_style.secondLetterSet;
  look.osdPosition = m_style.osdPosition;
  return look;
}

std::unique_ptr<CBasicVideoDlg> CPreViewDlg::MakePane(size_t index, bool filler) {
  auto pane = std::make_unique<CBasicVideoDlg>();
  const PaneLook look = LookFor(index, filler);
  preview_pane::ApplyLook(*pane, look);
  HWND events = m_owner ? m_owner->EventWindow() : nullptr;
  if (!pane->CreatePane(m_hWnd, kPaneLive, events, static_cast<uint8_t>(index))) return nullptr;
  pane->SetStreamType(look.zeroChannel ? 4u : m_style.defaultStreamType);
  if (!filler && index == 0) preview_pane::SetSelected(*pane, true);
  pane->ShowWindow(SW_HIDE);
  if (m_style.showLogo) {
    const bool show = filler ? !IsClient(u"PAVIO") : !IsPavioSpare(static_cast<int>(index));
    preview_pane::ShowLogo(*pane, show, 0);
  }
  pane->m_wireless = index < m_style.wireless.size() ? m_style.wireless[index] : 0;
  pane->m_autoReconnect = index < m_style.autoConnect.size() ? m_style.autoConnect[index] : 1;
  pane->m_statusPicture = m_style.statusPicture ? 1 : 0;
  return pane;
}

void CPreViewDlg::CreatePanes() {
  for (size_t i = 0; i < m_style.videoNums; ++i) {
    std::unique_ptr<CBasicVideoDlg> pane = MakePane(i, false);
    if (!pane) break;  // keep what was made
    m_positions[static_cast<int>(i)] = pane.get();
    m_panes.push_back(std::move(pane));
  }
}

void CPreViewDlg::ApplyShowMode(uint32_t showMode) {
  const std::optional<ShowModeLayout> layout = LookupShowMode(showMode);
  if (!layout) return;
  m_panesPerPage = layout->panesPerPage;
  m_layoutKind = layout->layoutKind;
  ResizePanePool();
}

void CPreViewDlg::ResizePanePool() {
  if (m_panes.empty() || m_panesPerPage == 0) return;
  const size_t perPage = m_panesPerPage;
  const size_t target = (m_style.videoNums + perPage - 1) / perPage * perPage;
  while (m_panes.size() > target) {
    // Only fillers go (the target never drops below videoNums), and a filler
    // never moves, so its position is its index.
    m_positions.erase(static_cast<int>(m_panes.size() - 1));
    m_panes.pop_back();
  }
  while (m_panes.size() < target) {
    std::unique_ptr<CBasicVideoDlg> pane = MakePane(m_panes.size(), true);
    if (!pane) break;
    m_positions[static_cast<int>(m_panes.size())] = pane.get();
    m_panes.push_back(std::move(pane));
  }
}

CBasicVideoDlg* CPreViewDlg::PaneAt(size_t index) const {
  return index < m_panes.size() ? m_panes[index].get() : nullptr;
}

CBasicVideoDlg* CPreViewDlg::PaneAtPosition(int position) const {
  if (position < 0 || static_cast<size_t>(position) >= m_panes.size()) return nullptr;
  auto it = m_positions.find(position);
  return it == m_positions.end() ? nullptr : it->second;
}

RECT CPreViewDlg::PaddedArea() {
  RECT area{};
  if (m_fullScreen) {
    const SIZE screen = ScreenSize();
    area = RECT{0, 0, screen.cx, screen.cy};
  } else {
    GetClientRect(&area);
  }
  const LONG pad = m_style.padding;
  return RECT{area.left + pad, area.top + pad, area.right - pad, area.bottom - pad};
}

std::vector<RECT> CPreViewDlg::SlotRects() {
  std::vector<RECT> rects(kMaxPanesPerPage);
  const int count = ComputeSplitLayout(rects, m_layoutKind, PaddedArea(), m_panesPerPage,
                                       m_style.gap, m_style.channelCount == 6 ? 6 : 0);
  rects.resize(static_cast<size_t>(count));
  return rects;
}

bool CPreViewDlg::CanLayOut() const {
  if (m_panes.empty() || m_style.videoNums == 0 || m_panesPerPage == 0) return false;
  const CBasicVideoDlg* last = PaneAt(m_style.videoNums - 1u);
  return last && last->GetSafeHwnd();
}

void CPreViewDlg::ShowPage(int32_t page, bool stopAtPoolEnd) {
  for (auto& pane : m_panes) pane->ShowWindow(SW_HIDE);
  const std::vector<RECT> slots = SlotRects();
  for (size_t k = 0; k < slots.size(); ++k) {
    const int64_t position = static_cast<int64_t>(page) * m_panesPerPage + static_cast<int64_t>(k);
    if (position < 0) continue;
    if (static_cast<size_t>(position) >= m_panes.size()) {
      if (stopAtPoolEnd) break;
      continue;
    }
    CBasicVideoDlg* pane = PaneAtPosition(static_cast<int>(position));
    if (!pane) continue;
    pane->MoveWindow(slots[k], FALSE);
    pane->ShowWindow(SW_SHOW);
    if (stopAtPoolEnd) pane->Invalidate();
  }
  Invalidate();  // background and frames
}

void CPreViewDlg::ShowPrevPage() {
  ShowPage(m_currentPage - 1, false);
  --m_currentPage;
}

int32_t CPreViewDlg::PageCountForWrap() const {
  const int perPage = m_panesPerPage;
  const int pool = static_cast<int>(m_panes.size());
  const int divisor = Gcd(perPage, pool % perPage);
  return divisor == 0 ? 0 : perPage * pool / divisor / perPage;
}

void CPreViewDlg::ShowNextPage() {
  if (m_panesPerPage == 0 || m_panes.size() / m_panesPerPage <= 1) return;
  const int32_t pages = PageCountForWrap();
  if (pages > 0 && m_currentPage >= pages) m_currentPage -= pages;
  ShowPage(m_currentPage + 1, true);
  ++m_currentPage;
}

void CPreViewDlg::GotoPage(int32_t index) {
  // Pages the pool does not have are refused; the page sends valid ones.
  const size_t perPage = m_panesPerPage == 0 ? 1 : m_panesPerPage;
  const size_t pages = (m_panes.size() + perPage - 1) / perPage;
  if (index < 0 || static_cast<size_t>(index) >= pages) return;
  m_currentPage = index;
  if (!CanLayOut()) return;
  RelayoutCurrentPage();
}

void CPreViewDlg::RelayoutCurrentPage() {
  if (!CanLayOut()) return;
  if (m_currentPage <= 0) {
    m_currentPage = 1;
    ShowPrevPage();
  } else {
    --m_currentPage;
    ShowNextPage();
  }
}

std::u16string CPreViewDlg::SetShowModeCmd(const Json::Value& data) {
  if (!m_hWnd) return MakeResultCode(2);
  uint32_t showMode = 0;
  if (!JsonTryReadUInt(data, "ShowMode", &showMode)) return MakeResultCode(1);
  ApplyShowMode(showMode);
  m_currentPage = 0;
  RelayoutCurrentPage();
  return MakeResultCode(0);
}

int CPreViewDlg::HitTestPane(POINT clientPoint) {
  const std::vector<RECT> slots = SlotRects();
  for (size_t k = 0; k < slots.size(); ++k) {
    if (!Contains(slots[k], clientPoint)) continue;
    const int64_t position =
        static_cast<int64_t>(m_currentPage) * m_panesPerPage + static_cast<int64_t>(k);
    return position >= 0 && static_cast<size_t>(position) < m_panes.size()
               ? static_cast<int>(position)
               : -1;
  }
  return -1;
}

void CPreViewDlg::SetFullScreen(bool on) {
  // A repeated request changes nothing: a second "on" would otherwise
  // remember the full-screen size as the windowed one.
  if (on == m_fullScreen || !m_hWnd) {
    m_fullScreen = on;
    return;
  }
  m_fullScreen = on;
  if (on) {
    GetClientRect(&m_savedSize);
    ShowWindow(SW_HIDE);
    ::SetParent(m_hWnd, nullptr);  // the desktop
    const SIZE screen = ScreenSize();
    ::MoveWindow(m_hWnd, 0, 0, screen.cx, screen.cy, TRUE);
    ShowWindow(SW_SHOW);
  } else {
    ::SetParent(m_hWnd, m_owner ? m_owner->GetSafeHwnd() : nullptr);
    ShowWindow(SW_SHOW);
    ::MoveWindow(m_hWnd, 0, 0, m_savedSize.right - m_savedSize.left,
                 m_savedSize.bottom - m_savedSize.top, TRUE);
  }
  for (auto& pane : m_panes) preview_pane::SetFullScreen(*pane, on);
  PostMessage(WM_SIZE, 0, 0);
}

void CPreViewDlg::SelectPane(uint32_t position) {
  position &= 0xFF;
  if (position == m_selected) return;
  // A position outside the pool keeps the current selection.
  if (position >= m_panes.size()) return;
  if (CBasicVideoDlg* old = PaneAt(m_selected)) preview_pane::SetSelected(*old, false);
  m_selected = static_cast<uint8_t>(position);
  preview_pane::SetSelected(*m_panes[position], true);
  Invalidate();
}

void CPreViewDlg::ResetPaneOrder() {
  for (size_t i = 0; i < m_panes.size(); ++i) {
    m_positions[static_cast<int>(i)] = m_panes[i].get();
    m_panes[i]->m_displayChannel = static_cast<uint8_t>(i);
  }
}

std::u16string CPreViewDlg::GetPaneOrder() const {
  if (m_positions.empty()) return MakeResultCode(3);
  Json::Value order(Json::arrayValue);
  for (size_t position = 0; position < m_panes.size(); ++position) {
    const CBasicVideoDlg* pane = PaneAtPosition(static_cast<int>(position));
    order.append(pane ? pane->m_channel : static_cast<uint32_t>(position));
  }
  return MakeResultJson(0, order);
}

void CPreViewDlg::StopAllPanes() {
  for (size_t i = 0; i < m_style.videoNums && i < m_panes.size(); ++i) m_panes[i]->StopPreview();
}

void CPreViewDlg::OnPaint() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(m_hWnd, &ps);
  RECT client;
  GetClientRect(&client);
  if (m_background) FillRect(dc, &client, m_background);
  // Each shown pane gets a frame in the gap around it: the selection colour
  // on the selected pane, the video colour on channel panes, black on fillers.
  for (size_t i = 0; i < m_panes.size(); ++i) {
    CBasicVideoDlg& pane = *m_panes[i];
    if (!pane.IsWindowVisible()) continue;
    RECT r;
    ::GetWindowRect(pane.GetSafeHwnd(), &r);
    RECT frame{r.left - 1, r.top - 1, r.right + 1, r.bottom + 1};
    const uint32_t argb = pane.m_selected         ? m_style.selectionColour
                          : i < m_style.videoNums ? m_style.videoColour
                                                  : 0xFF000000u;
    HBRUSH brush = CreateSolidBrush(ToColorRef(argb));
    FrameRect(dc, &frame, brush);
    DeleteObject(brush);
  }
  EndPaint(m_hWnd, &ps);
}

void CPreViewDlg::OnPaneClick(WPARAM displayChannel) {
  if (m_panesPerPage == 1 || m_zoomMode || m_rectMode || !m_style.draggable) return;
  ::SetCapture(m_hWnd);  // the release comes here wherever the cursor is
  m_dragStart = GetTickCount();
  m_dragging = true;
  m_dragSource = static_cast<int32_t>(displayChannel & 0xFF);
}

void CPreViewDlg::OnMouseMove() {
  if (!m_dragging || m_zoomMode || m_rectMode) return;
  m_lastMove = GetTickCount();
  if (m_lastMove - m_dragStart > 200) m_dragCursor = true;
}

void CPreViewDlg::OnLButtonUp() {
  if (!m_dragging) return;
  // The cursor, not the message's point: a release that a pane passes on
  // carries that pane's coordinates.
  POINT p{};
  ::GetCursorPos(&p);
  ::ReleaseCapture();
  ::ScreenToClient(m_hWnd, &p);
  RECT client;
  GetClientRect(&client);
  if (Contains(client, p)) {
    PostMessage(WM_PANE_DROP, static_cast<WPARAM>(static_cast<intptr_t>(HitTestPane(p))));
  } else {
    m_dragging = false;
    m_dragCursor = false;
  }
}

void CPreViewDlg::OnPaneDrop(WPARAM target) {
  if (!m_dragging || m_zoomMode || m_rectMode) return;
  m_dragStart = m_lastMove = GetTickCount();
  m_dragTarget = static_cast<int32_t>(target & 0xFF);
  m_dragCursor = false;
  m_dragging = false;
  const int32_t source = m_dragSource;
  const int32_t dest = m_dragTarget;
  if (IsPavioSpare(source) || IsPavioSpare(dest)) return;
  if (source == dest || static_cast<intptr_t>(target) == -1) return;
  if (source >= m_style.videoNums || dest >= m_style.videoNums) return;  // fillers never move
  CBasicVideoDlg* a = PaneAtPosition(source);
  CBasicVideoDlg* b = PaneAtPosition(dest);
  if (!a || !b) return;
  RECT ra, rb;
  ::GetWindowRect(a->GetSafeHwnd(), &ra);
  ::GetWindowRect(b->GetSafeHwnd(), &rb);
  a->m_displayChannel = static_cast<uint8_t>(dest);
  b->m_displayChannel = static_cast<uint8_t>(source);
  m_positions[source] = b;
  m_positions[dest] = a;
  a->MoveWindow(rb, TRUE);
  b->MoveWindow(ra, TRUE);
  Invalidate();
}

LRESULT CPreViewDlg::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  try {
    switch (msg) {
      case WM_PANE_CLICK:
        OnPaneClick(wParam);
        return 0;
      case WM_PANE_DROP:
        OnPaneDrop(wParam);
        return 0;
      case WM_MOUSEMOVE:
        OnMouseMove();
        break;
      case WM_LBUTTONUP:
        OnLButtonUp();
        break;
      case WM_LBUTTONDBLCLK:
        if (m_doubleClickFullScreen) SetFullScreen(!m_fullScreen);
        break;
      case WM_SIZE: {
        const LRESULT result = CWnd::WindowProc(msg, wParam, lParam);
        RelayoutCurrentPage();
        return result;
      }
      case WM_PAINT:
        OnPaint();
        return 0;
      case WM_TIMER:
        OnTimer(wParam);
        break;
      default:
        break;
    }
  } catch (...) {
    // A window procedure never lets an exception into the message loop.
  }
  return CWnd::WindowProc(msg, wParam, lParam);
}
