/*
 * Keeps a pool of video panes in m_panes, indexed by channel, and a parallel m_positions that says
 * which pane stands at each screen position. Drag-to-swap changes only m_positions and the panes'
 * display channels. A show mode sets panes per page and layout kind; under the whole-pages rule
 * the pool is then rounded with filler panes. Paging runs through m_currentPage:
 * RelayoutCurrentPage turns the index into a call to ShowPrevPage or ShowNextPage. These hide
 * every pane and move the page's panes into the slot rectangles from ComputeSplitLayout. A drag
 * goes pane click, mouse capture, button release, a posted WM_PANE_DROP, then the swap.
 */
#include "video/pane_grid.h"

#include "platform/win/input.h"
#include "resources/cursor_resources.h"
#include "video/pane_grid_helpers.h"
#include "video/split_layout.h"

CPaneGrid::~CPaneGrid() {
  DestroyGrid();
  if (m_background) DeleteObject(m_background);
}

void CPaneGrid::DestroyGrid() {
  // The panes first: each stops what it still plays before its window goes.
  m_positions.clear();
  m_panes.clear();
  DestroyWindow();
}

bool CPaneGrid::CreateGridWindow(HWND owner) {
  RECT area{};
  if (owner) ::GetClientRect(owner, &area);
  // Without an owner no window is created and m_ownerWnd stays null.
  if (!owner || !CreateEx(0, WS_CHILD | WS_CLIPCHILDREN, area, owner)) return false;
  m_ownerWnd = owner;
  return true;
}

void CPaneGrid::ApplyGridStyle(std::optional<uint32_t> showMode, const PaneGridDefaults& defaults) {
  // The old brush is freed before the new one replaces it, so a style read again does not leave a
  // brush behind.
  if (m_background) DeleteObject(m_background);
  m_background = CreateSolidBrush(GridStyle().background);
  if (showMode) {
    ApplyShowMode(*showMode);
  } else if (m_panesPerPage == 0) {
    ApplyShowMode(defaults.showMode);  // a mode above 14 before any layout
  }
}

PaneLook CPaneGrid::ChannelPaneLook() const {
  const PaneGridStyle& style = GridStyle();
  PaneLook look;
  look.borderWidth = 1;
  look.borderColour = style.videoColour;
  look.videoColour = style.videoColour;
  look.selectionColour = style.selectionColour;
  look.titleShown = style.title.shown;
  look.titleColour = style.title.colour;
  look.titleHeight = static_cast<int32_t>(style.title.height);
  look.titleText = style.title.text;
  look.noVideoText = style.title.noVideoText;
  return look;
}

void CPaneGrid::CreateChannelPanes() {
  for (size_t i = 0; i < GridStyle().videoNums; ++i) {
    std::unique_ptr<CBasicVideoDlg> pane = MakePane(i, false);
    if (!pane) break;  // keep what was made
    if (i == 0) pane->SetSelected(true);
    // Positions start equal to pool indexes: pane i stands at position i.
    m_positions.push_back(pane.get());
    m_panes.push_back(std::move(pane));
  }
}

bool CPaneGrid::ApplyShowMode(uint32_t showMode) {
  const std::optional<ShowModeLayout> layout = LookupShowMode(showMode);
  // An unknown mode leaves panes per page, layout kind and pool unchanged.
  if (!layout) return false;
  m_panesPerPage = layout->panesPerPage;
  m_layoutKind = layout->layoutKind;
  ResizePanePool();
  return true;
}

void CPaneGrid::ResizePanePool() {
  if (!m_rules.wholePages || m_panes.empty() || m_panesPerPage == 0) return;
  const size_t perPage = m_panesPerPage;
  // Rounds the channel panes up to whole pages: 9 channels at 4 per page gives a target of 12, so
  // three fillers.
  const size_t target = (GridStyle().videoNums + perPage - 1) / perPage * perPage;
  while (m_panes.size() > target) {
    // Only fillers go (the target never drops below the channel panes), and
    // a filler never moves, so its position is its index.
    m_positions.pop_back();
    m_panes.pop_back();
  }
  while (m_panes.size() < target) {
    std::unique_ptr<CBasicVideoDlg> pane = MakePane(m_panes.size(), true);
    // A filler that cannot be made leaves the pool short of whole pages.
    if (!pane) break;
    m_positions.push_back(pane.get());
    m_panes.push_back(std::move(pane));
  }
}

