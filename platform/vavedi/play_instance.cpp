#include "platform/vavedi/play_instance.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/sim/sim_frame.h"

#include "platform/gdi/wingdi.h"
#include "platform/sim/callback_thread.h"
#include "platform/sim/test_card.h"

namespace vavedi_standin {

// A memory bitmap of the render thread's: the texture of moving pictures.
class PlayInstance::Canvas {
 public:
  Canvas() = default;
  ~Canvas() { Release(); }
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  HDC Prepare(int width, int height) {
    if (dc_ && width == width_ && height == height_) return dc_;
    Release();
    dc_ = CreateCompatibleDC(nullptr);
    bitmap_ = CreateCompatibleBitmap(nullptr, width, height);
    if (!dc_ || !bitmap_) {
      Release();
      return nullptr;
    }
    old_ = SelectObject(dc_, bitmap_);
    width_ = width;
    height_ = height;
    return dc_;
  }

  void Release() {
    if (dc_) {
      SelectObject(dc_, old_);
      DeleteDC(dc_);
    }
    if (bitmap_) DeleteObject(bitmap_);
    dc_ = nullptr;
    bitmap_ = nullptr;
    old_ = nullptr;
    width_ = height_ = 0;
  }

 private:
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ old_ = nullptr;
  int width_ = 0;
  int height_ = 0;
};

// What drawing a frame keeps from frame to frame: only the moving
// pictures' texture, the stand-in for a decoder's pictures. The frame itself
// is drawn straight into its window, whose tree's picture shows no paint
// half done; a repaint and a snapshot draw it again from its header.
struct PlayInstance::Canvases {
  Canvas texture;
  int textureWidth = 0;
  int textureHeight = 0;
  CameraPainter painter;  // a camera's pictures
  // A window context kept open from frame to frame (HoldsPaintOpen), until
  // the render thread ends.
  HDC held = nullptr;
  HWND heldWindow = nullptr;

  Canvases() = default;
  Canvases(const Canvases&) = delete;
  Canvases& operator=(const Canvases&) = delete;
  ~Canvases() {
    if (held) ReleaseDC(heldWindow, held);
  }

  void Release() {
    texture.Release();
    textureWidth = textureHeight = 0;
    painter.Release();
  }
};

namespace {

constexpr std::uint32_t kCameraMagic = DADED_CAMERA_FRAME_MAGIC;

// The library's render threads, from their start to their very end (what
// they hold let go): a stop leaves one to finish its picture in progress.
struct RenderThreads {
  std::mutex mu;
  std::condition_variable ended;
  int live = 0;
};

RenderThreads& TheRenderThreads() {
  static auto* threads = new RenderThreads;  // threads may end during exit
  return *threads;
}

void RenderThreadStarts() {
  RenderThreads& t = TheRenderThreads();
  std::lock_guard lock(t.mu);
  ++t.live;
}

void RenderThreadEnded() {
  RenderThreads& t = TheRenderThreads();
  std::lock_guard lock(t.mu);
  --t.live;
  t.ended.notify_all();
}

std::atomic<bool>& MovingFlag() {
  static std::atomic<bool> on{[] {
    const char* value = std::getenv("VAVEDI_TEST_MOVING_PICTURES");
    return value && std::strcmp(value, "1") == 0;
  }()};
  return on;
}

}  // namespace

void SetMovingPictures(bool on) { MovingFlag().store(on, std::memory_order_relaxed); }

namespace {

std::atomic<unsigned> g_slowPicturesMs{0};

}  // namespace

void SetSlowPictures(unsigned ms) { g_slowPicturesMs = ms; }

bool WaitRenderThreads(unsigned timeoutMs) {
  RenderThreads& t = TheRenderThreads();
  std::unique_lock lock(t.mu);
  return t.ended.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return t.live == 0; });
}

bool HoldsPaintOpen() {
  static const bool asked = [] {
    const char* value = std::getenv("VAVEDI_TEST_STUCK_PAINT");
    return value && std::strcmp(value, "1") == 0;
  }();
  static std::atomic<bool> taken{false};
  return asked && !taken.exchange(true);
}

bool MovingPictures() { return MovingFlag().load(std::memory_order_relaxed); }

PlayInstance::PlayInstance(int kind) : kind_(kind) {}

void PlayInstance::InitClock() {
  std::shared_ptr<PlaySync> own;
  {
    std::lock_guard lock(mu_);
    if (kind_ == VAVEDI_KIND_SYNC_GROUP) {
      sync_ = std::make_shared<PlaySync>(true, weak_from_this());
    } else if (kind_ == VAVEDI_KIND_RECORD) {
      sync_ = std::make_shared<PlaySync>(false, weak_from_this());
      own = sync_;
    }
  }
  // The clock's lock comes before a member's, never inside it.
  if (own) own->Add(shared_from_this());
}

PlayInstance::~PlayInstance() {
  if (!thread_.joinable()) return;
  // Last owner gone on the render thread itself (its stop did not wait for
  // it, or it was destroyed from its own draw callback): the thread ends by
  // itself. Elsewhere the thread has ended (it owns the instance while it
  // runs).
  if (std::this_thread::get_id() == thread_.get_id())
    thread_.detach();
  else
    thread_.join();
}

void PlayInstance::SetVolume(int volume) {
  std::lock_guard lock(mu_);
  volume_ = volume;
}

int PlayInstance::volume() {
  std::lock_guard lock(mu_);
  return volume_;
}

void PlayInstance::SetPlayWindow(HWND window) {
  std::lock_guard lock(mu_);
  settings_.window = window;
}

void PlayInstance::SetNoticeTarget(HWND window, UINT message, void* user) {
  notices_->Set(window, message, user);
}

