// A local recording as real video: the card the player draws for each frame
// the instance takes, at the stream's size, encoded as MPEG-4 and muxed into
// AVI or MP4; or a camera's frames as they came, muxed without decoding
// (H.265, which AVI does not hold, into MP4 whatever the name); or, in the
// player's own format, the frames as received. Encoding and writing cost
// time (and a disk may stop answering), so they run on the recording's own
// thread: the stream's thread only hands over the frame's header (a
// camera's frame, or one in the player's own format: a copy of it) and
// never waits for it. An end takes no frame more and waits for none: the thread writes the
// frames taken before, closes the file and tells so. The file plays after an
// end and also when a write failed: MP4 is written as a fragment per frame,
// AVI frame by frame, and a failed write cuts the file back to the end of
// its last whole frame.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/sim/card_encoder.h"
#include "platform/sim/sim_frame.h"
#include "platform/sim/video_muxer.h"
#include "platform/vavedi/VaVedi.h"
#include "platform/vavedi/local_recorder.h"

namespace vavedi_standin {

class VideoRecording {
 public:
  // Frames that may wait for the recording's thread. While that many wait,
  // a frame taken replaces the newest waiting one, which is left out (the
  // frame before it lasts longer): the recording still ends with the last
  // frame taken before its end.
  static constexpr std::size_t kMaxWaiting = 50;
  // A camera's frames cannot be left out one by one (the next ones need
  // them): beyond this many waiting, those that come are left out up to the
  // next key frame, a whole group of pictures at a time.
  static constexpr std::size_t kMaxCameraWaiting = 250;

  // Frames in the player's own format, written as received, may wait as
  // many as a camera's and up to this many bytes; beyond, those that come
  // are left out as a camera's are, by whole groups of pictures.
  static constexpr std::size_t kMaxOwnFormatWaitingBytes = 64u << 20;

  // path: the file's Windows path, as the recording was started with it.
  // container: none for the player's own format.
  VideoRecording(std::unique_ptr<RecordOutput> output, std::string path,
                 std::optional<kysim::VideoContainer> container, bool recordedCards,
                 std::shared_ptr<NoticeSink> notices);
  ~VideoRecording();  // finishes the file when Finish was not called
  VideoRecording(const VideoRecording&) = delete;
  VideoRecording& operator=(const VideoRecording&) = delete;

  // Starts the recording's thread; false when the system refused one.
  bool Start();
  // A frame the instance took (a header and its payload); anything that is
  // not one whole frame is not recorded.
  void Take(const void* data, std::size_t length);
  // Ends the recording: frames taken from now on are left out. Its thread
  // writes those that wait, closes the file (or removes it when no frame
  // went into it), gives number (when not 0) its result (RecordingsClosing)
  // and posts VAVEDI_NOTICE_RECORD_CLOSED.
  void End(std::uint64_t number);
  // Ends it (when End was not called) and waits until the file is closed.
  // False when it could not be written, now or before.
  bool Finish();
  // The thread has closed the file (or never ran).
  bool done() const;
  bool failed() const;
  // The system's reason (an errno value) of its file's failed write; 0 when
  // unknown.
  int error() const;
  const std::string& path() const { return path_; }
  // Until every frame taken is written or the recording failed; false after
  // the timeout.
  bool WaitWritten(unsigned timeoutMs);

  // Test control: for the next ms milliseconds (0: no longer) no
  // recording's thread writes or closes anything; frames wait, as for a
  // writer that cannot keep up.
  static void HoldWriters(unsigned ms);
  // Test control: each frame's write takes at least ms (0: no longer), as
  // on a slow disk.
  static void SlowWriters(unsigned msPerFrame);

 private:
  struct Held {
    kysim::VideoPacket packet;
    std::int64_t ms = 0;  // time since the first frame
  };
  // A frame taken: a card's header, or a camera's whole frame; in the
  // player's own format, whatever came, whole.
  struct Taken {
    DaDedSimFrameHeader card{};
    std::vector<std::uint8_t> camera;
  };
  // A camera's frame held until the next one gives its duration.
  struct HeldCamera {
    std::vector<std::uint8_t> frame;
    bool key = false;
    std::int64_t ptsUs = 0;
    std::int64_t dtsUs = 0;
  };

  void Run();
  bool Record(const DaDedSimFrameHeader& frame);
  bool RecordAsReceived(const std::vector<std::uint8_t>& data);
  bool RecordCamera(std::vector<std::uint8_t>& frame);
  bool OpenCameraMuxer(const DaDedCameraFrameHeader& first, const std::vector<std::uint8_t>& frame);
  bool WriteHeldCamera(std::int64_t durationUs);
  // Writes the frame held back, now that its duration is known.
  bool WriteHeld(std::int64_t durationMs);
  bool OpenMuxer();
  // The file's header, the muxer's options of every recording.
  bool StartFile(kysim::VideoContainer container, const kysim::VideoStreamInfo& stream);
  // VAVEDI_OK, VAVEDI_E_WRITE, or VAVEDI_RECORD_EMPTY: no frame went into
  // the file, which is removed (an empty file plays nowhere).
  int EndFile();
  // Back to the end of the last whole frame, a file that still plays.
  void Cut();
  void Fail();

  const std::string path_;
  const bool ownFormat_;
  const kysim::VideoContainer container_;
  const bool recordedCards_;
  const std::shared_ptr<NoticeSink> notices_;

  mutable std::mutex mu_;
  std::condition_variable work_;
  std::condition_variable written_;
  std::deque<Taken> waiting_;
  bool groupSkipping_ = false;    // frames left out up to the next key frame
  std::size_t waitingBytes_ = 0;  // the player's own format: of the frames waiting
  bool finishing_ = false;
  std::uint64_t number_ = 0;  // given by End
  bool done_ = false;
  bool failed_ = false;
  bool reported_ = false;  // the failure's notice went out
  std::uint64_t taken_ = 0;
  std::uint64_t handled_ = 0;
  std::thread thread_;

  // The recording's thread alone (and Finish once it has ended).
  std::unique_ptr<RecordOutput> output_;
  kysim::CardEncoder encoder_;
  kysim::VideoMuxer muxer_;
  bool muxerOpen_ = false;
  int aviRate_ = 0;  // frames per second of an AVI's constant rate (a camera's: per 1000 s)
  std::int64_t lastSlot_ = -1;  // the AVI's last frame written (empty ones count)
  bool anyFrame_ = false;
  std::uint64_t lastTimeStampMs_ = 0;
  std::int64_t lastMs_ = 0;
  std::uint32_t lastFrameNumber_ = 0;
  std::int64_t periodMs_ = 40;  // one frame of the stream, from its last regular step
  std::unique_ptr<Held> held_;
  std::int64_t whole_ = 0;  // file bytes up to the end of the last whole frame
  bool ended_ = false;
  int endResult_ = VAVEDI_E_WRITE;
  std::uint64_t framesInFile_ = 0;
  std::vector<kysim::VideoPacket> packets_;
  // A camera's recording.
  bool camera_ = false;
  std::uint32_t cameraSession_ = 0;
  std::int64_t cameraStartUs_ = 0;  // the first frame's decode time: the file's 0
  kysim::VideoContainer cameraContainer_ = kysim::VideoContainer::kMp4;
  std::int64_t cameraPeriodUs_ = 40000;
  std::unique_ptr<HeldCamera> heldCamera_;
};

}  // namespace vavedi_standin