CBasicVideoDlg* CPaneGrid::PaneAt(size_t index) const {
  return index < m_panes.size() ? m_panes[index].get() : nullptr;
}

CBasicVideoDlg* CPaneGrid::PaneAtPosition(int position) const {
  if (position < 0 || static_cast<size_t>(position) >= m_positions.size()) return nullptr;
  return m_positions[static_cast<size_t>(position)];
}

std::vector<uint8_t> CPaneGrid::PaneOrder() const {
  std::vector<uint8_t> order;
  for (size_t position = 0; position < m_positions.size(); ++position) {
    const CBasicVideoDlg* pane = m_positions[position];
    // A null entry reports its own position as its channel.
    order.push_back(pane ? pane->Channel() : static_cast<uint8_t>(position));
  }
  return order;
}

void CPaneGrid::ResetPaneOrder() {
  // Relies on m_positions being as long as m_panes, which the paired pushes and pops in this file
  // keep.
  for (size_t i = 0; i < m_panes.size(); ++i) {
    m_positions[i] = m_panes[i].get();
    m_panes[i]->SetDisplayChannel(static_cast<uint8_t>(i));
  }
}

RECT CPaneGrid::PaddedArea() {
  RECT area{};
  if (m_fullScreen) {
    const SIZE screen = ScreenSize();
    area = RECT{0, 0, screen.cx, screen.cy};
  } else {
    GetClientRect(&area);
  }
  const LONG pad = GridStyle().padding;
  // A client area of 800 x 600 with padding 4 gives {4, 4, 796, 596}.
  return RECT{area.left + pad, area.top + pad, area.right - pad, area.bottom - pad};
}

std::vector<RECT> CPaneGrid::SlotRects() {
  const PaneGridStyle& style = GridStyle();
  std::vector<RECT> rects(kMaxPanesPerPage);
  // ComputeSplitLayout returns how many of the kMaxPanesPerPage rectangles it filled. Its last
  // argument is 6 only under the sixChannelLayout rule on a 6-channel style, and 0 otherwise.
  const int count = ComputeSplitLayout(rects, m_layoutKind, PaddedArea(), m_panesPerPage, style.gap,
                                       m_rules.sixChannelLayout && style.channelCount == 6 ? 6 : 0);
  rects.resize(static_cast<size_t>(count));
  return rects;
}

bool CPaneGrid::CanLayOut() const {
  const uint8_t channelPanes = GridStyle().videoNums;
  if (m_panes.empty() || channelPanes == 0 || m_panesPerPage == 0) return false;
  // Layout waits until the last channel pane has a window; before that a relayout does nothing.
  const CBasicVideoDlg* last = PaneAt(channelPanes - 1u);
  return last && last->GetSafeHwnd();
}

int32_t CPaneGrid::PageCount() const {
  const int perPage = m_panesPerPage;
  if (perPage == 0) return 0;
  const int pool = static_cast<int>(m_panes.size());
  // 12 panes at 8 per page give 12 / gcd(8, 12) = 12 / 4 = 3 pages; 16 at 4 per page give 16 / 4 =
  // 4.
  return pool / Gcd(perPage, pool);
}

void CPaneGrid::ShowPageFrom(int64_t first, bool stopAtPoolEnd) {
  // Every pane is hidden first, so panes of the previous page do not stay on screen.
  for (auto& pane : m_panes) pane->ShowWindow(SW_HIDE);
  const std::vector<RECT> slots = SlotRects();
  for (size_t k = 0; k < slots.size(); ++k) {
    const int64_t position = first + static_cast<int64_t>(k);
    // A negative position, on a page before the start, leaves its slot empty.
    if (position < 0) continue;
    if (static_cast<size_t>(position) >= m_panes.size()) {
      // Forward paging stops at the pool's end, while backward paging skips past it and leaves the
      // slot empty.
      if (stopAtPoolEnd) break;
      continue;
    }
    CBasicVideoDlg* pane = PaneAtPosition(static_cast<int>(position));
    if (!pane) continue;
    // MoveWindow with FALSE does not repaint; only forward paging invalidates each pane shown.
    pane->MoveWindow(slots[k], FALSE);
    pane->ShowWindow(SW_SHOW);
    if (stopAtPoolEnd) pane->Invalidate();
  }
  Invalidate();  // the background where panes were
}