void PlayInstance::SetDrawCallback(VaVediDrawCallback callback, void* user) {
  std::lock_guard lock(mu_);
  settings_.draw = callback;
  settings_.drawUser = user;
}

void PlayInstance::SetCushion(bool on, int value) {
  std::lock_guard lock(mu_);
  cushionOn_ = on;
  cushionValue_ = value;
}

void PlayInstance::SetSoundOpen(bool open) {
  std::lock_guard lock(mu_);
  soundOpen_ = open;
}

void PlayInstance::SetKeepAspect(bool keep) {
  std::lock_guard lock(mu_);
  settings_.keepAspect = keep;
}

void PlayInstance::SetViewArea(int left, int right, int top, int bottom) {
  std::lock_guard lock(mu_);
  settings_.cut = RECT{left, top, right, bottom};
}

bool PlayInstance::Start() {
  if (kind_ == VAVEDI_KIND_SYNC_GROUP) {
    // A group plays its members from its one clock.
    std::shared_ptr<PlaySync> group;
    State before;
    {
      std::lock_guard lock(mu_);
      before = state_;
      state_ = State::Playing;
      group = sync_;
    }
    group->SetStarted(true);
    const auto members = group->Members();
    for (const auto& member : members) {
      if (member->Start()) continue;
      // A member without its render thread: neither the group nor any of
      // its members plays.
      group->SetStarted(false);
      for (const auto& m : members) m->Stop();
      std::lock_guard lock(mu_);
      state_ = before;
      return false;
    }
    group->Schedule();
    return true;
  }
  std::shared_ptr<PlaySync> own;
  if (kind_ == VAVEDI_KIND_RECORD) {
    {
      std::lock_guard lock(mu_);
      resync_ = true;
      ended_ = false;
      hasTarget_ = false;
      // An empty buffer at start has not run dry: the device is sending
      // already, and asking now would race the first frame into a second ask.
      moreDataAsked_ = queue_.Empty();
      if (!inGroup_) own = sync_;
    }
    if (own) own->SetStarted(true);
  }
  {
    std::lock_guard lock(mu_);
    if (std::this_thread::get_id() == threadId_) {
      // Started again from its own draw callback: the loop just goes on.
      state_ = State::Playing;
      stopRequested_ = false;
      return true;
    }
  }
  std::lock_guard run(runMu_);
  {
    std::lock_guard lock(mu_);
    if (state_ == State::Playing) return true;
  }
  // A thread a stop left to end by itself ends first (its stop was asked
  // for: it ends once its picture in progress is done).
  if (thread_.joinable()) thread_.join();
  // The id is known before the thread can take a frame (it needs mu_), so a
  // stop from its first draw callback is recognised. The thread keeps the
  // instance alive while it runs: a destroy that cannot wait for it (from
  // its own callback) must not free what it uses.
  {
    std::lock_guard lock(mu_);
    const State before = state_;
    const bool stopRequestedBefore = stopRequested_;
    state_ = State::Playing;
    stopRequested_ = false;
    try {
      if (kysim::CallbackThread::PlannedStartFails()) {
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
      }
      RenderThreadStarts();
      try {
        thread_ = std::thread([self = shared_from_this()]() mutable {
          self->RenderLoop();
          self->EndRendering();
          self.reset();  // the instance may end here, on its own thread
          RenderThreadEnded();
        });
      } catch (...) {
        RenderThreadEnded();
        throw;
      }
      threadId_ = thread_.get_id();
      return true;
    } catch (const std::system_error&) {
      // The system has no thread left: the instance stays as it was, not
      // playing, and the caller is told.
      state_ = before;
      stopRequested_ = stopRequestedBefore;
      threadId_ = std::thread::id();
    }
  }
  if (own) own->SetStarted(false);
  return false;
}

void PlayInstance::Stop() {
  if (kind_ == VAVEDI_KIND_SYNC_GROUP) {
    std::shared_ptr<PlaySync> group;
    {
      std::lock_guard lock(mu_);
      state_ = State::Stopped;
      group = sync_;
    }
    group->SetStarted(false);
    for (const auto& member : group->Members()) member->Stop();
    return;
  }
  if (kind_ == VAVEDI_KIND_RECORD) {
    std::shared_ptr<PlaySync> own;
    {
      std::lock_guard lock(mu_);
      if (!inGroup_) own = sync_;
    }
    if (own) own->SetStarted(false);
  }
  const bool onRenderThread = [&] {
    std::lock_guard lock(mu_);
    // A repaint or a snapshot runs the draw callback on the window's thread:
    // from there too the render thread cannot be waited for.
    return std::this_thread::get_id() == threadId_ || std::this_thread::get_id() == drawing_;
  }();
  if (onRenderThread) {
    // Joining itself is impossible; the loop ends after this callback.
    std::lock_guard lock(mu_);
    state_ = State::Stopped;
    stopRequested_ = true;
    queue_.Clear();
    return;
  }
  std::lock_guard run(runMu_);
  {
    std::lock_guard lock(mu_);
    state_ = State::Stopped;
    stopRequested_ = true;
    queue_.Clear();
    stopWaiting_ = thread_.joinable();
    work_.notify_all();
    done_.notify_all();
  }
  // What the render thread shows or says (a drawing with its draw callback,
  // a notice, a repaint) it does under drawMu_ after a look at the stop: the
  // stop waits for the one in progress and none follows. It does not wait
  // for the decoding of a picture, which may take a while (and a logout of
  // 16 panes would wait for 16 of them): the thread ends after it by itself
  // and frees its decoder there (EndRendering); the library's end waits for
  // it (WaitRenderThreads).
  { std::lock_guard draw(drawMu_); }
  std::lock_guard lock(mu_);
  stopWaiting_ = false;
  queue_.Clear();
}

