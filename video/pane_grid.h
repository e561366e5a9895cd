// A window that shows a pool of video panes page by page in one of the split
// layouts: the pool and which pane stands at which position, layouts by show
// mode, paging, the selected pane, full screen, hit test, drag-to-swap and
// the background between the panes. The live-preview grid sits on it; the
// playback dialog sits on it the same way, with a pool that keeps its size.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/gdi/wingdi.h"
#include "platform/win/cwnd.h"
#include "video/basic_video_dlg.h"
#include "video/pane_grid_style.h"

// Posted by a grid to itself when a dragged pane is let go; wParam the
// target position or -1.
constexpr UINT WM_PANE_DROP = WM_USER + 5;

// What differs between the grids on this base.
struct PaneGridRules {
  // The pool grows (or shrinks) to whole pages with filler panes at each
  // layout change, pages forward only over whole pages and refuses a page
  // index it does not have: the live grid. Otherwise the pool keeps the size
  // it was created with and paging follows the page count alone.
  bool wholePages = false;
  // An owner configured for 6 channels lays 6 panes out as a plain 2 x 3
  // grid (the live grid); otherwise 6 panes are one large and five small.
  bool sixChannelLayout = false;
};

class CPaneGrid : public CWnd {
 public:
  explicit CPaneGrid(PaneGridRules rules) : m_rules(rules) {}
  ~CPaneGrid() override;

  // The pool: index = the pane's channel.
  size_t PoolSize() const { return m_panes.size(); }
  // The pane of a pool index, or null.
  CBasicVideoDlg* PaneAt(size_t index) const;
  // A request's list of pool indexes is no longer than the pool. A longer
  // one can only repeat or miss panes: it is refused whole, before it is
  // walked, so that a huge list cannot stall the page.
  bool FitsPool(const Json::Value& paneList) const { return paneList.size() <= PoolSize(); }
  // The pane standing at a position, or null.
  CBasicVideoDlg* PaneAtPosition(int position) const;
  // The channel of the pane at each position.
  std::vector<uint8_t> PaneOrder() const;
  // Every pane back at the position of its channel; nothing moves on the
  // screen before the next layout.
  void ResetPaneOrder();

  // Show modes 0 to 14; false (the layout kept) for any other value.
  bool ApplyShowMode(uint32_t showMode);
  uint8_t PanesPerPage() const { return m_panesPerPage; }
  uint8_t LayoutKind() const { return m_layoutKind; }
  // Pool size / Gcd(panes per page, pool size); 0 without a layout.
  int32_t PageCount() const;
  int32_t CurrentPage() const { return m_currentPage; }
  // Lay out the page before / after the page index (callers set the index
  // so that these show the page they want, and the index names it after).
  void ShowPrevPage();
  void ShowNextPage();
  void GotoPage(int32_t index);
  // Page 0 of the current layout.
  void ShowFirstPage();
  // The slot rectangles of the current layout over the padded client area
  // (the screen in full screen).
  std::vector<RECT> SlotRects();
  // Position of the current page's slot under a screen point, or -1.
  int HitTestPane(POINT screenPoint);

  // The pane of a pool index carries the selection; sound follows it. An
  // index outside the pool keeps the selection.
  void SelectPane(uint32_t index);
  uint8_t SelectedPosition() const { return m_selected; }

  // The connection with that device id has ended (the page logged out).
  virtual void OnConnectionEnded(int32_t deviceId);

  void SetFullScreen(bool on);
  bool IsFullScreen() const { return m_fullScreen; }
  void SetDoubleClickFullScreen(bool on) { m_doubleClickFullScreen = on; }
  bool IsDragging() const { return m_dragging; }

 protected:
  // The style the grid lays out and paints by.
  virtual const PaneGridStyle& GridStyle() const = 0;
  // A new pane of the pool (hidden), or null when it could not be made;
  // filler panes round the pool up to whole pages.
  virtual std::unique_ptr<CBasicVideoDlg> MakePane(size_t index, bool filler) = 0;
  // A pane drag may start (the owner's style allows it, no pane mouse mode).
  virtual bool DragAllowed() const { return false; }
  // The panes' mouse is taken by zoom or rectangle drawing.
  virtual bool PaneModesOn() const { return false; }
  // A position whose pane never moves; the filler panes' by default.
  virtual bool IsFixedPosition(int position) const;

  // Creates the (hidden) window over the owner's client area; false when it
  // could not be made.
  bool CreateGridWindow(HWND owner);
  // The brush and the layout of a style just read; without a valid show
  // mode a grid that has no layout yet takes the default one.
  void ApplyGridStyle(std::optional<uint32_t> showMode, const PaneGridDefaults& defaults);
  // Creates the channel panes, pane 0 selected; no page is laid out yet.
  void CreateChannelPanes();
  // Lays out the page the index names again (after a resize, a page change).
  void RelayoutCurrentPage();
  // Frees every pane whose connection has ended, whoever ended it (this
  // control's logout, another's, a release): before a start, so that it
  // really plays, and when a logout of this control ends one.
  virtual void StopEndedStreams();
  // Deletes the panes and the window while the owner's part still exists.
  void DestroyGrid();
  HWND OwnerWindow() const { return m_ownerWnd; }
  std::vector<std::unique_ptr<CBasicVideoDlg>>& Panes() { return m_panes; }
  // The look of a channel pane by the style: the video colour around and
  // behind the picture, the selection colour, a 1-pixel border, the title.
  PaneLook ChannelPaneLook() const;

  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

 private:
  RECT PaddedArea();
  bool CanLayOut() const;
  void ResizePanePool();
  // Hides every pane, then shows the panes from position `first` in the
  // slots; `stopAtPoolEnd` ends at the first position past the pool.
  void ShowPageFrom(int64_t first, bool stopAtPoolEnd);
  void OnPaint();
  // Drag-to-swap: a pane reports its press, the mouse moves, the button is
  // let go over the target, which is dropped on.
  void OnPaneClick(WPARAM displayChannel);
  void OnMouseMove();
  void OnLButtonUp();
  void OnPaneDrop(WPARAM target);

  const PaneGridRules m_rules;
  std::vector<std::unique_ptr<CBasicVideoDlg>> m_panes;
  std::vector<CBasicVideoDlg*> m_positions;  // the pane at each position
  HWND m_ownerWnd = nullptr;
  HBRUSH m_background = nullptr;
  uint8_t m_panesPerPage = 0;
  uint8_t m_layoutKind = 0;
  uint8_t m_selected = 0;
  int32_t m_currentPage = 0;
  bool m_fullScreen = false;
  RECT m_savedSize{};
  bool m_doubleClickFullScreen = false;
  bool m_dragging = false;
  int32_t m_dragSource = 0;
  int32_t m_dragTarget = 0;
  DWORD m_dragStart = 0;
  DWORD m_lastMove = 0;
};