void CPaneGrid::ShowPrevPage() {
  // An index at or below 0 is first raised by the page count. With 3 pages, index 0 becomes 3 and
  // the page from (3 - 1) * per page is shown; the index then ends at 2.
  if (m_currentPage <= 0) m_currentPage += PageCount();
  const int64_t pool = static_cast<int64_t>(m_panes.size());
  int64_t first = static_cast<int64_t>(m_currentPage - 1) * m_panesPerPage;
  // The modulo keeps the first position inside the pool: pool 12 at 8 per page and index 3 give 16
  // % 12 = 4.
  if (pool > 0) first %= pool;
  ShowPageFrom(first, false);
  --m_currentPage;
}

void CPaneGrid::ShowNextPage() {
  if (m_panesPerPage == 0) return;
  const size_t pool = m_panes.size();
  // Paging needs more than one page. Under wholePages that means more than one full page in the
  // pool; otherwise it means more panes than one page holds.
  const bool onePage = m_rules.wholePages ? pool / m_panesPerPage <= 1 : pool <= m_panesPerPage;
  if (onePage) return;
  const int32_t pages = PageCount();
  // An index at or past the page count wraps back by it: with 3 pages, index 3 becomes 0 and the
  // next page shown is page 1.
  if (pages > 0 && m_currentPage >= pages) m_currentPage -= pages;
  // Shows the page after the index from its first position; the index then names the page shown.
  ShowPageFrom(static_cast<int64_t>(m_currentPage + 1) * m_panesPerPage, true);
  ++m_currentPage;
}

void CPaneGrid::GotoPage(int32_t index) {
  if (m_rules.wholePages) {
    // Pages the pool does not have are refused; the page sends valid ones.
    const size_t perPage = m_panesPerPage == 0 ? 1 : m_panesPerPage;
    // Pages are rounded up: 9 panes at 4 per page give 3. A zero layout counts one pane per page,
    // so the division always has a divisor.
    const size_t pages = (m_panes.size() + perPage - 1) / perPage;
    if (index < 0 || static_cast<size_t>(index) >= pages) return;
  }
  m_currentPage = index;
  RelayoutCurrentPage();
}

void CPaneGrid::ShowFirstPage() {
  m_currentPage = 0;
  RelayoutCurrentPage();
}

void CPaneGrid::RelayoutCurrentPage() {
  if (!CanLayOut()) return;
  // The page the index names is shown by stepping one page away and paging back. Page 0 goes
  // through ShowPrevPage from index 1, and any later page goes through ShowNextPage from index -
  // 1.
  if (m_currentPage <= 0) {
    m_currentPage = 1;
    ShowPrevPage();
  } else {
    --m_currentPage;
    ShowNextPage();
  }
}

int CPaneGrid::HitTestPane(POINT screenPoint) {
  POINT clientPoint = screenPoint;
  if (!::ScreenToClient(m_hWnd, &clientPoint)) return -1;
  const std::vector<RECT> slots = SlotRects();
  for (size_t k = 0; k < slots.size(); ++k) {
    if (!PtInRect(&slots[k], clientPoint)) continue;
    const int64_t position =
        static_cast<int64_t>(m_currentPage) * m_panesPerPage + static_cast<int64_t>(k);
    // A slot past the pool's end holds no pane, so it hits nothing.
    return position >= 0 && static_cast<size_t>(position) < m_panes.size()
               ? static_cast<int>(position)
               : -1;
  }
  return -1;
}

void CPaneGrid::StopEndedStreams() {
  for (auto& pane : m_panes) pane->StopEndedStream();
}

void CPaneGrid::OnConnectionEnded(int32_t /*deviceId*/) { StopEndedStreams(); }

void CPaneGrid::SelectPane(uint32_t index) {
  // Only the low byte counts, since m_selected is one byte: 0x103 selects pane 3.
  index &= 0xFF;
  if (index == m_selected) return;
  // A pane outside the pool keeps the current selection.
  if (index >= m_panes.size()) return;
  // The old pane loses its mark before the new one gains it.
  if (CBasicVideoDlg* old = PaneAt(m_selected)) old->SetSelected(false);
  m_selected = static_cast<uint8_t>(index);
  m_panes[index]->SetSelected(true);
}

void CPaneGrid::SetFullScreen(bool on) {
  // A repeated request changes nothing: a second "on" would otherwise
  // remember the full-screen size as the windowed one.
  if (on == m_fullScreen || !m_hWnd) {
    m_fullScreen = on;
    return;
  }
  m_fullScreen = on;
  if (on) {
    EnterFullScreen(*this, &m_savedSize);
  } else {
    LeaveFullScreen(*this, m_ownerWnd, m_savedSize, true);
  }
  for (auto& pane : m_panes) pane->SetFullScreen(on);
  // The posted WM_SIZE makes WindowProc lay out the current page again for the new size.
  PostMessage(WM_SIZE, 0, 0);
}