int PlayInstance::Input(const void* data, unsigned int length, bool renderOff) {
  std::unique_lock lock(mu_);
  lastInput_ = data;
  if (state_ == State::Stopped || data == nullptr || length == 0) {
    ++refused_;
    return VAVEDI_E_FAIL;
  }
  if (DaDedCameraFrameHeader camera; DaDedCameraFrameParse(data, length, &camera))
    return InputCamera(lock, data, length, camera, renderOff);
  if (renderOff) {
    // The player's copy all the same; the frame is then done with.
    scratch_.resize(length);
    std::memcpy(scratch_.data(), data, length);
    ++taken_;
    recorder_.Write(data, length);
    DaDedSimFrameHeader header;
    bool first = false;
    if (Decode(scratch_.data(), scratch_.size(), &header)) {
      first = KeepLastFrame(header);
      ++rendered_;
    } else {
      ++dropped_;
    }
    NotifyDone();
    lock.unlock();
    if (first) PostNotice(VAVEDI_NOTICE_PICTURE);
    return VAVEDI_OK;
  }
  if (!queue_.Push(data, length)) {
    ++full_;
    refusedSinceAsk_ = true;
    return VAVEDI_E_BUFFER_FULL;
  }
  ++taken_;
  recorder_.Write(data, length);
  moreDataAsked_ = false;
  ++wakeSeq_;
  // Woken under the lock, the render thread would wait for it once more.
  lock.unlock();
  work_.notify_one();
  return VAVEDI_OK;
}

int PlayInstance::InputCamera(std::unique_lock<std::mutex>& lock, const void* data,
                              unsigned int length, const DaDedCameraFrameHeader& camera,
                              bool renderOff) {
  // Every frame goes to the recording, whatever becomes of its picture: a
  // file with a frame left out would not decode past it.
  const LocalRecorder::Written written = recorder_.Write(data, length);
  const bool lost = (camera.flags & DADED_CAMERA_LOST) != 0;
  int result = VAVEDI_OK;
  if (renderOff) {
    ++taken_;
    if (lost) {
      hasFrame_ = false;
      picture_.reset();
    }
    ++rendered_;
    NotifyDone();
  } else {
    // Frames of a session that ended are not worth showing; the loss
    // notice always gets in.
    if (lost) queue_.Clear();
    if (!lost && cameraSkipping_ && !camera.keyFrame) {
      ++full_;
      result = VAVEDI_E_BUFFER_FULL;
    } else if (!queue_.Push(data, length)) {
      // The frames after it need it: they wait for the next key frame.
      ++full_;
      cameraSkipping_ = true;
      result = VAVEDI_E_BUFFER_FULL;
    } else {
      cameraSkipping_ = false;
      ++taken_;
      ++wakeSeq_;
    }
  }
  lock.unlock();
  if (result == VAVEDI_OK && !renderOff) work_.notify_one();
  TellRecorded(written);
  return result;
}

void PlayInstance::TellRecorded(LocalRecorder::Written written) {
  if (written != LocalRecorder::Written::kOn) PostNotice(VAVEDI_NOTICE_RECORD_ENDED);
}

bool PlayInstance::Decode(const void* data, std::size_t length, DaDedSimFrameHeader* out) {
  if (length > UINT32_MAX || !DaDedSimFrameParse(data, static_cast<unsigned int>(length), out))
    return false;
  // Every payload byte is the frame number's low byte: a frame cut or mixed
  // with another one does not decode.
  // Word-wise without an early exit, so the compiler vectorises it: the check
  // costs about as much as reading the frame once.
  const auto* payload = static_cast<const std::uint8_t*>(data) + out->headerSize;
  const std::uint8_t expected = static_cast<std::uint8_t>(out->frameNumber & 0xFF);
  const std::uint64_t pattern = 0x0101010101010101ull * expected;
  const std::size_t words = out->payloadLength / 8;
  std::uint64_t diff = 0;
  for (std::size_t i = 0; i < words; ++i) {
    std::uint64_t word;
    std::memcpy(&word, payload + i * 8, 8);
    diff |= word ^ pattern;
  }
  for (std::size_t i = words * 8; i < out->payloadLength; ++i) diff |= payload[i] ^ expected;
  return diff == 0;
}

bool PlayInstance::KeepLastFrame(const DaDedSimFrameHeader& header) {
  const bool first = !hasFrame_;
  hasFrame_ = true;
  lastFrame_ = header;
  return first;
}

void PlayInstance::RenderLoop() {
  if (kind_ == VAVEDI_KIND_RECORD) {
    RecordLoop();
    return;
  }
  Canvases canvases;
  for (;;) {
    FrameQueue::Frame frame;
    Settings settings;
    {
      std::unique_lock lock(mu_);
      work_.wait(lock, [&] { return stopRequested_ || !queue_.Empty(); });
      if (stopRequested_) break;
      frame = queue_.Pop();
      settings = settings_;
    }
    const bool decoded = Render(frame, settings, canvases);
    bool askMore = false;
    {
      std::lock_guard lock(mu_);
      // A record instance asks for more data once its buffer ran dry.
      if (kind_ == VAVEDI_KIND_RECORD && queue_.Empty() && !moreDataAsked_ && !stopRequested_) {
        moreDataAsked_ = true;
        askMore = true;
      }
    }
    // Posted before the frame counts as done, so a test that waited for the
    // count finds the notice queued.
    if (askMore) Say(VAVEDI_NOTICE_MORE_DATA);
    bool waiters = false;
    {
      std::lock_guard lock(mu_);
      if (decoded)
        ++rendered_;
      else
        ++dropped_;
      queue_.Recycle(std::move(frame));
      waiters = doneWaiters_ > 0;
    }
    // After the lock, so a waiter woken does not wait for it once more.
    if (waiters) done_.notify_all();
  }
}

