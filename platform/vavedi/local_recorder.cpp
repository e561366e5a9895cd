/*
 * Records one instance's received frames to a file. LocalRecorder opens a new file, wraps it in a
 * RecordOutput and hands it to a VideoRecording, seeding it with the preroll of frames kept since
 * the last camera key frame. Write passes every frame on under mu_. It ends the recording itself
 * when the camera reports loss or a key frame brings a new picture size, and keeps that end for
 * the next End call. Ended recordings go to the process-wide RecordingsClosing, which keeps them
 * until their writer threads are done, joins them, and holds each numbered result until it is read
 * once.
 */
#include "platform/vavedi/local_recorder.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <list>
#include <map>
#include <optional>

#include "platform/sim/callback_thread.h"
#include "platform/sim/sim_frame.h"
#include "platform/sys/diag_log.h"
#include "platform/sys/drives.h"
#include "platform/sys/new_file.h"
#include "platform/sys/utf16.h"
#include "platform/vavedi/VaVedi.h"
#include "platform/vavedi/video_recording.h"

namespace vavedi_standin {
namespace {

// -1 means no limit; otherwise the bytes the test's disk still takes, lowered by every write that
// grows a file.
std::atomic<std::int64_t> g_spaceLeft{-1};

// How much of a write of `length` bytes the test's disk still takes.
std::size_t TakeSpace(std::size_t length) {
  std::int64_t left = g_spaceLeft.load();
  std::size_t fits = length;
  // Retried when another writer changed the count meanwhile; e.g. with 100 left, a 300-byte growth
  // takes 100 and leaves 0.
  do {
    if (left < 0) return length;
    fits =
        static_cast<std::size_t>(std::min<std::int64_t>(left, static_cast<std::int64_t>(length)));
  } while (!g_spaceLeft.compare_exchange_weak(left, left - static_cast<std::int64_t>(fits)));
  return fits;
}

// Closed results nobody asked for (their asker went) are forgotten, the
// oldest first, beyond this many.
constexpr std::size_t kMaxUnaskedResults = 4096;

}  // namespace

// Post reads these on other threads, hence the lock; a null window makes Post send nothing.
void NoticeSink::Set(HWND window, UINT message, void* user) {
  std::lock_guard lock(mu_);
  window_ = window;
  message_ = message;
  user_ = user;
}

void NoticeSink::Get(HWND* window, UINT* message, void** user) {
  std::lock_guard lock(mu_);
  *window = window_;
  *message = message_;
  *user = user_;
}

// The target is copied out under the lock, so the message is posted without holding it; posted_
// counts only messages PostMessageW accepted.
bool NoticeSink::Post(int notice) {
  HWND window;
  UINT message;
  void* user;
  Get(&window, &message, &user);
  if (!window) return false;
  if (!PostMessageW(window, message, static_cast<WPARAM>(notice), reinterpret_cast<LPARAM>(user)))
    return false;
  ++posted_;
  return true;
}

// results maps each number from Number to VAVEDI_RECORD_WRITING until Closed sets the result;
// closedOrder lists closed numbers oldest first, so unread results can be dropped.
struct RecordingsClosing::Impl {
  std::mutex mu;
  std::condition_variable changed;  // a writer has finished
  std::uint64_t next = 0;
  std::map<std::uint64_t, int> results;  // VAVEDI_RECORD_WRITING, then the result
  std::deque<std::uint64_t> closedOrder;
  std::list<std::shared_ptr<VideoRecording>> writing;
  // Those the library's end gave up waiting for: kept (their threads use
  // them) until they finish.
  std::list<std::shared_ptr<VideoRecording>> leftWriting;
  std::atomic<std::uint64_t> progress{0};  // frames and files the writers finished
  unsigned stuckMs = kDefaultStuckMs;
};

RecordingsClosing& RecordingsClosing::Get() {
  static auto* closing = new RecordingsClosing;  // writers may outlive exit
  return *closing;
}

// Never deleted, like the object Get returns; every member reaches the shared state through here.
RecordingsClosing::Impl& RecordingsClosing::impl() {
  static auto* impl = new Impl;
  return *impl;
}

// Numbers start at 1 and read VAVEDI_RECORD_WRITING until Closed gives the result.
std::uint64_t RecordingsClosing::Number() {
  Impl& d = impl();
  std::lock_guard lock(d.mu);
  const std::uint64_t number = ++d.next;
  d.results[number] = VAVEDI_RECORD_WRITING;
  return number;
}

// A number never handed out, already read or already dropped is ignored.
void RecordingsClosing::Closed(std::uint64_t number, int result) {
  Impl& d = impl();
  {
    std::lock_guard lock(d.mu);
    auto it = d.results.find(number);
    if (it == d.results.end()) return;
    it->second = result;
    d.closedOrder.push_back(number);
    // Past 4096 closed results the oldest are dropped; a later Result for one of them answers
    // VAVEDI_E_FAIL.
    while (d.closedOrder.size() > kMaxUnaskedResults) {
      d.results.erase(d.closedOrder.front());
      d.closedOrder.pop_front();
    }
  }
}

// A final result is answered once and then forgotten; a result still writing stays for the next
// ask.
int RecordingsClosing::Result(std::uint64_t number) {
  Impl& d = impl();
  std::lock_guard lock(d.mu);
  auto it = d.results.find(number);
  if (it == d.results.end()) return VAVEDI_E_FAIL;
  const int result = it->second;
  if (result != VAVEDI_RECORD_WRITING) {
    d.results.erase(it);
    // Every final result was pushed by Closed, so find meets it here.
    d.closedOrder.erase(std::find(d.closedOrder.begin(), d.closedOrder.end(), number));
  }
  return result;
}

namespace {

using Recordings = std::list<std::shared_ptr<VideoRecording>>;

bool AllDone(const Recordings& recordings) {
  return std::all_of(recordings.begin(), recordings.end(),
                     [](const auto& recording) { return recording->done(); });
}

// Moves the recordings whose threads have finished to *finished.
void TakeDone(Recordings* from, Recordings* finished) {
  // next is taken before the splice, because splicing moves it into the other list.
  for (auto it = from->begin(); it != from->end();) {
    auto next = std::next(it);
    if ((*it)->done()) finished->splice(finished->end(), *from, it);
    it = next;
  }
}

}  // namespace

// Each call also sweeps out recordings already done, so the lists do not grow with finished
// writers.
void RecordingsClosing::Keep(std::shared_ptr<VideoRecording> recording) {
  Impl& d = impl();
  Recordings finished;
  {
    std::lock_guard lock(d.mu);
    TakeDone(&d.writing, &finished);
    TakeDone(&d.leftWriting, &finished);
    d.writing.push_back(std::move(recording));
  }
  // Their threads have closed their files and are ending: joined at once.
  for (auto& done : finished) done->Finish();
}

// Counted without the lock: FinishAll only compares the count between its waits.
void RecordingsClosing::WriterProgressed() {
  impl().progress.fetch_add(1, std::memory_order_relaxed);
}

void RecordingsClosing::WriterDone() {
  Impl& d = impl();
  d.progress.fetch_add(1, std::memory_order_relaxed);
  { std::lock_guard lock(d.mu); }
  d.changed.notify_all();
}

// With timeoutMs 0 there is no wait and every recording is finished at once; otherwise false
// leaves everything in place when some writer is still not done at the timeout.
bool RecordingsClosing::WaitAll(unsigned timeoutMs) {
  Impl& d = impl();
  if (timeoutMs != 0) {
    std::unique_lock lock(d.mu);
    const bool allDone = d.changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
      return AllDone(d.writing) && AllDone(d.leftWriting);
    });
    if (!allDone) return false;
  }
  Recordings writing;
  {
    std::lock_guard lock(d.mu);
    // Taken out under the lock and finished outside it, so the joins in Finish do not hold mu
    // while Keep or WriterDone need it.
    writing.swap(d.writing);
    writing.splice(writing.end(), d.leftWriting);
  }
  for (auto& recording : writing) recording->Finish();
  return true;
}

