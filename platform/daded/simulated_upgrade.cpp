/*
 * Simulates a remote firmware or camera upgrade. UpgradeTable::Start checks the request, opens the
 * client's file and starts a SimulatedUpgrade, whose thread calls Next for one report at a time,
 * at a fixed pace or per Step, and passes it to the callback. Next walks the stages: a begin
 * report, upload reports that read the file in ten chunks, an uploaded report, a check of the
 * file's head against the device's version, then write or per-camera reports, ending with a report
 * marked last. RunTaken publishes progress under the lock, and the table keeps open, stopping and
 * all upgrades by handle.
 */
#include "platform/daded/simulated_upgrade.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "platform/daded/library_state.h"
#include "platform/sys/regular_file.h"
#include "platform/sys/utf16.h"

namespace daded_standin {
namespace {

constexpr auto kReportPeriod = std::chrono::milliseconds(40);
constexpr int kUploadSteps = 10;
constexpr char kFirmwareMagic[] = "KYFW";
constexpr std::size_t kHeadBytes = 64;
constexpr std::uint32_t kCameraRecordSize = 12;

// Types 0, 3 and 7 take the write stage; every other type takes the camera stage.
bool IsDeviceUpgrade(std::uint32_t upgradeType) {
  return upgradeType == 0 || upgradeType == 3 || upgradeType == 7;
}

// The version text after the magic and its spaces: up to a zero byte, a line
// end or 32 bytes.
std::string FirmwareVersion(const std::vector<std::uint8_t>& head) {
  // Index 4 is just past the four-byte magic: a head reading KYFW, two spaces and 2.1 gives 2.1.
  std::size_t i = 4;
  while (i < head.size() && head[i] == ' ') ++i;
  std::string version;
  for (const std::size_t end = i + 32; i < head.size() && i < end; ++i) {
    const char c = static_cast<char>(head[i]);
    if (c == '\0' || c == '\n' || c == '\r') break;
    version.push_back(c);
  }
  return version;
}

}  // namespace

SimulatedUpgrade::SimulatedUpgrade(UpgradeStart start)
    : start_(std::move(start)), manual_(start_.manualPacing), nextDue_(Clock::now()) {}

// The file is still open here only if the upload did not finish and close it.
SimulatedUpgrade::~SimulatedUpgrade() {
  if (start_.file != nullptr) std::fclose(start_.file);
}

bool SimulatedUpgrade::TakeNext(Clock::time_point* wakeAt) {
  if (finished_) return false;
  // Under manual pacing only Step makes reports, and no wake time is set, so the thread waits
  // until it is woken.
  if (manual_) {
    if (steps_ <= 0) return false;
    --steps_;
    return true;
  }
  const Clock::time_point now = Clock::now();
  if (now < nextDue_) {
    *wakeAt = nextDue_;
    return false;
  }
  // Paced reports come at most every 40 ms, counted from when each one is taken.
  nextDue_ = now + kReportPeriod;
  return true;
}

SimulatedUpgrade::Report SimulatedUpgrade::Next() {
  bool loginGone;
  {
    std::lock_guard lock(mu_);
    loginGone = loginGone_;
  }
  switch (stage_) {
    case Stage::kBegin:
      stage_ = Stage::kUpload;
      return {390, 0, false};
    case Stage::kUpload: {
      if (loginGone) return {396, 0, true};
      // Ten reads cover the file: for 25 bytes the chunk is 3, eight reads of 3 reach 24, and a
      // ninth reads the last byte.
      const std::uint64_t chunk = (start_.fileSize + kUploadSteps - 1) / kUploadSteps;
      const std::uint64_t want = std::min(chunk, start_.fileSize - read_);
      std::vector<std::uint8_t> buffer(static_cast<std::size_t>(want));
      const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), start_.file);
      if (got != buffer.size()) return {396, 0, true};
      if (head_.size() < kHeadBytes) {
        head_.insert(head_.end(), buffer.begin(),
                     buffer.begin() + static_cast<long>(std::min(kHeadBytes - head_.size(), got)));
      }
      read_ += got;
      // The percent of the file read so far: 24 of 25 bytes gives 96.
      const int percent = static_cast<int>(read_ * 100 / start_.fileSize);
      // A planned upload failure strikes on the first report at or past half the file.
      if (start_.failure == UpgradeFailure::kUpload && percent >= 50) return {396, 0, true};
      if (read_ >= start_.fileSize) {
        // Uploaded: the client's file is free again, whatever the device
        // does next.
        std::fclose(start_.file);
        start_.file = nullptr;
        stage_ = Stage::kUploaded;
      }
      return {394, percent, false};
    }
    case Stage::kUploaded:
      stage_ = Stage::kCheck;
      return {391, 0, false};
    case Stage::kCheck: {
      // From here on the device works alone: with its connection gone it
      // tells nobody.
      if (loginGone) return {0, 0, true, true};
      // A firmware file names its version right after the magic.
      const bool firmware = head_.size() >= 4 &&
                            std::memcmp(head_.data(), kFirmwareMagic, 4) == 0 &&
                            !FirmwareVersion(head_).empty();
      // A head without the magic and a version ends the upgrade with one failure report; a version
      // equal to the device's ends it with a different one.
      if (!firmware) return {395, 0, true};
      if (FirmwareVersion(head_) == start_.deviceVersion) return {764, 0, true};
      stage_ = start_.cameras ? Stage::kCameras : Stage::kWrite;
      // The check sends no report of its own: the next stage's first report goes out in the same
      // turn.
      return Next();
    }
    case Stage::kWrite:
      if (loginGone) return {0, 0, true, true};
      // Writing takes two reports, the first and then the last, and the last is a failure only if
      // one was planned.
      if (step_++ == 0) return {392, 0, false};
      if (start_.failure == UpgradeFailure::kWrite) return {397, 0, true};
      return {393, 0, true};
    case Stage::kCameras: {
      if (loginGone) return {0, 0, true, true};
      // After the last listed channel, a final report ends the upgrade.
      if (camera_ >= start_.channels.size()) return {398, 0, true};
      const int channel = start_.channels[camera_];
      // A planned camera failure stops the first camera after its first progress report and moves
      // on to the next camera.
      if (start_.failure == UpgradeFailure::kCamera && camera_ == 0 && cameraStep_ == 1) {
        ++camera_;
        cameraStep_ = 0;
        return {399, channel, false};
      }
      // Each camera gets three progress reports, at 0, 50 and 100 percent, before the next camera
      // starts.
      const std::uint32_t percent = static_cast<std::uint32_t>(cameraStep_) * 50;
      std::memset(cameraRecord_, 0, sizeof cameraRecord_);
      // The record holds its size in four bytes, the percent in four bytes, then the channel in
      // one byte. It lives in the upgrade, so the address passed as the value is rewritten by the
      // next report.
      std::memcpy(cameraRecord_, &kCameraRecordSize, 4);
      std::memcpy(cameraRecord_ + 4, &percent, 4);
      cameraRecord_[8] = static_cast<std::uint8_t>(channel);
      if (++cameraStep_ == 3) {
        cameraStep_ = 0;
        ++camera_;
      }
      return {402, reinterpret_cast<intptr_t>(cameraRecord_), false};
    }
    case Stage::kEnd:
      break;
  }
  return {0, 0, true, true};
}

