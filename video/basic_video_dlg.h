// One video pane: a borderless child window that shows one channel of one
// device through a VaVedi play instance, and reports what happens to it to
// the page as pane events.
#pragma once

#include <json/value.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "platform/daded/DaDed.h"
#include "platform/gdi/gdiplus.h"
#include "platform/vavedi/VaVedi.h"
#include "platform/win/cwnd.h"
#include "video/show_static.h"

class CDeviceConnection;

// A rectangle that the render thread reads while the UI thread writes it.
struct SharedRect {
  std::atomic<int32_t> left{0}, top{0}, right{0}, bottom{0};
  RECT Get() const {
    return RECT{left.load(std::memory_order_relaxed), top.load(std::memory_order_relaxed),
                right.load(std::memory_order_relaxed), bottom.load(std::memory_order_relaxed)};
  }
  void Set(const RECT& r) {
    left.store(r.left, std::memory_order_relaxed);
    top.store(r.top, std::memory_order_relaxed);
    right.store(r.right, std::memory_order_relaxed);
    bottom.store(r.bottom, std::memory_order_relaxed);
  }
};

// One fisheye sub-view position: its centre as an offset from the picture
// centre, in a space of w x h for the whole render area (y grows upwards).
struct FishMark {
  std::atomic<int32_t> x{0}, y{0}, w{0}, h{0}, shown{0};
};

// Menu commands of the pane's context menu.
enum : UINT {
  kCmdAllMain = 30000,
  kCmdAllSub = 30001,
  kCmdAllMobile = 30002,
  kCmdMain = 30003,
  kCmdSub = 30004,
  kCmdMobile = 30005,
  kCmdExitFullScreen = 30006,
  kCmdShowBitRate = 30007,
};

// Messages of a pane's window.
constexpr UINT WM_PLAY_NOTIFY = 1027;          // from its play instance; wParam a notice
constexpr UINT WM_PANE_STATUS = WM_USER + 11;  // from itself; wParam an event code

// Window modes of a pane: which owner it serves.
enum : uint8_t { kPaneLive = 1, kPanePlayback = 2, kPaneEditor = 7 };

// Status codes of a stream that switch the loading picture on and off.
constexpr int kStatusConnecting = 201;
constexpr int kStatusConnected = 202;
constexpr int kLoadingPictureId = 223;
constexpr int kSignalGreenPictureId = 235;
constexpr int kSignalRedPictureId = 236;

// Report types that select on-screen text items of their own.
constexpr int32_t kOsdTypeBitRate = 208;
constexpr int32_t kOsdTypeResolution = 171218;
constexpr int kOsdSlotResolution = 34;
constexpr int kOsdSlotBitRate = 35;
constexpr int kOsdLetterSlots = 34;  // slots 0 to 33: event letters, laid out in a row

// One slot of the pane's on-screen text table.
struct OsdEntry {
  int32_t shown = 0;
  int32_t picture = 0;  // drawn by the pane itself instead of the play library
  VaVediOsdItem item{};
};

// The slot of a report type, -1 for a type without one; and back (0 for a
// slot without a type).
int OsdSlotOfType(int32_t reportType);
int32_t OsdTypeOfSlot(int slot);
// "%d bps" below 1024 bits per second, else "%4.2f Kbps".
std::string BitRateTextA(uint64_t bitsPerSecond);
std::u16string BitRateText(uint64_t bitsPerSecond);

class CBasicVideoDlg : public CWnd {
 public:
  CBasicVideoDlg();
  // Stops a stream that is still open first: no stream or draw callback may
  // reach a pane that is gone.
  ~CBasicVideoDlg() override;

  // Creates the pane's window (hidden) and its render child as children of
  // parent.
  bool CreatePane(HWND parent, uint8_t windowMode, HWND eventWindow, uint8_t channel);

  // 0 started (or a stream is already open), 3 no such connection, no play
  // instance, or the device refused the stream.
  int StartPreview(int32_t deviceId, int playType);
  // 0 closed (or nothing open), 3 no such connection (the play side is
  // released all the same).
  int StopPreview();
  int SetStreamType(uint32_t streamType);

  // Drawing and on-screen text.
  void SetOsdItem(int32_t reportType, bool shown, uint8_t red, uint8_t green, uint8_t blue,
                  bool picture);
  void RestoreOsdItems();
  void InvalidateTitleBar();
  void SetTimeText(const std::u16string& text);
  void ShowLogo(bool shown, int pictureId);
  // Slot 3 reads "A" instead of "M" with the second letter set.
  void SetSecondLetterSet(bool on);
  const OsdEntry& OsdAt(int slot) const { return m_osd[static_cast<size_t>(slot)]; }
  VaVediOsdItem PictureItem(int slot) const;
  CShowStaic& RenderChildWnd() { return m_render; }

  // Local recording and snapshots: JSON answers for the page.
  Json::Value StartLocalRecord();
  Json::Value StopLocalRecord();
  Json::Value CapturePicture();
  bool IsLocalRecording() const { return m_localRecording != 0; }
  const std::string& RecordFilePath() const { return m_recordFilePath; }
  // Mouse, digital zoom and the stream menu.
  void SetSelected(bool selected);
  void ToggleZoomMode();
  // The owner's rectangle request (it sets the picture's aspect itself).
  void SetRectMode(bool on);
  // 1 when the picture size is not known yet (nothing changed), else 0.
  int ApplyZoomRect(RECT rect, int renderWidth, int renderHeight);
  void ShowContextMenu(const Json::Value& options);
  bool ZoomMode() const { return m_zoomMode; }
  bool RectMode() const { return m_rectMode; }
  RECT DragRect() const { return m_dragRect.Get(); }
  RECT ZoomRect() const { return m_zoomRect; }