// No overall limit: the wait goes on as long as progress moves within each stuckMs period. E.g.
// with stuckMs 5000 and a writer finishing a frame every 2 s, it waits to the end.
bool RecordingsClosing::FinishAll() {
  Impl& d = impl();
  Recordings finished;
  Recordings stuck;
  bool allFinished = true;
  {
    std::unique_lock lock(d.mu);
    std::uint64_t seen = d.progress.load(std::memory_order_relaxed);
    const auto stuckFor = std::chrono::milliseconds(d.stuckMs);
    // Waits while the writers get on, however long their work takes.
    while (!d.changed.wait_for(lock, stuckFor, [&] { return AllDone(d.writing); })) {
      const std::uint64_t now = d.progress.load(std::memory_order_relaxed);
      // No writer got further during a whole stuckMs: whatever is not done counts as stuck.
      if (now == seen) break;
      seen = now;
    }
    TakeDone(&d.writing, &finished);
    // The writers not done move to leftWriting, kept alive while their threads still use them.
    stuck.swap(d.writing);
    for (const auto& recording : stuck) {
      KY_LOG(kWarn, "player", "%s not finished: its writer got no further for %u ms",
             recording->path().c_str(), d.stuckMs);
    }
    d.leftWriting.splice(d.leftWriting.end(), stuck);
    allFinished = d.leftWriting.empty();
  }
  for (auto& done : finished) done->Finish();
  // A writer still runs this library's code.
  if (!allFinished) kysim::CallbackThread::KeepLibraryLoaded();
  // True only when no writer is left behind, counting those left by earlier calls.
  return allFinished;
}

