// Local recording of one play instance: every frame the instance takes goes
// to the file of the running recording, written on the recording's own
// thread (video_recording.h). A name ending in ".avi" or ".mp4" gets real
// video of that container: the card the player draws for each frame,
// encoded as MPEG-4, or a camera's frames as they came. Any other name gets
// the frames as received, the player's own format. A camera's recording begins with
// the frames since the key frame before its start (kept while no recording
// runs), and ends by itself when the camera's stream is lost. A frame that
// cannot be written (the disk is full) ends the recording at once: the file
// keeps the whole frames written before it, still a file that plays, and is
// closed.
//
// A recording ends at once (a stop, a second start, the instance's end): no
// frame taken after that goes into its file, and no caller waits for the
// frames taken before, which its thread still writes. Once its file is whole
// and closed, VAVEDI_NOTICE_RECORD_CLOSED goes to the instance's notice
// window, and a stop's number answers what became of it (RecordingsClosing).
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/sim/callback_thread.h"
#include "platform/sim/video_muxer.h"
#include "platform/sys/new_file.h"
#include "platform/win/win32.h"

namespace vavedi_standin {

class VideoRecording;

// Where an instance's notices go (VaVediSetCallbackMessage). Its recordings
// keep it: a recording's file may be closed after the instance has gone.
class NoticeSink {
 public:
  void Set(HWND window, UINT message, void* user);
  void Get(HWND* window, UINT* message, void** user);
  // False when there is no window or the post failed.
  bool Post(int notice);
  std::uint64_t posted() const { return posted_.load(); }

 private:
  std::mutex mu_;
  HWND window_ = nullptr;
  UINT message_ = 0;
  void* user_ = nullptr;
  std::atomic<std::uint64_t> posted_{0};
};

// Creates the file of a recording, new, at a Windows path (UTF-8); not open
// when it could not be made.
kyplat::NewFile OpenRecordFile(const char* pathUtf8);

// The bytes of a recording's file on the recordings' disk: what would grow
// the file past the space left (LocalRecorder::SetSpaceLeft) is refused as
// on a full disk, after what still fits.
class RecordOutput final : public kysim::ReadableMuxOutput {
 public:
  explicit RecordOutput(kyplat::NewFile file) : file_(std::move(file)), fd_(file_.Release()) {}
  ~RecordOutput() override;
  RecordOutput(const RecordOutput&) = delete;
  RecordOutput& operator=(const RecordOutput&) = delete;

  bool Write(const std::uint8_t* data, std::size_t size) override;
  std::int64_t Seek(std::int64_t offset, int whence) override;
  std::int64_t Size() override { return size_; }
  std::size_t ReadAt(std::int64_t at, std::uint8_t* data, std::size_t size) override;
  // Cuts the file back to size bytes (where its last whole frame ends).
  void Cut(std::int64_t size);
  // Puts the file on its disk (its data, then its name) and closes it; on
  // its writer's thread, before the file is told whole. False when it could
  // not be synced or closed as written.
  bool Close();
  // Closes the file and removes it, as long as its name still leads to it.
  bool Remove();
  // The system's reason (an errno value) of the last failed write or close;
  // 0 when none failed, or the disk's own accounting refused (in tests).
  int error() const { return error_.load(std::memory_order_relaxed); }

 private:
  kyplat::NewFile file_;  // its folder and name, once the descriptor is fd_; for Remove
  int fd_;
  std::atomic<int> error_{0};
  std::int64_t pos_ = 0;
  std::int64_t size_ = 0;
};

// The recordings that have ended: the numbers their stops handed out, what
// became of each file, and the threads still writing one. Process-wide.
class RecordingsClosing {
 public:
  static RecordingsClosing& Get();