// Positions from videoNums up hold fillers: with 9 channel panes, positions 9 and above never
// swap.
bool CPaneGrid::IsFixedPosition(int position) const { return position >= GridStyle().videoNums; }

void CPaneGrid::OnPaint() {
  // Only the background between and around the panes: each pane draws its
  // own border.
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(m_hWnd, &ps);
  RECT client;
  GetClientRect(&client);
  if (m_background) FillRect(dc, &client, m_background);
  EndPaint(m_hWnd, &ps);
}

void CPaneGrid::OnPaneClick(WPARAM displayChannel) {
  // No drag starts with one pane per page, which leaves nothing to swap with, while a pane mouse
  // mode is on, or when the owner forbids it.
  if (m_panesPerPage == 1 || PaneModesOn() || !DragAllowed()) return;
  ::SetCapture(m_hWnd);  // the release comes here wherever the cursor is
  m_dragStart = GetTickCount();
  m_dragging = true;
  // Only the low byte of wParam is the source position.
  m_dragSource = static_cast<int32_t>(displayChannel & 0xFF);
}

void CPaneGrid::OnMouseMove() {
  if (!m_dragging || PaneModesOn()) return;
  m_lastMove = GetTickCount();
  // A press held a moment is a drag: the cursor says so.
  if (m_lastMove - m_dragStart > 200)
    ::SetCursor(::LoadCursorW(KyVideoResources(), MAKEINTRESOURCEW(kDragCursorId)));
}

void CPaneGrid::OnLButtonUp() {
  if (!m_dragging) return;
  // The cursor, not the message's point: a release that a pane passes on
  // carries that pane's coordinates.
  POINT cursor{};
  ::GetCursorPos(&cursor);
  ::ReleaseCapture();
  POINT client = cursor;
  ::ScreenToClient(m_hWnd, &client);
  RECT area;
  GetClientRect(&area);
  if (PtInRect(&area, client)) {
    // The target is the slot under the cursor, or -1 over the padding and gaps, and OnPaneDrop
    // receives it as a posted message.
    PostMessage(WM_PANE_DROP, static_cast<WPARAM>(static_cast<intptr_t>(HitTestPane(cursor))));
  } else {
    // A release outside the grid ends the drag without a swap.
    m_dragging = false;
    ::SetCursor(::LoadCursorW(nullptr, IDC_ARROW));
  }
}

void CPaneGrid::OnPaneDrop(WPARAM target) {
  if (!m_dragging || PaneModesOn()) return;
  m_dragStart = m_lastMove = GetTickCount();
  m_dragTarget = static_cast<int32_t>(target & 0xFF);
  ::SetCursor(::LoadCursorW(nullptr, IDC_ARROW));
  m_dragging = false;
  const int32_t source = m_dragSource;
  const int32_t dest = m_dragTarget;
  // A drop on the source itself, or on no slot, swaps nothing.
  if (source == dest || static_cast<intptr_t>(target) == -1) return;
  // Filler positions never swap.
  if (IsFixedPosition(source) || IsFixedPosition(dest)) return;
  CBasicVideoDlg* a = PaneAtPosition(source);
  CBasicVideoDlg* b = PaneAtPosition(dest);
  if (!a || !b) return;
  // Both rectangles are taken before either pane moves; the panes then trade display channels,
  // position entries and rectangles.
  RECT ra, rb;
  ::GetWindowRect(a->GetSafeHwnd(), &ra);
  ::GetWindowRect(b->GetSafeHwnd(), &rb);
  a->SetDisplayChannel(static_cast<uint8_t>(dest));
  b->SetDisplayChannel(static_cast<uint8_t>(source));
  m_positions[static_cast<size_t>(source)] = b;
  m_positions[static_cast<size_t>(dest)] = a;
  a->MoveWindow(rb, TRUE);
  b->MoveWindow(ra, TRUE);
}

LRESULT CPaneGrid::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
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
      // Default handling runs first, then the current page is laid out again for the new size.
      const LRESULT result = CWnd::WindowProc(msg, wParam, lParam);
      RelayoutCurrentPage();
      return result;
    }
    case WM_PAINT:
      OnPaint();
      return 0;
    default:
      break;
  }
  return CWnd::WindowProc(msg, wParam, lParam);
}