void RecordingsClosing::SetStuckAfter(unsigned ms) {
  Impl& d = impl();
  std::lock_guard lock(d.mu);
  // 0 restores the default.
  d.stuckMs = ms == 0 ? kDefaultStuckMs : ms;
}

kyplat::NewFile OpenRecordFile(const char* pathUtf8) {
  // A null or empty path gives an unopened file, which Start takes as failure.
  if (!pathUtf8 || !*pathUtf8) return {};
  // A new file, never one already there or a link planted at the name; open
  // for reading as well: an AVI cut short is mended from its own header.
  return kyplat::CreateNewFile(kyplat::Utf8ToUtf16(pathUtf8));
}

RecordOutput::~RecordOutput() { Close(); }

// Writes at pos_ with pwrite, so Seek never touches the descriptor. The part of the growth past
// the space left is not written and the call answers false. E.g. pos_ 90, size_ 100, 30 bytes:
// growth 20; with 5 bytes left, 15 are refused and 15 written.
bool RecordOutput::Write(const std::uint8_t* data, std::size_t size) {
  if (fd_ < 0) return false;
  // Only what grows the file needs room on the disk.
  const std::int64_t end = pos_ + static_cast<std::int64_t>(size);
  const auto growth = static_cast<std::size_t>(std::max<std::int64_t>(end - size_, 0));
  const std::size_t refused = growth - TakeSpace(growth);
  std::size_t done = 0;
  while (done < size - refused) {
    const ssize_t w = ::pwrite(fd_, data + done, size - refused - done, pos_);
    // An interrupted write is retried; other errors go to error_, and they and a zero-byte write
    // stop the loop.
    if (w < 0 && errno == EINTR) continue;
    if (w < 0) error_.store(errno, std::memory_order_relaxed);
    if (w <= 0) break;
    done += static_cast<std::size_t>(w);
    pos_ += w;
    size_ = std::max(size_, pos_);
  }
  return done == size;
}

// Only pos_ moves. A position past the end is allowed; a later write there counts all the growth
// from size_ against the space left.
std::int64_t RecordOutput::Seek(std::int64_t offset, int whence) {
  std::int64_t at = -1;
  if (whence == SEEK_SET) at = offset;
  if (whence == SEEK_CUR) at = pos_ + offset;
  if (whence == SEEK_END) at = size_ + offset;
  // A negative position or unknown whence answers -1 and leaves pos_ as it was.
  if (fd_ < 0 || at < 0) return -1;
  pos_ = at;
  return at;
}