void PlayInstance::DrawPicture(HDC dc, POINT at, int width, int height,
                               const DaDedSimFrameHeader& header, const kysim::Picture* picture,
                               const Settings& settings, Canvases& canvases) {
  const RECT& cut = settings.cut;
  const int visibleW = static_cast<int>(header.width) - cut.left - cut.right;
  const int visibleH = static_cast<int>(header.height) - cut.top - cut.bottom;
  const bool zoomed =
      (cut.left | cut.top | cut.right | cut.bottom) != 0 && visibleW > 0 && visibleH > 0;
  const bool recorded = kind_ == VAVEDI_KIND_RECORD;
  // The whole card, over a moving picture when those are asked for.
  auto drawWhole = [&](int w, int h) {
    HDC texture = nullptr;
    if (MovingPictures())
      texture = canvases.texture.Prepare(w + kysim::kMovingSpan, h + kysim::kMovingSpan);
    if (!texture) {
      kysim::DrawCard(dc, w, h, header, false, recorded);
      return;
    }
    if (canvases.textureWidth != w || canvases.textureHeight != h) {
      kysim::DrawMovingTexture(texture, w + kysim::kMovingSpan, h + kysim::kMovingSpan);
      canvases.textureWidth = w;
      canvases.textureHeight = h;
    }
    const int offset = kysim::MovingOffset(header.frameNumber);
    BitBlt(dc, 0, 0, w, h, texture, offset, offset, SRCCOPY);
    kysim::DrawCardOver(dc, w, h, header, false, recorded);
  };
  if (picture) {
    // The camera's picture, its view area scaled to the picture area.
    canvases.painter.Draw(dc, *picture, cut, width, height);
  } else if (zoomed) {
    // The whole card at the size that puts the visible area on the picture,
    // placed so that the visible area's place lies on it; bounded so a tiny
    // area cannot ask for a huge card.
    constexpr long long kMaxSide = 8192;
    const long long fullW = std::min(kMaxSide, 1LL * width * header.width / visibleW);
    const long long fullH = std::min(kMaxSide, 1LL * height * header.height / visibleH);
    const int x = static_cast<int>(1LL * cut.left * fullW / header.width);
    const int y = static_cast<int>(1LL * cut.top * fullH / header.height);
    SetViewportOrgEx(dc, at.x - x, at.y - y, nullptr);
    drawWhole(static_cast<int>(fullW), static_cast<int>(fullH));
    SetViewportOrgEx(dc, at.x, at.y, nullptr);
  } else {
    drawWhole(width, height);
  }
  if (!settings.draw) return;
  {
    std::lock_guard lock(mu_);
    ++drawCalls_;
  }
  try {
    settings.draw(dc, width, height, settings.drawUser, 0, 0);
  } catch (...) {
    // The caller's code must not end the render thread.
  }
}

RECT PlayInstance::PictureArea(const DaDedSimFrameHeader& header, const Settings& settings,
                               const RECT& client) {
  // A zoomed picture is stretched over the window whatever the aspect.
  const bool zoomed =
      (settings.cut.left | settings.cut.top | settings.cut.right | settings.cut.bottom) != 0;
  return kysim::PictureRect(client.right, client.bottom, header.width, header.height,
                            settings.keepAspect && !zoomed);
}

void PlayInstance::DrawFrame(HDC dc, const DaDedSimFrameHeader& header,
                             const kysim::Picture* picture, const Settings& settings,
                             const RECT& client, Canvases& canvases) {
  const RECT area = PictureArea(header, settings, client);
  const int width = area.right - area.left;
  const int height = area.bottom - area.top;
  // Black bars around the picture.
  HBRUSH black = CreateSolidBrush(RGB(0, 0, 0));
  const RECT bars[] = {{0, 0, client.right, area.top},
                       {0, area.bottom, client.right, client.bottom},
                       {0, area.top, area.left, area.bottom},
                       {area.right, area.top, client.right, area.bottom}};
  for (const RECT& bar : bars)
    if (bar.left < bar.right && bar.top < bar.bottom) FillRect(dc, &bar, black);
  DeleteObject(black);
  if (width > 0 && height > 0) {
    // The picture and the draw callback's marks, in the picture's own
    // coordinates and kept to it, as the callback expects.
    SaveDC(dc);
    SetViewportOrgEx(dc, area.left, area.top, nullptr);
    IntersectClipRect(dc, 0, 0, width, height);
    DrawPicture(dc, POINT{area.left, area.top}, width, height, header, picture, settings, canvases);
    RestoreDC(dc, -1);
  }
  osd_.Draw(dc);
}