  // A new number (never 0) for a recording whose file is being finished.
  std::uint64_t Number();
  // The file of that number is closed (VAVEDI_OK whole, VAVEDI_E_WRITE after
  // a failed write) or removed (VAVEDI_RECORD_EMPTY).
  void Closed(std::uint64_t number, int result);
  // VAVEDI_RECORD_WRITING still being written; else what Closed said;
  // VAVEDI_E_FAIL unknown. Told once: a closed number is forgotten once
  // answered.
  int Result(std::uint64_t number);
  // Keeps an ended video recording until its thread has finished the file;
  // those that have are let go here.
  void Keep(std::shared_ptr<VideoRecording> recording);
  // Until every file of an ended recording is closed; false after the
  // timeout (0: no limit).
  bool WaitAll(unsigned timeoutMs = 0);
  // The library's end: until every file of an ended recording is closed, for
  // as long as their writers get on, however long that takes. Writers that
  // got no further for a while (a disk that does not answer: a network
  // share gone) are left to finish when they can, each file said in the
  // diagnostic log, and the library stays loaded for them. False when any
  // was left.
  bool FinishAll();
  // How long FinishAll waits for writers that get no further (test control);
  // 0: the default, kDefaultStuckMs.
  void SetStuckAfter(unsigned ms);
  static constexpr unsigned kDefaultStuckMs = kysim::CallbackThread::kDefaultDiskWaitMs;
  // A recording's thread wrote a frame.
  void WriterProgressed();
  // A kept recording's thread has finished (wakes WaitAll).
  void WriterDone();

 private:
  RecordingsClosing() = default;
  struct Impl;
  Impl& impl();
};

// A camera's frames since its last key frame: what a recording that starts
// now begins with, as one that began with a delta frame would not decode.
class CameraPreroll {
 public:
  // A whole camera frame; a key frame starts afresh.
  void Add(const void* data, std::size_t length, bool key);
  void Clear();
  const std::deque<std::vector<std::uint8_t>>& frames() const { return frames_; }

 private:
  // Beyond this (a long key-frame interval) the frames wait for the next key frame.
  static constexpr std::size_t kMaxFrames = 300;
  static constexpr std::size_t kMaxBytes = 16u << 20;

  std::deque<std::vector<std::uint8_t>> frames_;
  std::size_t bytes_ = 0;
  bool waitKey_ = true;
};

class LocalRecorder {
 public:
  enum class State : std::uint8_t { kNone, kRecording, kFailed, kStreamEnded, kSizeChanged };
  // What a frame written did to the recording.
  enum class Written : std::uint8_t { kOn, kStreamEnded, kSizeChanged };

  // recordedCards: the frames are recorded ones (the player's cards say
  // "Playback"). Notices go to the instance's sink.
  LocalRecorder(bool recordedCards, std::shared_ptr<NoticeSink> notices);
  ~LocalRecorder();  // ends a running recording as End does
  LocalRecorder(const LocalRecorder&) = delete;
  LocalRecorder& operator=(const LocalRecorder&) = delete;

  // The path is a Windows path; the file is made new (kyplat::CreateNewFile).
  // A running recording is ended first. False when the file cannot be
  // created, its name is taken or the path is refused.
  bool Start(const char* pathUtf8);

  struct Ended {
    // kRecording: it ended here, its file finished in the background and
    // told by its notice (and number); kFailed: it had ended on a failed
    // write, its file closed (no number); kNone: nothing recorded.
    State state = State::kNone;
    std::uint64_t number = 0;
  };
  // Ends the recording now, without waiting for its file; `numbered` gives
  // it a number to ask for its result with. After a stream's loss ended it,
  // the first End answers that ending.
  Ended End(bool numbered = true);
  // The frame the instance took, handed to the recording's thread (which
  // reports a failed write with its notice). kStreamEnded when it was a
  // camera's loss notice that ended the recording; kSizeChanged when it was
  // a camera's key frame of another size than the recording's, which ended
  // it (as a stop does) and begins the frames a new start records.
  Written Write(const void* data, std::size_t length);
  State state();
  // The system's reason (an errno value) of the write that ended the
  // recording, while state() says kFailed; 0 otherwise or when unknown.
  int error();
  // Until every frame taken so far is in the file or the recording ended
  // (true); false after the timeout.
  bool WaitWritten(unsigned timeoutMs);

  // Test control: local recordings may write that many more bytes in all,
  // then a write fails as on a full disk (after writing what still fits);
  // -1 (the default) for no limit.
  static void SetSpaceLeft(std::int64_t bytes);

 private:
  Ended EndLocked(bool numbered);  // mu_ held

  const bool recordedCards_;
  const std::shared_ptr<NoticeSink> notices_;
  std::mutex mu_;
  CameraPreroll preroll_;
  std::optional<Ended> streamEnded_;  // the recording the stream's loss or its new size ended
  bool resized_ = false;              // it was the size
  // The running recording's picture size (a camera's first key frame in it).
  std::optional<std::pair<int, int>> pictureSize_;
  // The running recording.
  std::shared_ptr<VideoRecording> video_;
};

}  // namespace vavedi_standin