void SimulatedUpgrade::RunTaken() {
  Report report;
  // A throw from the callback ends the upgrade as if its report were the last.
  try {
    report = Next();
    // Silent reports come after the upload once the connection is gone, and at the end; they
    // finish the upgrade without a callback.
    if (!report.silent && start_.callback != nullptr) {
      start_.callback(report.code, report.value, start_.user);
    }
  } catch (...) {
    // A throwing callback must not end the upgrade's thread.
    report.last = true;
  }
  std::lock_guard lock(mu_);
  // These are copied under the lock because Progress and the table's busy check read them from
  // other threads.
  progress_.bytesRead = read_;
  if (!report.silent) ++progress_.reports;
  if (report.last) {
    stage_ = Stage::kEnd;
    finished_ = true;
    progress_.finished = true;
  }
}

void SimulatedUpgrade::Step(int reports) {
  std::lock_guard lock(mu_);
  if (stopping_ || reports <= 0) return;
  steps_ += reports;
  changed_.notify_all();
}

void SimulatedUpgrade::SetManualPacing(bool manual) {
  std::lock_guard lock(mu_);
  manual_ = manual;
  // Resetting the due time makes the first paced report after a switch go at once.
  nextDue_ = Clock::now();
  changed_.notify_all();
}

void SimulatedUpgrade::LoginGone() {
  std::lock_guard lock(mu_);
  // The thread is woken so the flag takes effect on its next report; under manual pacing that
  // report still needs a step.
  loginGone_ = true;
  changed_.notify_all();
}

