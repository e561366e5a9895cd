// Record search, record play and downloads of the simulated devices: the
// searches of each login answered in order on one thread of that login, and
// the registry of the record-play and download handles, which the library
// stops with their login.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/daded/DaDed.h"
#include "platform/daded/device_profile.h"
#include "platform/sim/callback_thread.h"

namespace daded_standin {

class SimulatedRecordPlay;
class SimulatedDownload;

// One search with its answer, worked out when the search is made.
struct SearchJob {
  std::uint64_t id = 0;
  bool endsWithNull = false;  // the day search closes with a null record
  std::vector<DaDedRecordSegment> records;
  DaDedRecordFoundCallback callback = nullptr;
  void* user = nullptr;
};

class SearchThread : public kysim::CallbackThread {
 public:
  explicit SearchThread(DaDedHandle login) : login_(login) {}
  DaDedHandle login() const { return login_; }
  void Queue(SearchJob job, bool held);
  // Moves a held search to the answers due; false when it is not held here.
  bool Release(std::uint64_t id);

 protected:
  bool TakeNext(Clock::time_point* wakeAt) override;
  bool HasPending() const override { return !ready_.empty(); }
  void OnStopping() override {
    ready_.clear();
    held_.clear();
  }
  void RunTaken() override;

 private:
  const DaDedHandle login_;
  std::deque<SearchJob> ready_;
  std::deque<SearchJob> held_;
  SearchJob taken_;
};

// The month search's day records and the day search's segments of a device,
// as the search request asks (kind, channel, times, record-type mask).
std::vector<DaDedRecordSegment> MonthRecords(const DeviceProfile& device,
                                             const DaDedRecordQueryInfo& query);
std::vector<DaDedRecordSegment> DaySegments(const DeviceProfile& device,
                                            const DaDedRecordQueryExInfo& query);
// Bytes a segment of that channel takes on the device's disk.
std::uint32_t SegmentBytes(const DeviceProfile& device, std::uint32_t channel,
                           std::uint8_t streamType, std::int64_t durationMs);

class RecordWork {
 public:
  static RecordWork& Get();

  // Searches: 0 when the login is not logged in or the request is malformed.
  int Search(DaDedHandle login, SearchJob job);

  DaDedHandle StartPlay(DaDedHandle login, const DaDedRecordPlayStartInfo& info);
  bool StopPlay(DaDedHandle play);  // waits for a running callback
  std::shared_ptr<SimulatedRecordPlay> FindPlay(DaDedHandle play);

  DaDedHandle StartDownload(DaDedHandle login, const DaDedDownloadStartInfo& info);
  bool StopDownload(DaDedHandle download);
  std::shared_ptr<SimulatedDownload> FindDownload(DaDedHandle download);

  // The library calls these without its own lock held. The login's stop
  // ends its downloads with their notices of a lost device.
  void StopForLogin(DaDedHandle login);
  void StopAll();

  // Test control.
  void SetHoldSearches(bool hold);
  int HeldSearchCount();
  bool ReleaseSearch(int index);  // index among the held searches, oldest first
  void FailSearches(int count);
  void PlanSearchAnswer(std::vector<DaDedRecordSegment> records);
  void SetManualPacing(bool manual);
  // handle: a record play, a login (its plays) or 0 (every play).
  int StepPlays(DaDedHandle handle, int frames);
  int StepDownloads(DaDedHandle handle, int chunks);
  int OpenPlayCount();
  int OpenDownloadCount();
  std::shared_ptr<kysim::CallbackThread> FindOpenThread(DaDedHandle handle);
  std::shared_ptr<kysim::CallbackThread> FindAnyThread(DaDedHandle handle);
  void ReleaseAllHolds();
  void Reset();  // after StopAll: pacing, holds, planned trouble
  // Trouble for the next download started (see DaDedTestControl.h).
  void PlanDownloadTrouble(int kind, int percent);

 private:
  template <class T>
  using Map = std::map<DaDedHandle, std::shared_ptr<T>>;
  std::vector<std::shared_ptr<kysim::CallbackThread>> TakeForLogin(DaDedHandle login, bool all);
  // connectionLost: the login was stopped, which its downloads report.
  void StopTaken(const std::vector<std::shared_ptr<kysim::CallbackThread>>& threads,
                 bool connectionLost);

  std::mutex mu_;
  bool manualPacing_ = false;
  bool holdSearches_ = false;
  int failSearches_ = 0;
  std::deque<std::vector<DaDedRecordSegment>> plannedAnswers_;
  int troubleKind_ = 0;
  int troublePercent_ = 0;
  std::uint64_t nextSearch_ = 0;
  std::vector<std::pair<std::uint64_t, DaDedHandle>> heldOrder_;
  Map<SearchThread> searches_;  // by login
  Map<SimulatedRecordPlay> plays_;
  Map<SimulatedDownload> downloads_;
  std::map<kysim::CallbackThread*, std::shared_ptr<kysim::CallbackThread>> stopping_;
  std::map<DaDedHandle, std::shared_ptr<kysim::CallbackThread>> stoppingByHandle_;
};

}  // namespace daded_standin