// Only shrinks: a size at or past size_ does nothing, and pos_ is pulled back inside the new end.
void RecordOutput::Cut(std::int64_t size) {
  if (fd_ < 0 || size >= size_) return;
  const int ignored = ::ftruncate(fd_, static_cast<off_t>(size));
  (void)ignored;
  size_ = size;
  pos_ = std::min(pos_, size_);
}

// Reads until size bytes, the file's end or an error; answers the bytes read, 0 once closed.
std::size_t RecordOutput::ReadAt(std::int64_t at, std::uint8_t* data, std::size_t size) {
  std::size_t done = 0;
  while (fd_ >= 0 && done < size) {
    const ssize_t r = ::pread(fd_, data + done, size - done, at + static_cast<std::int64_t>(done));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    done += static_cast<std::size_t>(r);
  }
  return done;
}

// A closed output answers true. The sync's error is kept over close's, and the name is synced only
// after a clean close.
bool RecordOutput::Close() {
  if (fd_ < 0) return true;
  // Its frames on the disk before its notice says the file is whole.
  int why = kyplat::SyncData(fd_);
  if (::close(fd_) != 0 && why == 0) why = errno;
  fd_ = -1;
  if (why != 0) {
    error_.store(why, std::memory_order_relaxed);
    return false;
  }
  file_.SyncName();
  return true;
}

// Closed first, so the descriptor is gone before the file is removed.
bool RecordOutput::Remove() {
  Close();
  return file_.Remove();
}

// Any value below -1 counts as -1, no limit; 0 makes every write that grows a file fail.
void LocalRecorder::SetSpaceLeft(std::int64_t bytes) {
  g_spaceLeft = std::max<std::int64_t>(bytes, -1);
}

// A key frame starts the preroll over. Frames before the first key are dropped, and passing either
// limit empties it until the next key frame, so the preroll is either empty or begins with a key
// frame.
void CameraPreroll::Add(const void* data, std::size_t length, bool key) {
  if (key) Clear();
  if (waitKey_ && !key) return;
  if (frames_.size() >= kMaxFrames || bytes_ + length > kMaxBytes) {
    Clear();
    return;
  }
  waitKey_ = false;
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  frames_.emplace_back(bytes, bytes + length);
  bytes_ += length;
}

void CameraPreroll::Clear() {
  frames_.clear();
  bytes_ = 0;
  waitKey_ = true;
}

LocalRecorder::LocalRecorder(bool recordedCards, std::shared_ptr<NoticeSink> notices)
    : recordedCards_(recordedCards), notices_(std::move(notices)) {}

// Destruction ends an active recording without a number.
LocalRecorder::~LocalRecorder() { End(false); }

// Any recording is ended first. The new one is built outside the lock, then installed and fed the
// preroll, so the file starts at the last key frame.
bool LocalRecorder::Start(const char* pathUtf8) {
  End(false);
  kyplat::NewFile file = OpenRecordFile(pathUtf8);
  if (!file.IsOpen()) return false;
  auto output = std::make_unique<RecordOutput>(std::move(file));
  // Any other name: the player's own format, the frames as received.
  std::optional<kysim::VideoContainer> container;
  if (kysim::VideoContainer named; kysim::ContainerOfName(pathUtf8, &named)) container = named;
  auto video = std::make_shared<VideoRecording>(std::move(output), pathUtf8, container,
                                                recordedCards_, notices_);
  // A failed start leaves the recorder with no recording.
  if (!video->Start()) return false;
  std::lock_guard lock(mu_);
  // A new recording clears any kept stream end.
  streamEnded_.reset();
  resized_ = false;
  pictureSize_.reset();
  video_ = std::move(video);
  // The preroll begins with a key frame: its size is the recording's.
  DaDedCameraFrameHeader first;
  if (!preroll_.frames().empty() &&
      DaDedCameraFrameParse(preroll_.frames().front().data(),
                            static_cast<unsigned>(preroll_.frames().front().size()), &first) &&
      first.width != 0 && first.height != 0) {
    pictureSize_.emplace(first.width, first.height);
  }
  for (const auto& frame : preroll_.frames()) video_->Take(frame.data(), frame.size());
  return true;
}