bool PlayInstance::DecodeCamera(const FrameQueue::Frame& frame, HWND window,
                                DaDedSimFrameHeader* header,
                                std::shared_ptr<const kysim::Picture>* picture) {
  DaDedCameraFrameHeader camera;
  if (frame.size() > UINT32_MAX ||
      !DaDedCameraFrameParse(frame.data(), static_cast<unsigned>(frame.size()), &camera))
    return false;
  if ((camera.flags & DADED_CAMERA_LOST) != 0) {
    // Nothing to show until the camera is back: the window shows its idle
    // look, and a repaint draws nothing over it.
    camera_.Reset();
    {
      std::lock_guard lock(mu_);
      hasFrame_ = false;
      picture_.reset();
    }
    Invalidate(window);
    return true;
  }
  if (!camera_.Decode(frame.data(), frame.size(), picture)) return false;
  if (!*picture) return true;  // taken; its picture comes with a later frame
  *header = DaDedSimFrameHeader{};
  header->magic = DADED_CAMERA_FRAME_MAGIC;
  header->headerSize = DADED_CAMERA_FRAME_HEADER_SIZE;
  header->streamType = camera.streamType;
  header->keyFrame = camera.keyFrame;
  header->channel = camera.channel;
  header->width = static_cast<std::uint16_t>(std::clamp((*picture)->width(), 0, 65535));
  header->height = static_cast<std::uint16_t>(std::clamp((*picture)->height(), 0, 65535));
  header->timeStampMs = camera.timeStampMs;
  header->frameNumber = camera.frameNumber;
  bool first = false;
  {
    std::lock_guard lock(mu_);
    picture_ = *picture;
    first = KeepLastFrame(*header);
  }
  if (first) Say(VAVEDI_NOTICE_PICTURE);
  return true;
}

bool PlayInstance::Render(const FrameQueue::Frame& frame, const Settings& settings,
                          Canvases& canvases) {
  if (const unsigned ms = g_slowPicturesMs.load())
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  DaDedSimFrameHeader header;
  std::shared_ptr<const kysim::Picture> picture;
  if (frame.size() >= sizeof(std::uint32_t) &&
      std::memcmp(frame.data(), &kCameraMagic, sizeof kCameraMagic) == 0) {
    if (!DecodeCamera(frame, settings.window, &header, &picture)) return false;
    if (!picture) return true;
  } else {
    if (!Decode(frame.data(), frame.size(), &header)) return false;
    bool first = false;
    {
      std::lock_guard lock(mu_);
      picture_.reset();
      first = KeepLastFrame(header);
    }
    if (first) Say(VAVEDI_NOTICE_PICTURE);
  }
  RECT client;
  if (!settings.window || !GetClientRect(settings.window, &client) || client.right <= 0 ||
      client.bottom <= 0)
    return true;  // decoded; nowhere to show it
  // A window that shows nowhere keeps nothing drawn into it: the texture
  // goes meanwhile, and the frame once it shows is drawn on its repaint.
  if (!kyplat::WindowPicturesShown(settings.window)) {
    canvases.Release();
    return true;
  }
  if (StopAsked()) return true;
  // A camera's picture is scaled before the drawing begins, which a stop
  // waits for.
  if (picture) {
    const RECT area = PictureArea(header, settings, client);
    canvases.painter.Scale(*picture, settings.cut, area.right - area.left, area.bottom - area.top);
  }
  // The frame goes straight into the window: its tree's picture shows no
  // paint half done, so nothing of it shows before the draw callback's
  // marks are on it.
  HDC dc = GetDC(settings.window);
  if (!dc) return true;  // the window went away meanwhile
  bool drawn = false;
  {
    std::lock_guard draw(drawMu_);
    if (!StopAsked()) {
      DrawFrame(dc, header, picture.get(), settings, client, canvases);
      drawn = true;
    }
  }
  ReleaseDC(settings.window, dc);
  if (drawn && !canvases.held && HoldsPaintOpen()) {
    canvases.heldWindow = GetAncestor(settings.window, GA_ROOT);
    canvases.held = GetDC(canvases.heldWindow);
  }
  if (drawn) {
    std::lock_guard lock(mu_);
    ++drawn_;
    if (picture) {
      // From the frame's arrival, on the wall clock its header's time is on.
      const auto nowUs = std::chrono::duration_cast<std::chrono::microseconds>(
                             std::chrono::system_clock::now().time_since_epoch())
                             .count();
      const auto us = static_cast<std::uint32_t>(std::clamp<std::int64_t>(
          nowUs - static_cast<std::int64_t>(header.timeStampMs) * 1000, 0, UINT32_MAX));
      if (latencyUs_.size() < kLatencies)
        latencyUs_.push_back(us);
      else
        latencyUs_[latencies_ % kLatencies] = us;
      ++latencies_;
      latencySumUs_ += us;
    }
  }
  return true;
}

void PlayInstance::EndRendering() {
  // The decoder and its pictures go here, not on the thread that stopped
  // the instance.
  camera_.Reset();
  std::lock_guard lock(mu_);
  threadId_ = std::thread::id();
}

bool PlayInstance::StopAsked() {
  std::lock_guard lock(mu_);
  return stopRequested_;
}

bool PlayInstance::Redraw() {
  Settings settings;
  DaDedSimFrameHeader header;
  std::shared_ptr<const kysim::Picture> picture;
  {
    std::lock_guard lock(mu_);
    if (!hasFrame_ || state_ != State::Playing || stopRequested_) return false;
    settings = settings_;
    header = lastFrame_;
    picture = picture_;
  }
  RECT client;
  if (!settings.window || !GetClientRect(settings.window, &client) || client.right <= 0 ||
      client.bottom <= 0 || !kyplat::WindowPicturesShown(settings.window))
    return false;
  HDC dc = GetDC(settings.window);
  if (!dc) return false;
  {
    // After a frame the render thread is drawing, never under it.
    std::lock_guard draw(drawMu_);
    Canvases canvases;
    drawing_ = std::this_thread::get_id();
    DrawFrame(dc, header, picture.get(), settings, client, canvases);
    drawing_ = std::thread::id();
  }
  ReleaseDC(settings.window, dc);
  return true;
}

bool PlayInstance::PostNotice(int notice) { return notices_->Post(notice); }

void PlayInstance::Say(int notice) {
  std::lock_guard draw(drawMu_);
  if (!StopAsked()) PostNotice(notice);
}