  // Fisheye views.
  std::u16string SetFishEyeMode(int32_t mode);
  int FishEyePtz(uint32_t ptzType, uint32_t speed, uint32_t flag);
  std::u16string GetFishEyeSelect();
  uint8_t SetFishEyePositions(const Json::Value& request);
  const FishMark& MarkAt(int i) const { return m_marks[static_cast<size_t>(i)]; }
  std::atomic<int32_t> m_marksActive{0};
  std::atomic<int32_t> m_linkMark{0};
  int32_t m_grabbedMark = -1;

  // Any thread.
  void PostPaneEvent(const Json::Value& data, int eventCode);

  bool HasStream() const { return PlayInstance() != 0; }
  VaVediHandle PlayInstance() const { return m_playInstance.load(std::memory_order_acquire); }
  DaDedHandle PreviewHandle() const { return m_previewHandle; }
  HWND RenderWindow() const { return m_render.GetSafeHwnd(); }
  const CShowStaic& RenderChild() const { return m_render; }

  // Members the owner writes directly after construction.
  uint8_t m_channel = 0;
  uint8_t m_displayChannel = 0;
  uint8_t m_windowMode = 0;
  HWND m_eventWindow = nullptr;
  int32_t m_deviceId = 0;
  uint32_t m_streamType = 0;
  DaDedHandle m_recordPlayHandle = 0;
  int32_t m_recordChannel = -1;
  bool m_inSyncGroup = false;
  bool m_selected = false;
  bool m_soundWanted = false;
  bool m_soundOpen = false;
  int32_t m_volume = 0;
  int32_t m_keepAspect = 0;
  int32_t m_cushion = 200;
  int32_t m_autoReconnect = 1;
  int32_t m_wireless = 0;
  int32_t m_statusPicture = 0;
  int32_t m_fishMode = 0;
  bool m_fishActive = false;
  bool m_bitrateShown = false;
  int32_t m_fullScreen = 0;

  // Drawing members (written by the owner before the window shows, or
  // between frames; the render thread reads only the picture table and the
  // signal pictures).
  uint8_t m_borderWidth = 0;
  uint32_t m_borderColour = 0xFF000000;     // ARGB, unselected
  uint32_t m_selectionColour = 0xFF000000;  // ARGB, selected
  int32_t m_titleShown = 0;
  int32_t m_titleHeight = 0;
  uint32_t m_titleColour = 0xFF000000;
  std::u16string m_titleText;
  std::u16string m_noVideoText;
  int32_t m_zeroChannel = 0;
  std::u16string m_timeText = u"0000-00-00 00:00:00";
  uint64_t m_bitRate = 0;
  int32_t m_pictureWidth = 0;
  int32_t m_pictureHeight = 0;
  uint8_t m_resolutionShown = 0;
  int32_t m_osdPosition = 0;
  int32_t m_secondLetterSet = 0;

  // Set by the grid around the stop and restart of a record split.
  uint8_t m_splitting = 0;

 protected:
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

 private:
  friend int OnPreviewData(const void* data, unsigned int length, void* user);
  friend void OnStreamStatus(int code, void* user);

  friend int OnPaneDraw(void* dc, int width, int height, void* user, int, int);

  LRESULT OnPlayMessage(WPARAM wParam, LPARAM lParam);
  // Mouse messages; true when the message is not passed on to the parent.
  bool OnMouse(UINT msg, WPARAM wParam, LPARAM lParam);
  void OnMenuCommand(UINT command);
  POINT RenderPoint(LPARAM lParam) const;
  SIZE RenderSize() const;
  // False when a release in zoom or rectangle mode is dropped unposted.
  bool ZoomRelease();
  void RectRelease();
  void FishMouse(uint32_t action, POINT p, float wheelDelta = 0.0F);
  bool GrabMark(POINT p);
  void DragMark(POINT p);
  void PostMarkPositions();
  // Render thread: the drag rectangle and the fisheye position marks.
  void DrawMarks(void* dc) const;
  void ReleasePlaySide();
  void OnPaint();
  void OnSize(int cx, int cy);
  void InitOsdTable();
  void LayoutLetters(int slot, bool showing);
  void ApplyLetters(int slot, bool showing);
  void SetPictureItem(int slot, const VaVediOsdItem* item);  // null clears
  void PostRecordEvent(int record);
  // The file name label of the pane ("CH01", "IP CH02", "W-CH02").
  std::string MediaLabel(const CDeviceConnection& connection) const;

  std::atomic<VaVediHandle> m_playInstance{0};
  DaDedHandle m_previewHandle = 0;
  CShowStaic m_render;

  std::array<OsdEntry, VAVEDI_OSD_SLOTS> m_osd;
  // Read by the render thread for every picture: guarded, briefly.
  mutable std::mutex m_pictureMu;
  std::array<VaVediOsdItem, VAVEDI_OSD_SLOTS> m_pictures{};
  std::unique_ptr<Gdiplus::Image> m_signalGreen;
  std::unique_ptr<Gdiplus::Image> m_signalRed;

  bool m_zoomMode = false;
  bool m_rectMode = false;
  bool m_skipNextRelease = false;
  SharedRect m_dragRect;
  RECT m_zoomRect{0, 0, 0, 0};
  std::array<FishMark, 4> m_marks;
  POINT m_lastMouse{0, 0};

  int32_t m_localRecording = 0;
  std::string m_recordFilePath;  // UTF-8
};

// DaDed's callbacks of live streams; user is the pane.
int OnPreviewData(const void* data, unsigned int length, void* user);
void OnStreamStatus(int code, void* user);
// VaVedi's draw callback (render thread): draws the pane's own marks and
// pictures over each rendered picture.
int OnPaneDraw(void* dc, int width, int height, void* user, int reserved1, int reserved2);
