#include "platform/vavedi/play_instance.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <utility>

#include "platform/gdi/wingdi.h"
#include "platform/sim/test_card.h"

namespace vavedi_standin {

// An off-screen picture of the window's size: the card is drawn here and
// copied to the window in one step, so the window never shows half a card.
// Belongs to the render thread.
class PlayInstance::Canvas {
 public:
  ~Canvas() { Release(); }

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

 private:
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

  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ old_ = nullptr;
  int width_ = 0;
  int height_ = 0;
};

PlayInstance::PlayInstance(int kind) : kind_(kind) {}

PlayInstance::~PlayInstance() {
  if (!thread_.joinable()) return;
  // Last owner gone on the render thread itself (the instance was destroyed
  // from its own draw callback): the thread ends by itself.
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
  std::lock_guard lock(mu_);
  noticeWindow_ = window;
  noticeMessage_ = message;
  noticeUser_ = user;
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

void PlayInstance::Start() {
  {
    std::lock_guard lock(mu_);
    if (std::this_thread::get_id() == threadId_) {
      // Started again from its own draw callback: the loop just goes on.
      state_ = State::Playing;
      stopRequested_ = false;
      return;
    }
  }
  std::lock_guard run(runMu_);
  {
    std::lock_guard lock(mu_);
    if (state_ == State::Playing) return;
  }
  // A thread left by a stop from its own callback ends first (its stop was
  // asked for, so the join returns).
  if (thread_.joinable()) thread_.join();
  // The id is known before the thread can take a frame (it needs mu_), so a
  // stop from its first draw callback is recognised. The thread keeps the
  // instance alive while it runs: a destroy that cannot wait for it (from
  // its own callback) must not free what it uses.
  std::lock_guard lock(mu_);
  state_ = State::Playing;
  stopRequested_ = false;
  thread_ = std::thread([self = shared_from_this()] { self->RenderLoop(); });
  threadId_ = thread_.get_id();
}

void PlayInstance::Stop() {
  const bool onRenderThread = [&] {
    std::lock_guard lock(mu_);
    return std::this_thread::get_id() == threadId_;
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
  if (thread_.joinable()) thread_.join();
  std::lock_guard lock(mu_);
  stopWaiting_ = false;
  threadId_ = std::thread::id();
  queue_.Clear();
}

int PlayInstance::Input(const void* data, unsigned int length, bool renderOff) {
  std::lock_guard lock(mu_);
  lastInput_ = data;
  if (state_ == State::Stopped || data == nullptr || length == 0) {
    ++refused_;
    return VAVEDI_E_FAIL;
  }
  if (renderOff) {
    // The player's copy all the same; the frame is then done with.
    scratch_.resize(length);
    std::memcpy(scratch_.data(), data, length);
    ++taken_;
    recorder_.Write(data, length);
    DaDedSimFrameHeader header;
    if (Decode(scratch_.data(), scratch_.size(), &header)) {
      KeepLastFrame(header);
      ++rendered_;
    } else {
      ++dropped_;
    }
    NotifyDone();
    return VAVEDI_OK;
  }
  if (!queue_.Push(data, length)) {
    ++full_;
    return VAVEDI_E_BUFFER_FULL;
  }
  ++taken_;
  recorder_.Write(data, length);
  moreDataAsked_ = false;
  work_.notify_one();
  return VAVEDI_OK;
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

void PlayInstance::KeepLastFrame(const DaDedSimFrameHeader& header) {
  hasFrame_ = true;
  lastFrame_ = header;
}

void PlayInstance::RenderLoop() {
  Canvas canvas;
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
    const bool decoded = Render(frame, settings, canvas);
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
    if (askMore) PostNotice(VAVEDI_NOTICE_MORE_DATA);
    {
      std::lock_guard lock(mu_);
      if (decoded)
        ++rendered_;
      else
        ++dropped_;
      queue_.Recycle(std::move(frame));
      NotifyDone();
    }
  }
}

bool PlayInstance::Render(const FrameQueue::Frame& frame, const Settings& settings,
                          Canvas& canvas) {
  DaDedSimFrameHeader header;
  if (!Decode(frame.data(), frame.size(), &header)) return false;
  {
    std::lock_guard lock(mu_);
    KeepLastFrame(header);
  }
  RECT client;
  if (!settings.window || !GetClientRect(settings.window, &client) || client.right <= 0 ||
      client.bottom <= 0)
    return true;  // decoded; nowhere to show it
  HDC target = GetDC(settings.window);
  if (!target) return true;  // the window went away meanwhile
  const RECT& cut = settings.cut;
  const int visibleW = static_cast<int>(header.width) - cut.left - cut.right;
  const int visibleH = static_cast<int>(header.height) - cut.top - cut.bottom;
  const bool zoomed =
      (cut.left | cut.top | cut.right | cut.bottom) != 0 && visibleW > 0 && visibleH > 0;
  if (zoomed) {
    // The whole card at the size that puts the visible area on the window,
    // copied from the visible area's place; bounded so a tiny area cannot
    // ask for a huge picture.
    constexpr long long kMaxSide = 8192;
    const long long fullW = std::min(kMaxSide, 1LL * client.right * header.width / visibleW);
    const long long fullH = std::min(kMaxSide, 1LL * client.bottom * header.height / visibleH);
    thread_local Canvas zoomCanvas;
    HDC full = zoomCanvas.Prepare(static_cast<int>(fullW), static_cast<int>(fullH));
    HDC dc = full ? canvas.Prepare(client.right, client.bottom) : nullptr;
    if (dc) {
      kysim::DrawCard(full, static_cast<int>(fullW), static_cast<int>(fullH), header, false);
      const int x = static_cast<int>(1LL * cut.left * fullW / header.width);
      const int y = static_cast<int>(1LL * cut.top * fullH / header.height);
      BitBlt(dc, 0, 0, client.right, client.bottom, full, x, y, SRCCOPY);
      osd_.Draw(dc);
      if (BitBlt(target, 0, 0, client.right, client.bottom, dc, 0, 0, SRCCOPY)) {
        std::lock_guard lock(mu_);
        ++drawn_;
      }
    }
  } else if (HDC dc = canvas.Prepare(client.right, client.bottom)) {
    kysim::DrawCard(dc, client.right, client.bottom, header, settings.keepAspect);
    osd_.Draw(dc);
    if (BitBlt(target, 0, 0, client.right, client.bottom, dc, 0, 0, SRCCOPY)) {
      std::lock_guard lock(mu_);
      ++drawn_;
    }
  }
  if (settings.draw) {
    {
      std::lock_guard lock(mu_);
      ++drawCalls_;
    }
    try {
      settings.draw(target, header.width, header.height, settings.drawUser, 0, 0);
    } catch (...) {
      // The caller's code must not end the render thread.
    }
  }
  ReleaseDC(settings.window, target);
  return true;
}

bool PlayInstance::PostNotice(int notice) {
  HWND window;
  UINT message;
  void* user;
  {
    std::lock_guard lock(mu_);
    window = noticeWindow_;
    message = noticeMessage_;
    user = noticeUser_;
  }
  if (!window) return false;
  if (!PostMessageW(window, message, static_cast<WPARAM>(notice), reinterpret_cast<LPARAM>(user)))
    return false;
  std::lock_guard lock(mu_);
  ++notices_;
  return true;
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
  out->noticeWindow = noticeWindow_;
  out->noticeMessage = noticeMessage_;
  out->noticeUser = noticeUser_;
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
  out->noticesPosted = notices_;
  out->hasFrame = hasFrame_ ? 1 : 0;
  out->lastChannel = lastFrame_.channel;
  out->lastFrameNumber = lastFrame_.frameNumber;
  out->lastTimeStampMs = lastFrame_.timeStampMs;
  out->lastInputData = lastInput_;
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
  return WaitDone(lock, timeoutMs, [&] { return rendered_ + dropped_ >= count; });
}

bool PlayInstance::WaitStopWaiting(unsigned timeoutMs) {
  std::unique_lock lock(mu_);
  return WaitDone(lock, timeoutMs, [&] { return stopWaiting_; });
}

}  // namespace vavedi_standin