UpgradeProgress SimulatedUpgrade::Progress() {
  std::lock_guard lock(mu_);
  return progress_;
}

UpgradeTable& UpgradeTable::Get() {
  // Never destroyed, like the library state its threads outlive.
  static UpgradeTable* table = new UpgradeTable;
  return *table;
}

DaDedHandle UpgradeTable::Start(DaDedHandle login, const DaDedRemoteUpgradeCommand& command) {
  // The request is refused (0) without a file path, a callback or a logged-in connection.
  if (command.filePath == nullptr || command.callback == nullptr) return 0;
  LibraryState& library = LibraryState::Get();
  auto connection = library.Find(login);
  const auto profile = connection ? connection->LoggedInProfile() : nullptr;
  if (!profile) return 0;

  UpgradeStart start;
  start.login = login;
  start.callback = command.callback;
  start.user = command.user;
  start.upgradeType = command.upgradeType;
  start.channelMask = command.channelMask;
  start.timeSleep = command.timeSleep;
  start.cameras = !IsDeviceUpgrade(command.upgradeType);
  if (start.cameras) {
    // The channels are the set mask bits below 32 and below the device's channel count: mask 0b101
    // on four channels gives 0 and 2, and no channel at all means refusal.
    for (int c = 0; c < 32 && c < profile->info.channelNum; ++c) {
      if ((command.channelMask >> c) & 1u) start.channels.push_back(c);
    }
    if (start.channels.empty()) return 0;
  }
  const auto* version = profile->info.devVer;
  // devVer may fill its array with no zero byte, so the length is bounded by the array's size.
  start.deviceVersion.assign(version, strnlen(version, sizeof profile->info.devVer));

  // The path is a Windows path; only a regular file of a bounded size is
  // read, and the open never waits.
  kyplat::RegularFile file =
      kyplat::RegularFile::OpenWindowsPath(kyplat::Utf8ToUtf16(command.filePath));
  if (!file.IsOpen() || file.size() == 0 || file.size() > kMaxUpgradeFileBytes) return 0;
  start.fileSize = file.size();

  std::shared_ptr<SimulatedUpgrade> upgrade;
  {
    std::lock_guard lock(mu_);
    for (const auto& [h, running] : open_) {
      // Only one unfinished upgrade is allowed per connection; a finished one still in open_ does
      // not block a new one.
      if (running->login() == login && !running->Progress().finished) return 0;  // busy
    }
    start.file = file.ReleaseAsStream();
    if (start.file == nullptr) return 0;
    // A planned failure goes to this upgrade only and is then cleared.
    start.failure = planned_;
    planned_ = UpgradeFailure::kNone;
    start.manualPacing = manualPacing_;
    start.handle = library.NewHandle();
    upgrade = std::make_shared<SimulatedUpgrade>(std::move(start));
    open_[upgrade->handle()] = upgrade;
    all_[upgrade->handle()] = upgrade;
    last_ = upgrade->handle();
  }
  // A stop of the login takes it out of the open ones before it tells its
  // upgrades: either that finds this one, or this look finds the login gone.
  if (!library.Find(login)) upgrade->LoginGone();
  if (!upgrade->Start()) {
    // No thread: the upgrade never existed.
    std::lock_guard lock(mu_);
    open_.erase(upgrade->handle());
    all_.erase(upgrade->handle());
    if (last_ == upgrade->handle()) last_ = 0;
    return 0;
  }
  return upgrade->handle();
}

