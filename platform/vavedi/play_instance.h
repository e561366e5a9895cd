// One play instance of the simulated player: its settings, its play buffer
// and, while playing, its render thread, which decodes each frame (of the
// simulated format: its test card; of a real camera: the camera's picture,
// camera_pictures.h), draws it, lets the draw callback draw over it, and
// then shows the whole picture in the bound window in one step. A live instance shows each frame as
// it comes; a record instance shows its frames at the times they carry, by its play clock
// (group_play.h): its own, or that of the synchronised group it was added to.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/gdi/wingdi.h"
#include "platform/sim/sim_frame.h"
#include "platform/vavedi/VaVediTestControl.h"
#include "platform/vavedi/camera_pictures.h"
#include "platform/vavedi/frame_queue.h"
#include "platform/vavedi/group_play.h"
#include "platform/vavedi/local_recorder.h"
#include "platform/vavedi/osd_table.h"

namespace vavedi_standin {

// Moving pictures under the cards, in every instance: a test and benchmark
// option of the simulated player for measuring what showing real video
// costs (every pixel changes from frame to frame). Off unless the
// environment has VAVEDI_TEST_MOVING_PICTURES=1 (for a process a test
// cannot reach, such as a browser's).
void SetMovingPictures(bool on);
bool MovingPictures();
// A paint that never ends, for measuring what one costs the other windows'
// pictures: with VAVEDI_TEST_STUCK_PAINT=1 in the environment, the first
// instance of the process to draw a frame also opens a window context on
// its window's top-level window (the control's) and keeps it, never
// drawing, until its render thread ends, as a context that was never
// released would; it plays on meanwhile. True once, for that instance.
bool HoldsPaintOpen();
// Until every render thread of the library has ended (true), or the timeout
// passed: a stopped instance's thread may still finish the picture it was
// decoding.
bool WaitRenderThreads(unsigned timeoutMs);
// Test control: each picture's decoding takes at least ms more (0: no longer).
void SetSlowPictures(unsigned ms);

class PlayInstance : public std::enable_shared_from_this<PlayInstance> {
 public:
  // About two seconds of video at 25 frames per second.
  static constexpr std::size_t kDefaultBufferFrames = 50;

  explicit PlayInstance(int kind);
  ~PlayInstance();
  PlayInstance(const PlayInstance&) = delete;
  PlayInstance& operator=(const PlayInstance&) = delete;

  int kind() const { return kind_; }
  // Gives a record instance its own play clock and a group its clock; called
  // once, right after construction.
  void InitClock();

  void SetVolume(int volume);
  int volume();
  void SetPlayWindow(HWND window);
  void SetNoticeTarget(HWND window, UINT message, void* user);
  void SetDrawCallback(VaVediDrawCallback callback, void* user);
  void SetCushion(bool on, int value);
  void SetSoundOpen(bool open);
  void SetKeepAspect(bool keep);
  // Digital zoom: source pixels cut away at each side (all 0: whole picture).
  void SetViewArea(int left, int right, int top, int bottom);

  // Starts the render thread (frames buffered before it are played). Again
  // after a stop, the instance plays anew. False when the render thread could
  // not be started: the instance is left as it was, not playing. A group
  // whose member's thread could not start stops all its members.
  bool Start();
  // Ends playing: frames are refused from here on, the buffer is emptied, and
  // the call returns once no drawing, draw callback or notice of the
  // instance can come any more: it waits for one in progress, not for the
  // decoding of a picture, after which the render thread ends by itself.
  // From the instance's own draw callback (on the render thread, or on the
  // thread of a repaint or a snapshot) it only asks the thread to end.
  void Stop();

  // The player's copy of a frame: VAVEDI_OK, VAVEDI_E_BUFFER_FULL, or
  // VAVEDI_E_FAIL once stopped. With renderOff the frame is copied, decoded
  // and counted at once, and nothing is drawn.
  int Input(const void* data, unsigned int length, bool renderOff);

  // Posts the notice to the window of SetNoticeTarget; false when there is
  // none or the post failed.
  bool PostNotice(int notice);

