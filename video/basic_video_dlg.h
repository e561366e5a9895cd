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
#include <optional>
#include <string>
#include <vector>

#include "platform/daded/DaDed.h"
#include "platform/gdi/gdiplus.h"
#include "platform/vavedi/VaVedi.h"
#include "platform/win/cwnd.h"
#include "video/pane_stream.h"
#include "video/show_static.h"

class CDeviceConnection;
class CMyMenu;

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
// How long a right click on a pane lets the page open its stream menu.
constexpr DWORD kMenuClickMs = 1000;

// Messages of a pane's window.
constexpr UINT WM_PLAY_NOTIFY = 1027;          // from its play instance; wParam a notice
constexpr UINT WM_PANE_STATUS = WM_USER + 11;  // from itself; wParam an event code
constexpr UINT WM_PANE_STREAM = WM_USER + 12;  // from its stream; wParam its status code
constexpr UINT WM_PANE_CLICK = WM_USER + 4;    // to its parent; wParam its display channel

// Window modes of a pane: which owner it serves.
enum : uint8_t { kPaneLive = 1, kPanePlayback = 2, kPaneEditor = 7 };

// What a pane's owner makes of it, fixed when the pane is created: the pane
// asks its role wherever the live grid, the playback dialog and the editors
// want something different of it.
struct PaneRole {
  uint8_t windowMode = 0;
  int32_t eventMainType = 0;           // "MainType" of its events; 0 leaves it out
  bool marksOverLiveVideo = false;     // its own draw callback on live video
  bool labelsChannel = false;          // the title bar names its channel
  bool showsRecordings = false;        // title, file names and folder follow the recorded channel
  bool reportsLocalRecording = false;  // local recording starts and stops are pane events
};
PaneRole PaneRoleFor(uint8_t windowMode);

// How a pane looks: its owner hands it over in one call.
struct PaneLook {
  uint8_t borderWidth = 0;
  uint32_t borderColour = 0xFF000000;     // ARGB, unselected
  uint32_t selectionColour = 0xFF000000;  // ARGB, selected
  uint32_t videoColour = 0xFF000000;      // ARGB, the render child's background
  bool titleShown = false;
  int32_t titleHeight = 0;
  uint32_t titleColour = 0xFF000000;  // ARGB
  std::u16string titleText;           // prefix of the channel label
  std::u16string noVideoText;         // the label while nothing plays
  bool zeroChannel = false;           // the label is the title text alone
  bool secondLetterSet = false;       // slot 3 reads "A" instead of "M"
  int32_t osdPosition = 0;            // 1 mirrors the event letters to the right
};

// The date and the time of day a recorded stream begins at or moves to.
struct RecordDate {
  uint16_t year = 0;
  uint8_t month = 0;
  uint8_t day = 0;
};
struct RecordClock {
  uint8_t hour = 0;
  uint8_t minute = 0;
  uint8_t second = 0;
  uint8_t reserved = 0;
};
DaDedSdkTime MakeSdkTime(const RecordDate& date, const RecordClock& clock);
// The rest of that day: its date at 23:59:59, the fourth time byte kept.
DaDedSdkTime EndOfDay(const RecordDate& date, uint8_t reserved);