// When Write already ended the recording, answers that end once and clears it instead of ending
// again.
LocalRecorder::Ended LocalRecorder::End(bool numbered) {
  std::lock_guard lock(mu_);
  if (streamEnded_) {
    const Ended ended = *streamEnded_;
    streamEnded_.reset();
    resized_ = false;
    return ended;
  }
  return EndLocked(numbered);
}

LocalRecorder::Ended LocalRecorder::EndLocked(bool numbered) {
  // Taken out under the lock the frames are handed over under: no frame
  // reaches the recording after this.
  std::shared_ptr<VideoRecording> video = std::move(video_);
  Ended ended;
  if (!video) return ended;
  // A failed recording gets no number; one is asked for only when numbered.
  ended.state = video->failed() ? State::kFailed : State::kRecording;
  if (numbered && ended.state == State::kRecording)
    ended.number = RecordingsClosing::Get().Number();
  video->End(ended.number);
  RecordingsClosing::Get().Keep(std::move(video));
  return ended;
}

LocalRecorder::Written LocalRecorder::Write(const void* data, std::size_t length) {
  std::lock_guard lock(mu_);
  // A null frame changes nothing.
  if (!data) return Written::kOn;
  DaDedCameraFrameHeader camera;
  // Bytes that do not parse as a camera frame go straight to the recording, with no preroll or
  // size check.
  if (length <= UINT32_MAX && DaDedCameraFrameParse(data, static_cast<unsigned>(length), &camera)) {
    if ((camera.flags & DADED_CAMERA_LOST) != 0) {
      preroll_.Clear();
      // A loss with nothing recording only empties the preroll.
      if (!video_) return Written::kOn;
      // Ended whole, as a stop ends it; the next stop answers for it.
      streamEnded_ = EndLocked(true);
      resized_ = false;
      return Written::kStreamEnded;
    }
    // Kept even while recording, so a next piece can start at the last key frame.
    preroll_.Add(data, length, camera.keyFrame != 0);
    if (video_ && camera.keyFrame != 0 && camera.width != 0 && camera.height != 0) {
      const std::pair<int, int> size{camera.width, camera.height};
      // The first sized key frame sets the size when the preroll gave none.
      if (!pictureSize_) {
        pictureSize_ = size;
      } else if (*pictureSize_ != size) {
        // A file's header holds one picture size: the recording ends before
        // this key frame, which the preroll keeps for the next piece.
        streamEnded_ = EndLocked(true);
        // Tells state() to answer kSizeChanged rather than kStreamEnded.
        resized_ = true;
        return Written::kSizeChanged;
      }
    }
  }
  // A key frame of a new size never reaches the ended recording: the return above comes first.
  if (video_) video_->Take(data, length);
  return Written::kOn;
}

int LocalRecorder::error() {
  std::lock_guard lock(mu_);
  // 0 when nothing records or the recording has not failed.
  return video_ && video_->failed() ? video_->error() : 0;
}

LocalRecorder::State LocalRecorder::state() {
  std::lock_guard lock(mu_);
  // A stream end stays reported until End collects it.
  if (streamEnded_) return resized_ ? State::kSizeChanged : State::kStreamEnded;
  if (video_ && video_->failed()) return State::kFailed;
  return video_ ? State::kRecording : State::kNone;
}

// The recording is copied out so the wait runs without mu_, leaving Write free; with no recording
// it answers true at once.
bool LocalRecorder::WaitWritten(unsigned timeoutMs) {
  std::shared_ptr<VideoRecording> video;
  {
    std::lock_guard lock(mu_);
    video = video_;
  }
  return !video || video->WaitWritten(timeoutMs);
}

}  // namespace vavedi_standin
