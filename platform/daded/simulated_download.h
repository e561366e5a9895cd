// One download handle: its own thread has the device read the segment (its
// test cards, encoded once), then transfers it at the device's rate into a
// video file under a temporary name ("<path>.part", made new), reporting
// progress through the download callback, and renames the file to its path
// only when it is complete, its data on the disk first, never over anything
// there. A stop, a failure or the end of the process leaves no file under
// the path. Everything of the file (writes, its end, its name, its removal)
// is done on the download's own thread, and a stop never waits for it: a
// thread stopped at its disk is left to finish on its own, its unfinished
// file is said in the log once it got no further for the library's disk
// wait, and its part file goes once the disk answers.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/daded/DaDed.h"
#include "platform/daded/device_profile.h"
#include "platform/daded/video_file.h"
#include "platform/sim/callback_thread.h"
#include "platform/sys/new_file.h"

namespace daded_standin {

struct DownloadStart {
  DaDedHandle handle = 0;
  DaDedHandle login = 0;
  std::shared_ptr<const DeviceProfile> device;
  std::uint32_t channel = 0;
  std::int64_t beginMs = 0;
  std::int64_t endMs = 0;
  std::u16string path;  // the Windows path of the file block
  DaDedDownloadCallback callback = nullptr;
  void* user = nullptr;
  bool manualPacing = false;
  int troubleKind = 0;  // DADED_TEST_DOWNLOAD_* of DaDedTestControl.h
  int troublePercent = 0;
};

class SimulatedDownload : public kysim::CallbackThread {
 public:
  explicit SimulatedDownload(const DownloadStart& start);
  ~SimulatedDownload() override;

  DaDedHandle handle() const { return start_.handle; }
  DaDedHandle login() const { return start_.login; }

  // The download's connection was stopped: it ends as when the device is
  // lost (DEVICE_LOST, then FAILED, on its own thread; on the caller's when
  // its writer was at its disk), then stops. Returns once no callback can
  // run, without waiting for the disk.
  void LoseConnection();
  void Step(int chunks);
  void SetManualPacing(bool manual);
  bool Resume();  // ends a planned stall

 protected:
  bool TakeNext(Clock::time_point* wakeAt) override;
  bool HasPending() const override;
  void OnStopping() override;
  void RunTaken() override;
  void OnEnd() override;
  void OnLeft() override;

 private:
  enum class Phase { Prepare, Transfer, Stalled, Done };
  struct Taken {
    enum Kind { kPrepare, kChunk, kStallNotice, kLost } kind = kPrepare;
  };

  // A callback of the download's thread (none once it was left).
  void Notify(int code, int value);
  void CallBack(int code, int value);
  void ReportReached();  // on the thread: the percent reached, if not yet reported
  // On the thread; error: the system's reason of a failed write, told with
  // DADED_DOWNLOAD_WRITE_ERROR.
  void EndWithFailure(int notice, int error = 0);
  // On the thread: closes and removes the part file, if any.
  void RemovePart();
  int Percent() const;               // mu_ held
  Clock::duration SentTime() const;  // mu_ held: the time the bytes sent take at the rate

  const DownloadStart start_;
  Phase phase_ = Phase::Prepare;
  bool manual_;
  long long steps_ = 0;
  bool connectionLost_ = false;
  bool stallNoticeDue_ = false;
  bool stallNoticed_ = false;
  Clock::time_point transferStart_;
  Clock::time_point stallSince_;
  std::uint64_t bytesSent_ = 0;
  std::size_t nextPacket_ = 0;
  int lastPercent_ = -1;  // the thread's own: the last percent reported
  Clock::time_point lastReportAt_;

  Taken taken_;  // the thread's own
  std::shared_ptr<const EncodedRecording> recording_;
  kyplat::NewFile part_;  // the thread's own: "<path>.part"
  VideoFileWriter writer_;
  bool fileOpen_ = false;
};

}  // namespace daded_standin