// Moving it to stopping_ keeps it found by FindAny and counted by OpenCount while Stop runs
// outside the table's lock.
bool UpgradeTable::Stop(DaDedHandle handle) {
  std::shared_ptr<SimulatedUpgrade> upgrade;
  {
    std::lock_guard lock(mu_);
    auto it = open_.find(handle);
    if (it == open_.end()) return false;
    upgrade = it->second;
    stopping_.insert(*it);
    open_.erase(it);
  }
  StopTaken({upgrade});
  return true;
}

void UpgradeTable::StopTaken(const std::vector<std::shared_ptr<SimulatedUpgrade>>& upgrades) {
  for (const auto& upgrade : upgrades) upgrade->Stop();
  std::lock_guard lock(mu_);
  for (const auto& upgrade : upgrades) stopping_.erase(upgrade->handle());
}

// This only marks the upgrades: each keeps its handle until Stop or StopAll, and it reacts to the
// flag on its next report.
void UpgradeTable::LoginStopped(DaDedHandle login) {
  std::lock_guard lock(mu_);
  for (const auto& [h, upgrade] : open_) {
    if (upgrade->login() == login) upgrade->LoginGone();
  }
}

void UpgradeTable::StopAll() {
  std::vector<std::shared_ptr<SimulatedUpgrade>> taken;
  {
    std::lock_guard lock(mu_);
    for (const auto& entry : open_) {
      taken.push_back(entry.second);
      stopping_.insert(entry);
    }
    open_.clear();
  }
  StopTaken(taken);
}

void UpgradeTable::SetManualPacing(bool manual) {
  std::lock_guard lock(mu_);
  manualPacing_ = manual;
  for (const auto& entry : open_) entry.second->SetManualPacing(manual);
}

// Handle 0 steps every open upgrade; the result is how many were stepped.
int UpgradeTable::Step(DaDedHandle handle, int reports) {
  std::lock_guard lock(mu_);
  int stepped = 0;
  for (const auto& [h, upgrade] : open_) {
    if (handle == 0 || h == handle) {
      upgrade->Step(reports);
      ++stepped;
    }
  }
  return stepped;
}

void UpgradeTable::PlanFailure(UpgradeFailure failure) {
  std::lock_guard lock(mu_);
  planned_ = failure;
}

DaDedHandle UpgradeTable::Last() {
  std::lock_guard lock(mu_);
  return last_;
}

int UpgradeTable::OpenCount() {
  std::lock_guard lock(mu_);
  // Upgrades that are being stopped still count as open.
  return static_cast<int>(open_.size() + stopping_.size());
}

bool UpgradeTable::Info(DaDedHandle handle, UpgradeStart* start, UpgradeProgress* progress,
                        bool* open) {
  std::shared_ptr<SimulatedUpgrade> upgrade;
  {
    std::lock_guard lock(mu_);
    // all_ keeps every upgrade started since the last Reset, so stopped and finished ones can
    // still be inspected.
    auto it = all_.find(handle);
    if (it == all_.end()) return false;
    upgrade = it->second;
    if (open) *open = open_.count(handle) != 0;
  }
  if (start) {
    *start = upgrade->start();
    start->file = nullptr;  // stays the upgrade's
  }
  if (progress) *progress = upgrade->Progress();
  return true;
}

std::shared_ptr<SimulatedUpgrade> UpgradeTable::FindOpen(DaDedHandle handle) {
  std::lock_guard lock(mu_);
  auto it = open_.find(handle);
  return it == open_.end() ? nullptr : it->second;
}

std::shared_ptr<SimulatedUpgrade> UpgradeTable::FindAny(DaDedHandle handle) {
  std::lock_guard lock(mu_);
  if (auto it = open_.find(handle); it != open_.end()) return it->second;
  auto it = stopping_.find(handle);
  return it == stopping_.end() ? nullptr : it->second;
}

void UpgradeTable::ReleaseAllHolds() {
  std::lock_guard lock(mu_);
  for (const auto& entry : open_) entry.second->ReleaseAllHolds();
  for (const auto& entry : stopping_) entry.second->ReleaseAllHolds();
}

// Only the table's settings and all_ are cleared; open and stopping upgrades are left as they are.
void UpgradeTable::Reset() {
  std::lock_guard lock(mu_);
  manualPacing_ = false;
  planned_ = UpgradeFailure::kNone;
  last_ = 0;
  all_.clear();
}

}  // namespace daded_standin