void PlayInstance::Invalidate(HWND window) {
  std::lock_guard draw(drawMu_);
  if (window && !StopAsked()) InvalidateRect(window, nullptr, TRUE);
}

kyplat::Pixels PlayInstance::PictureNow() {
  Settings settings;
  DaDedSimFrameHeader header;
  std::shared_ptr<const kysim::Picture> picture;
  {
    std::lock_guard lock(mu_);
    settings = settings_;
    header = lastFrame_;
    picture = picture_;
    if (!hasFrame_) return {};
  }
  RECT client;
  if (!settings.window || !GetClientRect(settings.window, &client) || client.right <= 0 ||
      client.bottom <= 0)
    return {};
  // Drawn afresh at the window's size, whatever the window shows now (it
  // may be hidden, covered or shown nowhere).
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(nullptr, client.right, client.bottom);
  kyplat::Pixels pixels;
  if (dc && bitmap) {
    HGDIOBJ old = SelectObject(dc, bitmap);
    {
      std::lock_guard draw(drawMu_);
      Canvases canvases;
      drawing_ = std::this_thread::get_id();
      DrawFrame(dc, header, picture.get(), settings, client, canvases);
      drawing_ = std::thread::id();
    }
    pixels = kyplat::ReadDcPixels(dc);
    SelectObject(dc, old);
  }
  if (dc) DeleteDC(dc);
  if (bitmap) DeleteObject(bitmap);
  return pixels;
}

HWND PlayInstance::playWindow() {
  std::lock_guard lock(mu_);
  return settings_.window;
}

bool PlayInstance::LastFrame(DaDedSimFrameHeader* out) {
  std::lock_guard lock(mu_);
  if (!hasFrame_) return false;
  *out = lastFrame_;
  return true;
}

std::shared_ptr<const kysim::Picture> PlayInstance::LastPicture() {
  std::lock_guard lock(mu_);
  return hasFrame_ ? picture_ : nullptr;
}

void PlayInstance::Describe(VaVediTestInstanceInfo* out) {
  std::lock_guard lock(mu_);
  *out = VaVediTestInstanceInfo{};
  out->kind = kind_;
  out->volume = volume_;
  out->playing = state_ == State::Playing ? 1 : 0;
  out->soundOpen = soundOpen_ ? 1 : 0;
  out->cushionOn = cushionOn_ ? 1 : 0;
  out->cushionValue = cushionValue_;
  out->keepAspect = settings_.keepAspect ? 1 : 0;
  out->playWindow = settings_.window;
  notices_->Get(&out->noticeWindow, &out->noticeMessage, &out->noticeUser);
  out->drawCallback = settings_.draw;
  out->drawUser = settings_.drawUser;
  out->bufferedFrames = static_cast<unsigned int>(queue_.Size());
  out->bufferCapacity = static_cast<unsigned int>(queue_.Capacity());
  out->framesTaken = taken_;
  out->framesFull = full_;
  out->framesRefused = refused_;
  out->framesRendered = rendered_;
  out->framesDropped = dropped_;
  out->framesDrawn = drawn_;
  out->drawCalls = drawCalls_;
  out->noticesPosted = notices_->posted();
  out->hasFrame = hasFrame_ ? 1 : 0;
  out->lastChannel = lastFrame_.channel;
  out->lastFrameNumber = lastFrame_.frameNumber;
  out->lastTimeStampMs = lastFrame_.timeStampMs;
  out->lastInputData = lastInput_;
  out->playMode = playMode_;
  out->playModeParam = playModeParam_;
  out->framesSkipped = skipped_;
  out->ended = ended_ ? 1 : 0;
  out->inGroup = inGroup_ ? 1 : 0;
  out->pictureLatencies = latencies_;
  if (latencies_ > 0) {
    out->pictureLatencyMeanUs = latencySumUs_ / latencies_;
    std::vector<std::uint32_t> sorted = latencyUs_;
    const std::size_t at = (sorted.size() * 99) / 100;
    std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(at),
                     sorted.end());
    out->pictureLatencyP99Us = sorted[std::min(at, sorted.size() - 1)];
  }
}

void PlayInstance::ClearPictureLatencies() {
  std::lock_guard lock(mu_);
  latencyUs_.clear();
  latencies_ = 0;
  latencySumUs_ = 0;
}

void PlayInstance::SetBufferCapacity(std::size_t frames) {
  std::lock_guard lock(mu_);
  queue_.SetCapacity(frames < 1 ? 1 : frames);
}

void PlayInstance::NotifyDone() {
  // Waking nobody costs a system call per frame on the feeding thread.
  if (doneWaiters_ > 0) done_.notify_all();
}

template <class Pred>
bool PlayInstance::WaitDone(std::unique_lock<std::mutex>& lock, unsigned timeoutMs, Pred pred) {
  ++doneWaiters_;
  const bool met = done_.wait_for(lock, std::chrono::milliseconds(timeoutMs), pred);
  --doneWaiters_;
  return met;
}

bool PlayInstance::WaitFramesDone(std::uint64_t count, unsigned timeoutMs) {
  std::unique_lock lock(mu_);
  return WaitDone(lock, timeoutMs, [&] { return rendered_ + dropped_ + skipped_ >= count; });
}

bool PlayInstance::WaitStopWaiting(unsigned timeoutMs) {
  std::unique_lock lock(mu_);
  return WaitDone(lock, timeoutMs, [&] { return stopWaiting_; });
}

}  // namespace vavedi_standin