// The device's kind of record-play speed control (device information).
enum : uint8_t { kSpeedControlNone = 0, kSpeedControlOnOff = 1, kSpeedControlLevels = 2 };
// The speed value the device is asked for in a play mode; 0 asks for every
// frame.
int MapDeviceSpeed(uint8_t speedKind, uint8_t playMode);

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
  // parent; the window mode gives the pane its role.
  bool CreatePane(HWND parent, uint8_t windowMode, HWND eventWindow, uint8_t channel);
  // Colours, border and title bar; before or after the window exists.
  void SetLook(const PaneLook& look);
  const PaneLook& Look() const { return m_look; }

  // 0 started (or a stream is already open), 3 no such connection, no play
  // instance, or the device refused the stream.
  int StartPreview(int32_t deviceId, int playType);
  // 0 closed (or nothing open), 3 no such connection (the play side is
  // released all the same).
  int StopPreview();
  int SetStreamType(uint32_t streamType);

  // Recorded video of a channel from a time of a day to the end of that day.
  // 0 started (or a stream is already open); 3 no such connection, no play
  // instance, or the device refused the play. In a synchronised group the
  // instance waits for the group to start it.
  int StartRecordPlay(bool syncGroup, int32_t deviceId, uint8_t channel, uint32_t recordTypeMask,
                      uint8_t streamType, bool fishEye, const RecordDate& date,
                      const RecordClock& clock);
  // Always 0; works also when the connection has gone.
  int StopRecordPlay();
  // The open stream's connection has ended, whoever ended it.
  bool StreamConnectionEnded() const;
  // A pane whose connection has ended is free: its stream, live or
  // recorded, is closed. True when there was one to close.
  bool StopEndedStream();
  // Moves the recorded stream to that time of that date; `clearBuffer`
  // drops what the player buffered.
  void SeekRecordPlay(bool clearBuffer, const RecordDate& date, const RecordClock& clock);
  // Play speed, with the device's speed control where it has one.
  void SetPlayMode(uint8_t playMode);
  // The device's side of a play mode alone.
  void UpdateDeviceSpeed(uint8_t playMode);

  // Settings the owner gives for the pane's streams; each applies to an open
  // stream where the player can take it at once.
  void SetCushion(int32_t cushion);
  void SetAutoReconnect(int32_t autoReconnect) { m_autoReconnect = autoReconnect; }
  void SetKeepAspect(int32_t keepAspect) { m_keepAspect = keepAspect; }
  void SetVolume(int32_t volume);
  // The page's sound request; sound plays only on the selected pane.
  void SetSoundWanted(bool wanted);
  void SetWireless(int32_t wireless) { m_wireless = wireless; }
  // Show the loading picture while the stream connects.
  void SetStatusPicture(bool on) { m_statusPicture = on ? 1 : 0; }
  void SetDisplayChannel(uint8_t position) { m_displayChannel = position; }
  // The recorded channel the pane names in its title and files; -1 none.
  void SetRecordChannel(int32_t channel) { m_recordChannel = channel; }
  // Set by the grid around the stop and restart of a record split.
  void SetSplitting(bool splitting) { m_splitting = splitting ? 1 : 0; }

  // Drawing and on-screen text.
  void SetOsdItem(int32_t reportType, bool shown, uint8_t red, uint8_t green, uint8_t blue,
                  bool picture);
  void RestoreOsdItems();
  void InvalidateTitleBar();
  void SetTimeText(const std::u16string& text);
  void ShowLogo(bool shown, int pictureId);
  // What the grid's timers read for the title bar and the on-screen text.
  void SetBitRate(uint64_t bitsPerSecond) { m_bitRate = bitsPerSecond; }
  void SetPictureSize(int width, int height) {
    m_pictureWidth = width;
    m_pictureHeight = height;
  }
  const OsdEntry& OsdAt(int slot) const { return m_osd[static_cast<size_t>(slot)]; }
  VaVediOsdItem PictureItem(int slot) const;
  CShowStaic& RenderChildWnd() { return m_render; }

  // Local recording and snapshots: JSON answers for the page. A stop ends
  // the recording at once and answers without waiting for its file; the
  // page hears Record 0 once the file is whole. A recording that ended
  // otherwise (its file could not be written, the pane's video ended) is
  // told by that event too; the page's next stop then answers with the
  // file's path, Code 3 when it could not be written.
  Json::Value StartLocalRecord();
  Json::Value StopLocalRecord();
  // Ends the running recording and goes on in a new file (a "SwitchTime"
  // split, a picture of a new size): the page hears the new piece's start,
  // not the end of the one before. False when the recording stays stopped
  // (its file could not be written, or the new one not be made).
  bool SplitLocalRecord();
  Json::Value CapturePicture();
  bool IsLocalRecording() const { return m_localRecording != 0; }
  const std::string& RecordFilePath() const { return m_recordFilePath; }
  // Mouse, digital zoom and the stream menu.
  void SetSelected(bool selected);
  // The owner shows the pane full screen: its menu offers the way back.
  void SetFullScreen(bool fullScreen) { m_fullScreen = fullScreen ? 1 : 0; }
  void ToggleZoomMode();
  // The owner's rectangle request (it sets the picture's aspect itself).
  void SetRectMode(bool on);
  // 1 when the picture size is not known yet (nothing changed), else 0.
  int ApplyZoomRect(RECT rect, int renderWidth, int renderHeight);
  void ShowContextMenu(const Json::Value& options);
  // True once for a person's right click that asked for the menu (the pane's
  // right-click event), while it is still the pane's latest input and less
  // than kMenuClickMs old: a page opens the menu only in answer to one.
  bool TakeMenuClick();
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
  bool MarksActive() const { return m_marksActive.load() != 0; }
  void ClearMarksActive() { m_marksActive.store(0); }
  void SetLinkMark(bool on) { m_linkMark.store(on ? 1 : 0); }
  bool LinkMark() const { return m_linkMark.load() != 0; }
  int32_t GrabbedMark() const { return m_grabbedMark; }  // -1: none

  // Any thread.
  void PostPaneEvent(const Json::Value& data, int eventCode);

  bool HasStream() const { return PlayInstance() != 0; }
  VaVediHandle PlayInstance() const { return m_playInstance.load(std::memory_order_acquire); }
  // The device's handle of the open stream; 0 without one.
  DaDedHandle PreviewHandle() const;
  // The device's handle of the open recorded stream; 0 without one.
  DaDedHandle RecordPlayHandle() const;
  // Record play state: what survives a stop (play mode, device speed,
  // record channel) and the last request.
  uint8_t PlayMode() const { return m_playMode; }
  bool DeviceSpeedOn() const { return m_deviceSpeedOn; }
  bool InSyncGroup() const { return m_inSyncGroup; }
  const RecordDate& PlayDate() const { return m_playDate; }
  const RecordClock& PlayClock() const { return m_playClock; }
  const DaDedRecordPlayStartInfo& RecordRequest() const { return m_recordRequest; }
  const std::u16string& TimeText() const { return m_timeText; }
  HWND RenderWindow() const { return m_render.GetSafeHwnd(); }
  const CShowStaic& RenderChild() const { return m_render; }

  // The pane's state as its owner and the page see it.
  const PaneRole& Role() const { return m_role; }
  uint8_t WindowMode() const { return m_role.windowMode; }
  uint8_t Channel() const { return m_channel; }
  uint8_t DisplayChannel() const { return m_displayChannel; }
  HWND EventWindow() const { return m_eventWindow; }
  int32_t DeviceId() const { return m_deviceId; }
  uint32_t StreamType() const { return m_streamType; }
  int32_t RecordChannel() const { return m_recordChannel; }
  bool IsSelected() const { return m_selected; }
  bool SoundWanted() const { return m_soundWanted; }
  bool SoundOpen() const { return m_soundOpen; }
  int32_t Volume() const { return m_volume; }
  int32_t KeepAspect() const { return m_keepAspect; }
  int32_t Cushion() const { return m_cushion; }
  int32_t AutoReconnect() const { return m_autoReconnect; }
  int32_t Wireless() const { return m_wireless; }
  int32_t StatusPicture() const { return m_statusPicture; }
  int32_t FishMode() const { return m_fishMode; }
  bool FishActive() const { return m_fishActive; }
  bool BitRateShown() const { return m_bitrateShown; }
  bool IsFullScreen() const { return m_fullScreen != 0; }
  uint64_t BitRate() const { return m_bitRate; }
  int32_t PictureWidth() const { return m_pictureWidth; }
  int32_t PictureHeight() const { return m_pictureHeight; }

 protected:
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  // Opens a stream: the play instance as `setup` asks, then the device's
  // side. The answers of StartPreview.
  int OpenStream(std::unique_ptr<PaneStream> stream, int32_t deviceId, const PlaySetup& setup);

 private:
  friend int OnPreviewData(const void* data, unsigned int length, void* user);
  friend int OnRecordData(const void* data, unsigned int length, void* user);
  friend void OnStreamStatus(int code, void* user);

  friend int OnPaneDraw(void* dc, int width, int height, void* user, int, int);

  LRESULT OnPlayMessage(WPARAM wParam, LPARAM lParam);
  // Mouse messages; true when the message is not passed on to the parent.
  bool OnMouse(UINT msg, WPARAM wParam, LPARAM lParam);
  void OnMenuCommand(UINT command);
  // The tracked menu's owner-drawn items; false when the message is not for it.
  bool OnMenuItem(UINT msg, LPARAM lParam);
  POINT RenderPoint(LPARAM lParam) const;
  SIZE RenderSize() const;
  // False when a release in zoom or rectangle mode is dropped unposted.
  bool ZoomRelease();
  void RectRelease();
  void FishMouse(uint32_t action, POINT p, float wheelDelta = 0.0F);
  // Keeps the cursor inside a rectangle of the pane's client area while a
  // press lasts; released by the release, a mode switch, hiding or the end.
  void ConfineCursor(const RECT& clientArea);
  void ReleaseCursor();
  bool GrabMark(POINT p);
  void DragMark(POINT p);
  void PostMarkPositions();
  // Render thread: the drag rectangle and the fisheye position marks.
  void DrawMarks(void* dc) const;
  void ReleasePlaySide();
  // The open stream when it is a recorded one.
  RecordPaneStream* RecordStream() const;
  // The speed-control kind of the pane's device; nothing without a connection.
  std::optional<uint8_t> SpeedKind() const;
  void OnPaint();
  void OnSize(int cx, int cy);
  void InitOsdTable();
  void SetSecondLetterSet(bool on);
  void LayoutLetters(int slot, bool showing);
  void ApplyLetters(int slot, bool showing);
  void SetPictureItem(int slot, const VaVediOsdItem* item);  // null clears
  void PostRecordEvent(int record);
  // The play instance's recording could not write its file.
  void OnLocalRecordFailed();
  // Ends the running recording with the pane's video (before the instance
  // goes); the page hears of it as of a stop.
  void EndLocalRecordWithVideo();
  // The player ended the recording itself, its stream lost: the page hears
  // of it as of a stop, and the recording goes on in a new file once the
  // picture is back (ResumeLocalRecord).
  void OnLocalRecordStreamEnded();
  // The stream's status (on the pane's thread): 202 is told to the page
  // with the player's first picture (TellPlaying).
  void OnStreamStatusCode(int code);
  // On the stream's thread: 201 and 203 go to the page at once and cancel a
  // 202 still waiting for its picture; 202 waits for it.
  void OnStreamStatusFromStream(int code);
  // Tells 202 (the loading picture goes, the video shows) once the stream
  // said so and the player has its picture: a snapshot then finds it.
  void TellPlaying();
  // The stream's picture comes (again).
  void OnStreamPlaying();
  // Starts the new piece of a recording the stream's loss ended, once the
  // picture is back and the page heard the ended piece's Record 0.
  void ResumeLocalRecord();
  // Ends the player's recording (VaVediStoplocalrecord's answer, *number its
  // file's); a file that could not be written whole is said, with the
  // system's reason.
  int StopRecorder(VaVediHandle instance, uint64_t* number) const;
  // The recording the player ended (VaVediStoplocalrecord's answer and
  // number): the page hears Record 0 once its file is whole, when `tell`.
  void AwaitRecordClosed(int stopResult, uint64_t number, bool tell);
  // A file of an ended recording is closed.
  void OnRecordClosed();
  // The file name label of the pane ("CH01", "IP CH02", "W-CH02").
  std::string MediaLabel(const CDeviceConnection& connection) const;

  PaneRole m_role = PaneRoleFor(0);
  PaneLook m_look;
  uint8_t m_channel = 0;
  uint8_t m_displayChannel = 0;
  HWND m_eventWindow = nullptr;
  int32_t m_deviceId = 0;
  uint32_t m_streamType = 0;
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
  const CMyMenu* m_menu = nullptr;  // the stream menu while it is tracked
  bool m_menuClick = false;         // the latest input is a right click...
  DWORD m_menuClickTime = 0;        // ... taken then (GetTickCount)
  std::u16string m_timeText = u"0000-00-00 00:00:00";
  uint64_t m_bitRate = 0;
  int32_t m_pictureWidth = 0;
  int32_t m_pictureHeight = 0;
  uint8_t m_splitting = 0;
  // The stream said 202; the page hears it with the picture. Guarded by
  // m_statusMu, which also keeps the stream's events in order with it.
  std::mutex m_statusMu;
  bool m_awaitPicture = false;
  RecordDate m_playDate;
  RecordClock m_playClock;
  DaDedRecordPlayStartInfo m_recordRequest{};
  uint8_t m_playMode = 1;
  bool m_deviceSpeedOn = false;

  std::atomic<VaVediHandle> m_playInstance{0};
  // The device's side of the open stream (the UI thread's alone).
  std::unique_ptr<PaneStream> m_stream;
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
  bool m_cursorConfined = false;
  SharedRect m_dragRect;
  RECT m_zoomRect{0, 0, 0, 0};
  std::array<FishMark, 4> m_marks;
  std::atomic<int32_t> m_marksActive{0};
  std::atomic<int32_t> m_linkMark{0};
  int32_t m_grabbedMark = -1;
  POINT m_lastMouse{0, 0};

  int32_t m_localRecording = 0;
  // How the last recording ended when it ended without the page's stop
  // (told to the page, not yet answered by a stop).
  enum class RecordEnd : uint8_t { kNone, kWhole, kFailed };
  RecordEnd m_recordEnded = RecordEnd::kNone;
  // A recording the stream's loss ended waits for the picture, which then
  // came: it goes on in a new piece (as a split) unless the page stopped it.
  enum class RecordResume : uint8_t { kNone, kAwaitPicture, kPictureBack };
  RecordResume m_recordResume = RecordResume::kNone;
  // Ended recordings whose files are still being finished.
  struct ClosingRecord {
    uint64_t number = 0;
    bool tell = false;  // the page hears Record 0 once it is closed
    std::string path;   // UTF-8
  };
  std::vector<ClosingRecord> m_closingRecords;
  std::string m_recordFilePath;  // UTF-8
};

// DaDed's callbacks of live streams; user is the pane.
int OnPreviewData(const void* data, unsigned int length, void* user);
void OnStreamStatus(int code, void* user);
// DaDed's data callback of recorded streams: 1 taken (or dropped: no pane,
// no play instance), 0 the player's buffer is full and the device keeps the
// frame to offer it again.
int OnRecordData(const void* data, unsigned int length, void* user);
// VaVedi's draw callback (render thread): draws the pane's own marks and
// pictures over each rendered picture.
int OnPaneDraw(void* dc, int width, int height, void* user, int reserved1, int reserved2);
