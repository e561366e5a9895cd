// The remote firmware upgrade of the simulated devices. The start reads the
// file the client chose (a Windows path through the drive table, a regular
// file of at most kMaxUpgradeFileBytes);
// the upgrade's own thread then uploads it in ten steps and reports each step
// through the callback, the device checks and writes it (or upgrades the IP
// cameras of the channel mask), and the last report ends it. Reports:
//   390 upload begins            391 upload finished        392 writing
//   393 done, the device restarts 394 upload progress, value = percent
//   395 not a firmware file of this device                    396 upload failed
//   397 writing failed           398 the cameras are done   399 a camera failed
//   402 camera progress, value = pointer to a camera report record (valid
//       during the call: u32 size 12, u32 percent at 4, i8 channel at 8)
//   764 this firmware is already installed
// A firmware file begins with "KYFW" followed by its version text; a file
// without one is not a firmware (395).
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/daded/DaDed.h"
#include "platform/sim/callback_thread.h"

namespace daded_standin {

constexpr std::uint64_t kMaxUpgradeFileBytes = 64ull << 20;

enum class UpgradeFailure : std::uint8_t { kNone, kUpload, kWrite, kCamera };

struct UpgradeStart {
  DaDedHandle handle = 0;
  DaDedHandle login = 0;
  DaDedUpgradeCallback callback = nullptr;
  void* user = nullptr;
  std::uint32_t upgradeType = 0;
  std::uint32_t channelMask = 0;
  std::uint32_t timeSleep = 0;
  bool cameras = false;       // an upgrade of the IP cameras of channelMask
  std::vector<int> channels;  // those cameras
  std::string deviceVersion;  // what the device runs now
  std::FILE* file = nullptr;  // owned from here on
  std::uint64_t fileSize = 0;
  UpgradeFailure failure = UpgradeFailure::kNone;
  bool manualPacing = false;
};

struct UpgradeProgress {
  std::uint64_t bytesRead = 0;
  int reports = 0;
  bool finished = false;
};

class SimulatedUpgrade : public kysim::CallbackThread {
 public:
  explicit SimulatedUpgrade(UpgradeStart start);
  ~SimulatedUpgrade() override;

  DaDedHandle handle() const { return start_.handle; }
  DaDedHandle login() const { return start_.login; }
  const UpgradeStart& start() const { return start_; }

  // That many more reports may go now (manual pacing).
  void Step(int reports);
  void SetManualPacing(bool manual);
  // The connection stopped: an upload fails (396); once the file is on the
  // device nothing more is reported.
  void LoginGone();
  UpgradeProgress Progress();

 protected:
  bool TakeNext(Clock::time_point* wakeAt) override;
  bool HasPending() const override { return !finished_ && (!manual_ || steps_ > 0); }
  void OnStopping() override { steps_ = 0; }
  void RunTaken() override;

 private:
  enum class Stage : std::uint8_t { kBegin, kUpload, kUploaded, kCheck, kWrite, kCameras, kEnd };
  struct Report {
    int code = 0;
    intptr_t value = 0;
    bool last = false;
    bool silent = false;  // nothing reaches the client
  };

  // The thread's own: advances the upgrade by one report.
  Report Next();

  UpgradeStart start_;
  bool manual_;
  long long steps_ = 0;
  Clock::time_point nextDue_;
  bool finished_ = false;
  bool loginGone_ = false;
  UpgradeProgress progress_;

  // The thread's own.
  Stage stage_ = Stage::kBegin;
  std::uint64_t read_ = 0;
  int step_ = 0;
  std::size_t camera_ = 0;
  int cameraStep_ = 0;
  std::vector<std::uint8_t> head_;
  std::uint8_t cameraRecord_[12] = {};
};

class UpgradeTable {
 public:
  static UpgradeTable& Get();

  // 0 unless the connection is logged in, runs no upgrade, the command is
  // sound and the file can be read.
  DaDedHandle Start(DaDedHandle login, const DaDedRemoteUpgradeCommand& command);
  // Returns once no report of it can follow (except from inside one).
  bool Stop(DaDedHandle upgrade);
  // The library calls these without its own lock held.
  void LoginStopped(DaDedHandle login);
  void StopAll();

  // Test control.
  void SetManualPacing(bool manual);
  int Step(DaDedHandle upgrade, int reports);  // 0: every upgrade
  void PlanFailure(UpgradeFailure failure);
  DaDedHandle Last();
  int OpenCount();
  bool Info(DaDedHandle upgrade, UpgradeStart* start, UpgradeProgress* progress, bool* open);
  std::shared_ptr<SimulatedUpgrade> FindOpen(DaDedHandle upgrade);
  std::shared_ptr<SimulatedUpgrade> FindAny(DaDedHandle upgrade);
  void ReleaseAllHolds();
  void Reset();  // after StopAll

 private:
  using UpgradeMap = std::map<DaDedHandle, std::shared_ptr<SimulatedUpgrade>>;

  void StopTaken(const std::vector<std::shared_ptr<SimulatedUpgrade>>& upgrades);

  std::mutex mu_;
  bool manualPacing_ = false;
  UpgradeFailure planned_ = UpgradeFailure::kNone;
  DaDedHandle last_ = 0;
  UpgradeMap open_;
  UpgradeMap stopping_;
  UpgradeMap all_;  // since the reset, for the test control
};

}  // namespace daded_standin