namespace vavedi_standin {

bool PlayInstance::FrontTime(std::int64_t* ms, bool* isEnd) const {
  if (queue_.Empty()) return false;
  const FrameQueue::Frame& f = queue_.Front();
  DaDedSimFrameHeader h;
  if (DaDedSimEndParse(f.data(), static_cast<unsigned>(f.size()), &h)) {
    *isEnd = true;
  } else if (f.size() >= sizeof h) {
    std::memcpy(&h, f.data(), sizeof h);
    if (h.magic != DADED_SIM_FRAME_MAGIC) return false;
    *isEnd = false;
  } else {
    return false;
  }
  *ms = static_cast<std::int64_t>(h.timeStampMs);
  return true;
}

void PlayInstance::RecordLoop() {
  Canvases canvases;
  for (;;) {
    std::shared_ptr<PlaySync> clock;
    std::uint64_t seenSeq = 0;
    {
      std::lock_guard lock(mu_);
      if (stopRequested_) break;
      clock = sync_;
      seenSeq = wakeSeq_;
    }
    // Moves the clock (of the whole group) and hands out the times to show.
    const std::int64_t next = clock ? clock->Schedule() : kNever;
    FrameQueue::Frame show;
    bool haveShow = false, reachedEnd = false, askMore = false;
    Settings settings;
    {
      std::unique_lock lock(mu_);
      if (stopRequested_) break;
      std::uint64_t skipped = 0;
      while (!queue_.Empty() && hasTarget_ && !resync_) {
        std::int64_t ms = target_;
        bool isEnd = false;
        FrontTime(&ms, &isEnd);  // a frame that is not one shows now and is dropped
        if (ms > target_) break;
        if (isEnd) {
          queue_.Recycle(queue_.Pop());
          ended_ = true;
          reachedEnd = true;
          break;
        }
        // Frames the clock has passed are skipped; the last one due shows.
        if (haveShow) {
          queue_.Recycle(std::move(show));
          ++skipped;
        }
        show = queue_.Pop();
        haveShow = true;
        hasShown_ = true;
        stale_ = false;
        shownMs_ = ms;
      }
      skipped_ += skipped;
      if (!ended_ && state_ == State::Playing) {
        // Ask while the device still has room to fill: once the buffer is
        // half empty after it refused a frame, and whenever it ran dry.
        const bool low = queue_.Size() <= queue_.Capacity() / 2;
        if ((low && refusedSinceAsk_) || (queue_.Empty() && !moreDataAsked_)) {
          askMore = true;
          refusedSinceAsk_ = false;
          moreDataAsked_ = true;
        }
      }
      if (!haveShow && !reachedEnd && !askMore) {
        if (hasFrame_ && ShowsNothingLocked()) {
          // The pane shows what it plays: in a gap of its recording, or past
          // a seek into one, nothing (its window's idle look) rather than an
          // old picture.
          hasFrame_ = false;
          picture_.reset();
          const HWND window = settings_.window;
          NotifyDone();
          lock.unlock();
          Invalidate(window);
          continue;
        }
        if (skipped > 0) NotifyDone();
        auto woken = [&] { return stopRequested_ || wakeSeq_ != seenSeq; };
        if (next == kNever || ManualWall()) {
          work_.wait(lock, woken);
        } else {
          work_.wait_until(
              lock, std::chrono::steady_clock::time_point(std::chrono::milliseconds(next)), woken);
        }
        continue;
      }
      settings = settings_;
      rendering_ = true;
    }
    // Posted before the frame counts as done, so a test that waited for the
    // count finds the notice queued.
    if (askMore) Say(VAVEDI_NOTICE_MORE_DATA);
    const bool decoded = haveShow ? Render(show, settings, canvases) : true;
    if (reachedEnd) Say(VAVEDI_NOTICE_PLAY_ENDED);
    std::lock_guard lock(mu_);
    if (haveShow) {
      if (decoded)
        ++rendered_;
      else
        ++dropped_;
      queue_.Recycle(std::move(show));
    }
    rendering_ = false;
    NotifyDone();
  }
  std::lock_guard lock(mu_);
  rendering_ = false;
  NotifyDone();
}

MemberView PlayInstance::View() {
  std::lock_guard lock(mu_);
  MemberView v;
  v.active = state_ == State::Playing && kind_ == VAVEDI_KIND_RECORD;
  v.ended = ended_;
  v.resync = resync_;
  v.hasFront = FrontTime(&v.frontMs, &v.frontIsEnd);
  v.hasShown = hasShown_;
  v.shownMs = shownMs_;
  if (!v.hasFront && !queue_.Empty()) {
    v.hasFront = true;  // not a frame: shows (and is dropped) at once
    v.frontMs = hasTarget_ ? target_ : 0;
  }
  return v;
}

bool PlayInstance::ShowsNothingLocked() const {
  if (state_ != State::Playing || stopRequested_ || !hasTarget_ || resync_) return false;
  // At the end of its recordings a pane keeps its last picture, as a player
  // that finished does, unless that picture is from before a seek.
  if (ended_) return stale_;
  std::int64_t front = 0;
  bool isEnd = false;
  // A buffer still empty is data on its way, not a gap.
  if (!FrontTime(&front, &isEnd)) return false;
  if (isEnd) return stale_;
  return front > target_ + kGapMs && (stale_ || shownMs_ < target_ - kGapMs);
}

void PlayInstance::ApplyTarget(std::optional<std::int64_t> target, bool clearResync) {
  std::lock_guard lock(mu_);
  const bool wasBlocked = !hasTarget_ || resync_;
  const std::int64_t old = target_;
  hasTarget_ = target.has_value();
  if (target) target_ = *target;
  if (clearResync) resync_ = false;
  if (!hasTarget_ || resync_) return;
  // Wake the render thread only when something became due.
  std::int64_t front = 0;
  bool isEnd = false;
  const bool due = !queue_.Empty() && (!FrontTime(&front, &isEnd) || front <= target_);
  if ((due && (wasBlocked || front > old || target_ < old)) ||
      (hasFrame_ && ShowsNothingLocked())) {
    ++wakeSeq_;
    work_.notify_all();
  }
}

void PlayInstance::Wake() {
  std::lock_guard lock(mu_);
  ++wakeSeq_;
  work_.notify_all();
}

bool PlayInstance::CaughtUpLocked() const {
  if (rendering_ || (hasFrame_ && ShowsNothingLocked())) return false;
  if (state_ != State::Playing || queue_.Empty() || resync_ || !hasTarget_) return true;
  std::int64_t front = 0;
  bool isEnd = false;
  if (!FrontTime(&front, &isEnd)) return false;
  return front > target_;
}

bool PlayInstance::WaitCaughtUp(unsigned timeoutMs) {
  if (kind_ == VAVEDI_KIND_SYNC_GROUP) {
    const auto group = sync();
    group->Schedule();
    for (const auto& member : group->Members())
      if (!member->WaitCaughtUp(timeoutMs)) return false;
    return true;
  }
  if (auto clock = sync()) clock->Schedule();
  std::unique_lock lock(mu_);
  return WaitDone(lock, timeoutMs, [&] { return CaughtUpLocked(); });
}

bool PlayInstance::SetPlayMode(int mode, int param) {
  static constexpr int kModes[] = {1, 2, 3, 4, 16, 17, 18, 19, 20, 21, 22, 23};
  if (std::find(std::begin(kModes), std::end(kModes), mode) == std::end(kModes)) return false;
  std::shared_ptr<PlaySync> clock;
  bool member = false;
  {
    std::lock_guard lock(mu_);
    playMode_ = mode;
    playModeParam_ = param;
    if (kind_ != VAVEDI_KIND_RECORD && kind_ != VAVEDI_KIND_SYNC_GROUP) return true;
    clock = sync_;
    member = inGroup_;
  }
  if (kind_ == VAVEDI_KIND_RECORD && mode == 2) ClearBuffer();
  if (kind_ == VAVEDI_KIND_SYNC_GROUP && mode == 2) {
    for (const auto& m : clock->Members()) m->SetPlayMode(2, 0);
  }
  // A member plays at its group's speed.
  if (member) return true;
  const bool known = clock->SetMode(mode);
  if (kind_ == VAVEDI_KIND_SYNC_GROUP) {
    for (const auto& m : clock->Members()) m->Wake();
  } else {
    Wake();
  }
  return known;
}

void PlayInstance::ClearBuffer() {
  auto clear = [this] {
    std::lock_guard lock(mu_);
    queue_.Clear();
    if (kind_ == VAVEDI_KIND_RECORD) resync_ = stale_ = true;
    ++wakeSeq_;
    work_.notify_all();
  };
  if (auto clock = sync()) {
    clock->Locked(clear);
  } else {
    clear();
  }
}

bool PlayInstance::JoinGroup(PlayInstance& group) {
  if (kind_ != VAVEDI_KIND_RECORD || group.kind() != VAVEDI_KIND_SYNC_GROUP) return false;
  const std::shared_ptr<PlaySync> groupClock = group.sync();
  std::shared_ptr<PlaySync> own;
  {
    std::lock_guard lock(mu_);
    if (inGroup_) return sync_ == groupClock;
    own = sync_;
    sync_ = groupClock;
    inGroup_ = true;
    resync_ = true;
  }
  if (own) own->Remove(this);
  groupClock->Add(shared_from_this());
  bool groupPlaying = false;
  {
    std::lock_guard lock(group.mu_);
    groupPlaying = group.state_ == State::Playing;
  }
  if (groupPlaying && !Start()) {
    // It cannot play with the group: it leaves it again.
    LeaveGroup();
    return false;
  }
  Wake();
  return true;
}

void PlayInstance::LeaveGroup() {
  std::shared_ptr<PlaySync> group;
  {
    std::lock_guard lock(mu_);
    if (!inGroup_) return;
    group = sync_;
    inGroup_ = false;
    resync_ = true;
    sync_ = std::make_shared<PlaySync>(false, weak_from_this());
  }
  group->Remove(this);
  std::shared_ptr<PlaySync> own = sync();
  own->Add(shared_from_this());
  {
    std::lock_guard lock(mu_);
    if (state_ != State::Playing) return;
  }
  own->SetStarted(true);
  Wake();
}

void PlayInstance::Detach() {
  if (kind_ == VAVEDI_KIND_SYNC_GROUP) {
    for (const auto& member : sync()->Members()) member->LeaveGroup();
  } else if (kind_ == VAVEDI_KIND_RECORD) {
    LeaveGroup();
  }
}

std::shared_ptr<PlaySync> PlayInstance::sync() {
  std::lock_guard lock(mu_);
  return sync_;
}

std::optional<std::int64_t> PlayInstance::PlayedMs() {
  if (kind_ == VAVEDI_KIND_SYNC_GROUP) {
    const auto group = sync();
    if (auto t = group->ClockTime(WallNowMs())) return *t;
    // Ended or stopped: the last picture any member showed.
    std::optional<std::int64_t> last;
    for (const auto& member : group->Members()) {
      DaDedSimFrameHeader h;
      if (member->LastFrame(&h))
        last = std::max(last.value_or(0), static_cast<std::int64_t>(h.timeStampMs));
    }
    return last;
  }
  DaDedSimFrameHeader h;
  if (!LastFrame(&h)) return std::nullopt;
  return static_cast<std::int64_t>(h.timeStampMs);
}

}  // namespace vavedi_standin