  // Play modes (VaVedi.h); false for an unknown mode or a live instance's
  // speed. On a member of a group only the resync acts; the group's own mode
  // sets the group's speed.
  bool SetPlayMode(int mode, int param);
  // Drops the buffered frames; the clock takes the time of the next ones.
  void ClearBuffer();
  // Record instances join a group (kind 4) and leave it. Joining a group
  // that plays starts the instance; when its render thread cannot start, it
  // stays out of the group (false).
  bool JoinGroup(PlayInstance& group);
  void LeaveGroup();
  // Before a destroy: a group lets its members go, a member leaves its group.
  void Detach();
  std::shared_ptr<PlaySync> sync();
  // Played time in ms: a group's clock, else the last frame shown.
  std::optional<std::int64_t> PlayedMs();

  // The clock's side (group_play.cpp); the member's lock only.
  MemberView View();
  // Frames up to target may show (nullopt: none now); wakes the render thread.
  void ApplyTarget(std::optional<std::int64_t> target, bool clearResync);
  void Wake();  // the manual clock moved
  // Until nothing is due that the render thread has not shown (a group: all
  // its members); false after the timeout.
  bool WaitCaughtUp(unsigned timeoutMs);

  // The last decoded frame; false when none was decoded yet, or since a
  // camera's stream was lost. A camera's picture is described by a header
  // of its size, channel, frame number and arrival.
  bool LastFrame(DaDedSimFrameHeader* out);
  // The last picture of a camera; null for the simulated format's frames.
  std::shared_ptr<const kysim::Picture> LastPicture();

  // On-screen text and local recording; the snapshot reads the play window.
  OsdTable& osd() { return osd_; }
  LocalRecorder& recorder() { return recorder_; }
  HWND playWindow();
  // The last frame as the play window shows it (bars, picture, the draw
  // callback's marks, on-screen text), drawn afresh at the window's size.
  // Empty before the first frame or without a window.
  kyplat::Pixels PictureNow();
  // Draws the last frame into the play window again, on the calling thread
  // (the window's owner painted over it); false, with nothing drawn, before
  // the first frame, when not playing, without a window or when its tree
  // shows nowhere.
  bool Redraw();

  void Describe(VaVediTestInstanceInfo* out);
  void SetBufferCapacity(std::size_t frames);
  void ClearPictureLatencies();
  // Until frames rendered + dropped reach count; false after the timeout.
  bool WaitFramesDone(std::uint64_t count, unsigned timeoutMs);
  // Until a Stop call is waiting for the render thread to end.
  bool WaitStopWaiting(unsigned timeoutMs);

 private:
  enum class State { Idle, Playing, Stopped };

  struct Settings {
    HWND window = nullptr;
    VaVediDrawCallback draw = nullptr;
    void* drawUser = nullptr;
    bool keepAspect = false;
    RECT cut{0, 0, 0, 0};  // left, top, right, bottom cuts of the source picture
  };

  class Canvas;
  struct Canvases;

  void RenderLoop();
  // The render thread's last work once its loop ended.
  void EndRendering();
  void RecordLoop();
  // The front frame's time, and whether it is the end of the stream.
  bool FrontTime(std::int64_t* ms, bool* isEnd) const;  // mu_ held
  bool CaughtUpLocked() const;                          // mu_ held
  // Whether the clock lies in a gap of what this instance plays, or past a
  // seek with nothing of the new place to show yet (mu_ held).
  bool ShowsNothingLocked() const;
  // Decodes and shows one frame; false when it did not decode.
  bool Render(const FrameQueue::Frame& frame, const Settings& settings, Canvases& canvases);
  // A camera's frame decoded: its picture, or none yet; false when it did
  // not decode. The loss notice forgets the picture.
  bool DecodeCamera(const FrameQueue::Frame& frame, HWND window, DaDedSimFrameHeader* header,
                    std::shared_ptr<const kysim::Picture>* picture);
  // Where the picture goes in a window's client area (between bars).
  static RECT PictureArea(const DaDedSimFrameHeader& header, const Settings& settings,
                          const RECT& client);
  // Draws the frame as its window shows it (bars, the picture, the on-screen
  // texts) into dc, a target of the client's size; drawMu_ held. picture:
  // a camera's, drawn in place of the card.
  void DrawFrame(HDC dc, const DaDedSimFrameHeader& header, const kysim::Picture* picture,
                 const Settings& settings, const RECT& client, Canvases& canvases);
  // Draws the frame's card (or the camera's picture) into the picture area
  // (width x height at `at`, dc's viewport origin there) and, when set, the
  // draw callback over it.
  void DrawPicture(HDC dc, POINT at, int width, int height, const DaDedSimFrameHeader& header,
                   const kysim::Picture* picture, const Settings& settings, Canvases& canvases);
  // A camera's frame or loss notice taken (mu_ held by lock).
  int InputCamera(std::unique_lock<std::mutex>& lock, const void* data, unsigned int length,
                  const DaDedCameraFrameHeader& camera, bool renderOff);
  // On the render thread: a notice, and the window's repaint, unless the
  // instance was stopped (the stop waits for one in progress: none follows).
  void Say(int notice);
  void Invalidate(HWND window);
  // What writing a frame to the recording did, told to the window.
  void TellRecorded(LocalRecorder::Written written);
  bool StopAsked();
  // Checks that the data is one whole frame; touches no member.
  static bool Decode(const void* data, std::size_t length, DaDedSimFrameHeader* out);
  // mu_ held; true for the first picture after none (VAVEDI_NOTICE_PICTURE).
  bool KeepLastFrame(const DaDedSimFrameHeader& header);
  void NotifyDone();  // mu_ held
  template <class Pred>
  bool WaitDone(std::unique_lock<std::mutex>& lock, unsigned timeoutMs, Pred pred);

  const int kind_;

  std::mutex mu_;
  std::condition_variable work_;  // frames or a stop for the render thread
  std::condition_variable done_;  // counts and stop state for test waits
  int doneWaiters_ = 0;
  State state_ = State::Idle;
  bool stopRequested_ = false;
  bool stopWaiting_ = false;
  int volume_ = 0;
  bool soundOpen_ = false;
  bool cushionOn_ = false;
  int cushionValue_ = 0;
  Settings settings_;
  FrameQueue queue_{kDefaultBufferFrames};
  FrameQueue::Frame scratch_;  // the copy of frames taken with rendering off
  bool moreDataAsked_ = false;

  // Record play.
  std::shared_ptr<PlaySync> sync_;  // own clock, or the group's; a group's own
  bool inGroup_ = false;
  bool resync_ = true;
  bool ended_ = false;
  bool hasTarget_ = false;
  std::int64_t target_ = 0;
  std::uint64_t wakeSeq_ = 0;
  bool rendering_ = false;
  bool refusedSinceAsk_ = false;  // a full buffer refused a frame: the device waits
  int playMode_ = 1;
  int playModeParam_ = 0;
  std::uint64_t skipped_ = 0;
  bool hasShown_ = false;  // taken out to be shown (the clock's view of the picture)
  bool stale_ = false;     // the picture on show is from before the last resync
  std::int64_t shownMs_ = 0;
  bool hasFrame_ = false;
  DaDedSimFrameHeader lastFrame_{};
  std::shared_ptr<const kysim::Picture> picture_;  // a camera's last picture
  bool cameraSkipping_ = false;  // a camera's frames wait for a key frame (one was refused)
  CameraDecoding camera_;        // the render thread's own
  const void* lastInput_ = nullptr;
  std::uint64_t taken_ = 0;
  std::uint64_t full_ = 0;
  std::uint64_t refused_ = 0;
  std::uint64_t rendered_ = 0;
  std::uint64_t dropped_ = 0;
  std::uint64_t drawn_ = 0;
  std::uint64_t drawCalls_ = 0;
  // A camera's pictures: arrival to drawn (test control).
  std::vector<std::uint32_t> latencyUs_;  // the last kLatencies, a ring
  std::uint64_t latencies_ = 0;
  std::uint64_t latencySumUs_ = 0;
  static constexpr std::size_t kLatencies = 4096;

  OsdTable osd_;
  // Shared with the recordings, which tell of their files from their own
  // threads, also after the instance has gone.
  const std::shared_ptr<NoticeSink> notices_ = std::make_shared<NoticeSink>();
  LocalRecorder recorder_{kind_ == VAVEDI_KIND_RECORD, notices_};

  // One drawing of the instance at a time: the render thread's frames, a
  // repaint's and a snapshot's, each with its draw callback call.
  std::mutex drawMu_;
  std::atomic<std::thread::id> drawing_{};  // the thread drawing off the render thread
  std::mutex runMu_;                        // serialises Start and Stop of other threads
  std::thread thread_;
  std::thread::id threadId_;
};

}  // namespace vavedi_standin
