/*
 * Turns a simulated device's recorded segments into month-search and day-search answers, answers
 * each login's searches in order on one SearchThread per login, and keeps the registry of
 * record-play and download threads. RecordWork guards all its maps with one mutex. A new thread is
 * registered before its Start, so a login's stop can find it. A thread being stopped first moves
 * into stopping_ or stoppingByHandle_, so counts and lookups still see it while its Stop runs
 * outside the lock. Test controls such as held searches, planned answers, failures, pacing and
 * download trouble are read when a search, play or download is made.
 */
#include "platform/daded/simulated_records.h"

#include <algorithm>
#include <limits>

#include "platform/daded/library_state.h"
#include "platform/daded/recordings.h"
#include "platform/daded/simulated_download.h"
#include "platform/daded/simulated_record_play.h"
#include "platform/sys/path_walk.h"
#include "platform/sys/utf16.h"

namespace daded_standin {
namespace {

// Converts both SDK times to milliseconds and fails when either is invalid or the end is before
// the begin. The result is half open: begin 08:00:00 and end 08:00:59 give from 08:00:00.000 and
// to 08:01:00.000, and equal times give one second.
bool Window(const DaDedSdkTime& begin, const DaDedSdkTime& end, std::int64_t* from,
            std::int64_t* to) {
  // The end names its last second: the window runs to the end of it.
  if (!SdkTimeToMs(begin, from) || !SdkTimeToMs(end, to) || *to < *from) return false;
  *to += 1000;
  return true;
}

// Copies one segment as the SDK reports it. first carries the channel, the times are the segment's
// own and are not clipped to any search window, and size comes from SegmentBytes for the given
// stream type.
DaDedRecordSegment ToRecord(const DeviceProfile& device, const RecordedSegment& s,
                            std::uint8_t streamType) {
  DaDedRecordSegment r{};
  r.first = s.channel;
  r.begin = SdkTimeFromMs(s.beginMs);
  r.end = SdkTimeFromMs(s.endMs);
  r.recordType = s.type;
  r.size = SegmentBytes(device, s.channel, streamType, s.endMs - s.beginMs);
  return r;
}

}  // namespace

std::uint32_t SegmentBytes(const DeviceProfile& device, std::uint32_t channel,
                           std::uint8_t streamType, std::int64_t durationMs) {
  // Stream types above DADED_STREAM_MOBILE are costed as the main stream.
  const int type = streamType <= DADED_STREAM_MOBILE ? static_cast<int>(streamType)
                                                     : static_cast<int>(DADED_STREAM_MAIN);
  const StreamSettings* s = device.LiveStream(channel, type);
  // A channel or type with no live-stream settings falls back to the default StreamSettings bit
  // rate.
  const std::uint64_t rate = s ? s->bitRate : StreamSettings{}.bitRate;
  // Milliseconds times a per-second bit rate, divided by 8000, gives bytes: 60000 ms at 2000000
  // gives 15000000. A negative duration counts as zero, and the result is capped at the largest
  // 32-bit value.
  const std::uint64_t bytes =
      static_cast<std::uint64_t>(std::max<std::int64_t>(durationMs, 0)) * rate / 8000;
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(bytes, 0xFFFFFFFFu));
}

std::vector<DaDedRecordSegment> MonthRecords(const DeviceProfile& device,
                                             const DaDedRecordQueryInfo& query) {
  std::vector<DaDedRecordSegment> out;
  std::int64_t from = 0, to = 0;
  // An invalid window yields an empty answer.
  if (!Window(query.begin, query.end, &from, &to)) return out;
  std::optional<std::uint32_t> channel;
  // A channel of 0xFFFFFFFF asks for every channel and is passed on as an empty optional.
  if (query.channel != 0xFFFFFFFFu) channel = query.channel;
  // to is exclusive, so the last day is the day of to - 1; a window ending exactly at midnight
  // does not pull in the next day.
  const std::vector<RecordedSegment> all =
      device.recordings.Segments(DayOf(from), DayOf(to - 1), DeviceToday(), channel);
  std::vector<DaDedRecordSegment> byDay;
  std::int64_t currentDay = std::numeric_limits<std::int64_t>::min();
  // Segments come by channel; collect per day first.
  std::vector<std::pair<std::int64_t, RecordedSegment>> hits;
  for (const RecordedSegment& s : all) {
    // Keeps segments whose type shares a bit with the mask and that overlap [from, to); a segment
    // ending exactly at from or beginning exactly at to is left out.
    if ((s.type & query.recordTypeMask) == 0 || s.endMs <= from || s.beginMs >= to) continue;
    // A segment is filed under the day it begins, even when it runs past midnight.
    hits.emplace_back(DayOf(s.beginMs), s);
  }
  // stable_sort groups the hits by day and keeps the order the segments came in within each day.
  std::stable_sort(hits.begin(), hits.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::int64_t firstMs = 0, lastMs = 0;
  for (const auto& [day, s] : hits) {
    // The first segment of a new day opens that day's record, and currentDay starts at the lowest
    // value so the first hit always opens one. first is set to 0 because the record stands for a
    // day, not a channel.
    if (day != currentDay) {
      currentDay = day;
      out.push_back(ToRecord(device, s, 0));
      out.back().first = 0;
      firstMs = s.beginMs;
      lastMs = s.endMs;
      continue;
    }
    // Later segments of the same day widen the record to the earliest begin and latest end, add
    // their type bits, and add their bytes at stream type 0, capped at 32 bits. For example,
    // channel 0 from 08:00 to 09:00 and channel 1 from 07:30 to 08:30 give one record from 07:30
    // to 09:00 whose size is the sum of both.
    DaDedRecordSegment& r = out.back();
    firstMs = std::min(firstMs, s.beginMs);
    lastMs = std::max(lastMs, s.endMs);
    r.begin = SdkTimeFromMs(firstMs);
    r.end = SdkTimeFromMs(lastMs);
    r.recordType |= s.type;
    const std::uint64_t size =
        std::uint64_t{r.size} + SegmentBytes(device, s.channel, 0, s.endMs - s.beginMs);
    r.size = static_cast<std::uint32_t>(std::min<std::uint64_t>(size, 0xFFFFFFFFu));
  }
  return out;
}

std::vector<DaDedRecordSegment> DaySegments(const DeviceProfile& device,
                                            const DaDedRecordQueryExInfo& query) {
  std::vector<DaDedRecordSegment> out;
  std::int64_t from = 0, to = 0;
  // Only one existing channel can be searched here, so 0xFFFFFFFF is refused; an invalid window
  // also gives an empty answer.
  if (query.channel >= device.info.channelNum || !Window(query.begin, query.end, &from, &to))
    return out;
  for (const RecordedSegment& s :
       device.recordings.Segments(DayOf(from), DayOf(to - 1), DeviceToday(), query.channel)) {
    // Uses the same mask and overlap test as MonthRecords, but returns each segment by itself,
    // sized at the query's stream type, in the order Segments gives them.
    if ((s.type & query.recordTypeMask) == 0 || s.endMs <= from || s.beginMs >= to) continue;
    out.push_back(ToRecord(device, s, query.streamType));
  }
  return out;
}

// ---- the search thread of one login -----------------------------------------------------------

void SearchThread::Queue(SearchJob job, bool held) {
  // Jobs queued once the thread is stopping are dropped without an answer. A held job waits in
  // held_ until Release, and notifying changed_ wakes the thread to look for ready work.
  std::lock_guard lock(mu_);
  if (stopping_) return;
  (held ? held_ : ready_).push_back(std::move(job));
  changed_.notify_all();
}

// A released job joins the back of ready_, so it is answered after searches already due. An id not
// found in held_, because it was already released or cleared by a stop, gives false.
bool SearchThread::Release(std::uint64_t id) {
  std::lock_guard lock(mu_);
  auto it =
      std::find_if(held_.begin(), held_.end(), [&](const SearchJob& j) { return j.id == id; });
  if (it == held_.end()) return false;
  ready_.push_back(std::move(*it));
  held_.erase(it);
  changed_.notify_all();
  return true;
}

// Hands over the oldest ready job. With none ready it returns false and sets no wake time, so the
// thread waits for Queue or Release.
bool SearchThread::TakeNext(Clock::time_point*) {
  if (ready_.empty()) return false;
  taken_ = std::move(ready_.front());
  ready_.pop_front();
  return true;
}

void SearchThread::RunTaken() {
  try {
    // Each record goes to the callback in turn, and the day search then closes with a null record.
    // A job with no records still gets that null when endsWithNull is set.
    if (!taken_.callback) return;
    for (const DaDedRecordSegment& r : taken_.records) taken_.callback(&r, taken_.user);
    if (taken_.endsWithNull) taken_.callback(nullptr, taken_.user);
  } catch (...) {
    // A throwing callback must not end the search thread.
  }
}

// ---- the registry
// --------------------------------------------------------------------------------

RecordWork& RecordWork::Get() {
  static RecordWork* work = new RecordWork;  // library threads may outlive exit
  return *work;
}

// Returns 1 once the job is queued. It returns 0 when the login is not logged in, its thread
// cannot start, or the login went away meanwhile.
int RecordWork::Search(DaDedHandle login, SearchJob job) {
  LibraryState& library = LibraryState::Get();
  auto connection = library.Find(login);
  if (!connection || !connection->LoggedInProfile()) return 0;
  std::shared_ptr<SearchThread> thread;
  bool held = false;
  {
    std::lock_guard lock(mu_);
    // One search thread per login, created on its first search, so that login's answers come in
    // the order its searches were made.
    auto& slot = searches_[login];
    if (!slot) {
      auto started = std::make_shared<SearchThread>(login);
      if (!started->Start()) {
        // No thread to answer: the search is refused and leaves nothing.
        searches_.erase(login);
        return 0;
      }
      slot = std::move(started);
    }
    thread = slot;
    // Planned answers replace the worked-out records, one per search, oldest first. A planned
    // failure then empties the records, so a failed search still uses up a planned answer and, for
    // a day search, still ends with its null record.
    if (!plannedAnswers_.empty()) {
      job.records = std::move(plannedAnswers_.front());
      plannedAnswers_.pop_front();
    }
    if (failSearches_ > 0) {
      --failSearches_;
      job.records.clear();
    }
    // Ids start at 1 and keep growing across Reset.
    job.id = ++nextSearch_;
    held = holdSearches_;
    // heldOrder_ lists the held searches of all logins, oldest first, and ReleaseSearch indexes
    // into it.
    if (held) heldOrder_.emplace_back(job.id, login);
  }
  thread->Queue(std::move(job), held);
  // A stop of the login takes it out of the open ones before it looks for its
  // searches: either that look finds this thread, or this look finds the
  // login gone.
  if (!library.Find(login)) {
    StopForLogin(login);
    return 0;
  }
  return 1;
}

// The end may equal the begin: it is kept as the inclusive last second, so equal times ask for one
// second.
DaDedHandle RecordWork::StartPlay(DaDedHandle login, const DaDedRecordPlayStartInfo& info) {
  LibraryState& library = LibraryState::Get();
  auto connection = library.Find(login);
  const auto device = connection ? connection->LoggedInProfile() : nullptr;
  std::int64_t from = 0, to = 0;
  if (!device || info.channel >= device->info.channelNum || !SdkTimeToMs(info.begin, &from) ||
      !SdkTimeToMs(info.end, &to) || to < from)
    return 0;
  RecordPlayStart start;
  start.handle = library.NewHandle();
  start.login = login;
  start.device = device;
  start.channel = info.channel;
  start.streamType = info.streamType;
  start.mask = info.recordTypeMask;
  start.beginMs = from;
  start.endMs = to;
  start.data = info.dataCallback;
  start.status = info.statusCallback;
  start.user = info.user;
  std::shared_ptr<SimulatedRecordPlay> play;
  {
    // The play is registered before it starts so StopForLogin and StopAll can find it. Pacing is
    // read under the same lock SetManualPacing takes.
    std::lock_guard lock(mu_);
    start.manualPacing = manualPacing_;
    play = std::make_shared<SimulatedRecordPlay>(start);
    plays_[start.handle] = play;
  }
  // The login check comes after registering: if the login went away meanwhile, StopPlay removes
  // the play and the caller gets 0.
  if (!library.Find(login)) {
    StopPlay(start.handle);
    return 0;
  }
  // A thread that fails to start is removed again, so no handle is left behind.
  if (!play->Start()) {
    StopPlay(start.handle);
    return 0;
  }
  return start.handle;
}

DaDedHandle RecordWork::StartDownload(DaDedHandle login, const DaDedDownloadStartInfo& info) {
  LibraryState& library = LibraryState::Get();
  auto connection = library.Find(login);
  const auto device = connection ? connection->LoggedInProfile() : nullptr;
  // Unlike a play, a download needs a file block and a segment of positive length; to equal to
  // from is refused.
  if (!device || info.segment == nullptr || info.fileBlock == nullptr ||
      info.channel >= device->info.channelNum)
    return 0;
  std::int64_t from = 0, to = 0;
  if (!SdkTimeToMs(info.segment->begin, &from) || !SdkTimeToMs(info.segment->end, &to) ||
      to <= from)
    return 0;
  const char* raw = info.fileBlock->path;
  // strnlen stops at the size of the fixed path field, so a path filling the field without a
  // terminator is read only within it.
  const std::string text(raw, strnlen(raw, sizeof info.fileBlock->path));
  if (text.empty()) return 0;
  // A path the drive rule refuses, or one whose folders lead out of its
  // drive, is no download.
  const std::u16string path = kyplat::AnsiToUtf16(text);
  if (!kyplat::LandsInsideItsDrive(path)) return 0;
  DownloadStart start;
  start.handle = library.NewHandle();
  start.login = login;
  start.device = device;
  start.channel = info.channel;
  start.beginMs = from;
  start.endMs = to;
  start.path = path;
  start.callback = info.callback;
  start.user = info.user;
  std::shared_ptr<SimulatedDownload> download;
  {
    std::lock_guard lock(mu_);
    start.manualPacing = manualPacing_;
    // Planned trouble applies to the next download only: the kind is cleared once taken.
    start.troubleKind = troubleKind_;
    start.troublePercent = troublePercent_;
    troubleKind_ = 0;
    download = std::make_shared<SimulatedDownload>(start);
    downloads_[start.handle] = download;
  }
  if (!library.Find(login)) {
    StopDownload(start.handle);
    return 0;
  }
  if (!download->Start()) {
    StopDownload(start.handle);
    return 0;
  }
  return start.handle;
}

// Moves the handle from its open map into stopping under the lock, runs Stop without the lock,
// then drops the handle from stopping. While Stop runs, the thread is still counted by the open
// counts and found by FindAnyThread. An unknown handle, including one already being stopped, gives
// false at once without waiting.
template <class T>
static bool StopOne(std::mutex& mu, std::map<DaDedHandle, std::shared_ptr<T>>& map,
                    std::map<DaDedHandle, std::shared_ptr<kysim::CallbackThread>>& stopping,
                    DaDedHandle handle) {
  std::shared_ptr<T> item;
  {
    std::lock_guard lock(mu);
    auto it = map.find(handle);
    if (it == map.end()) return false;
    item = it->second;
    map.erase(it);
    stopping[handle] = item;
  }
  item->Stop();
  std::lock_guard lock(mu);
  stopping.erase(handle);
  return true;
}

bool RecordWork::StopPlay(DaDedHandle play) {
  return StopOne(mu_, plays_, stoppingByHandle_, play);
}

bool RecordWork::StopDownload(DaDedHandle download) {
  return StopOne(mu_, downloads_, stoppingByHandle_, download);
}

std::shared_ptr<SimulatedRecordPlay> RecordWork::FindPlay(DaDedHandle play) {
  std::lock_guard lock(mu_);
  auto it = plays_.find(play);
  return it == plays_.end() ? nullptr : it->second;
}

std::shared_ptr<SimulatedDownload> RecordWork::FindDownload(DaDedHandle download) {
  std::lock_guard lock(mu_);
  auto it = downloads_.find(download);
  return it == downloads_.end() ? nullptr : it->second;
}

// Under one lock, moves every play, download and search thread of the login (or every one, when
// all is set) from the open maps into stopping_, keyed by pointer, and drops that login's
// held-search entries. The caller stops the returned threads after the lock is released.
std::vector<std::shared_ptr<kysim::CallbackThread>> RecordWork::TakeForLogin(DaDedHandle login,
                                                                             bool all) {
  std::vector<std::shared_ptr<kysim::CallbackThread>> taken;
  std::lock_guard lock(mu_);
  auto take = [&](auto& map, auto loginOf) {
    for (auto it = map.begin(); it != map.end();) {
      if (!all && loginOf(*it->second) != login) {
        ++it;
        continue;
      }
      taken.push_back(it->second);
      stopping_[it->second.get()] = it->second;
      it = map.erase(it);
    }
  };
  take(plays_, [](SimulatedRecordPlay& p) { return p.login(); });
  take(downloads_, [](SimulatedDownload& d) { return d.login(); });
  take(searches_, [](SearchThread& s) { return s.login(); });
  heldOrder_.erase(std::remove_if(heldOrder_.begin(), heldOrder_.end(),
                                  [&](const auto& h) { return all || h.second == login; }),
                   heldOrder_.end());
  return taken;
}

void RecordWork::StopTaken(const std::vector<std::shared_ptr<kysim::CallbackThread>>& threads,
                           bool connectionLost) {
  for (const auto& t : threads) {
    // A download cut by its connection's stop says so, as for a lost device.
    auto* download = connectionLost ? dynamic_cast<SimulatedDownload*>(t.get()) : nullptr;
    if (download) {
      download->LoseConnection();
    } else {
      t->Stop();
    }
  }
  std::lock_guard lock(mu_);
  // Threads leave stopping_ only after every Stop has returned, so the open counts include them
  // until then.
  for (const auto& t : threads) stopping_.erase(t.get());
}

// A login's stop reports a lost connection to its downloads; StopAll stops everything plainly.
void RecordWork::StopForLogin(DaDedHandle login) { StopTaken(TakeForLogin(login, false), true); }

void RecordWork::StopAll() { StopTaken(TakeForLogin(0, true), false); }

// Affects searches made from now on; searches already held stay held until released.
void RecordWork::SetHoldSearches(bool hold) {
  std::lock_guard lock(mu_);
  holdSearches_ = hold;
}

int RecordWork::HeldSearchCount() {
  std::lock_guard lock(mu_);
  return static_cast<int>(heldOrder_.size());
}

// The entry at index leaves heldOrder_ even when its login's search thread is gone, which gives
// false. The job itself is released outside mu_.
bool RecordWork::ReleaseSearch(int index) {
  std::shared_ptr<SearchThread> thread;
  std::uint64_t id = 0;
  {
    std::lock_guard lock(mu_);
    if (index < 0 || index >= static_cast<int>(heldOrder_.size())) return false;
    id = heldOrder_[static_cast<std::size_t>(index)].first;
    auto it = searches_.find(heldOrder_[static_cast<std::size_t>(index)].second);
    heldOrder_.erase(heldOrder_.begin() + index);
    if (it == searches_.end()) return false;
    thread = it->second;
  }
  return thread->Release(id);
}

void RecordWork::FailSearches(int count) {
  std::lock_guard lock(mu_);
  // Negative counts add nothing; counts add up over calls.
  failSearches_ += std::max(count, 0);
}

void RecordWork::PlanSearchAnswer(std::vector<DaDedRecordSegment> records) {
  std::lock_guard lock(mu_);
  plannedAnswers_.push_back(std::move(records));
}

// Applies to open plays and downloads and to those started later; threads being stopped keep their
// pacing.
void RecordWork::SetManualPacing(bool manual) {
  std::lock_guard lock(mu_);
  manualPacing_ = manual;
  for (const auto& entry : plays_) entry.second->SetManualPacing(manual);
  for (const auto& entry : downloads_) entry.second->SetManualPacing(manual);
}

// handle 0 steps every open play; otherwise it steps the play with that handle or every play of
// that login. The result is how many plays were stepped.
int RecordWork::StepPlays(DaDedHandle handle, int frames) {
  std::lock_guard lock(mu_);
  int stepped = 0;
  for (const auto& [h, play] : plays_) {
    if (handle == 0 || h == handle || play->login() == handle) {
      play->Step(frames);
      ++stepped;
    }
  }
  return stepped;
}

// Picks downloads the same way StepPlays picks plays.
int RecordWork::StepDownloads(DaDedHandle handle, int chunks) {
  std::lock_guard lock(mu_);
  int stepped = 0;
  for (const auto& [h, download] : downloads_) {
    if (handle == 0 || h == handle || download->login() == handle) {
      download->Step(chunks);
      ++stepped;
    }
  }
  return stepped;
}

// Counts open plays plus plays still inside a Stop in either stopping map; dynamic_cast tells
// plays from downloads and search threads.
int RecordWork::OpenPlayCount() {
  std::lock_guard lock(mu_);
  int n = static_cast<int>(plays_.size());
  for (const auto& entry : stoppingByHandle_)
    if (dynamic_cast<SimulatedRecordPlay*>(entry.second.get())) ++n;
  for (const auto& entry : stopping_)
    if (dynamic_cast<SimulatedRecordPlay*>(entry.first)) ++n;
  return n;
}

int RecordWork::OpenDownloadCount() {
  std::lock_guard lock(mu_);
  int n = static_cast<int>(downloads_.size());
  for (const auto& entry : stoppingByHandle_)
    if (dynamic_cast<SimulatedDownload*>(entry.second.get())) ++n;
  for (const auto& entry : stopping_)
    if (dynamic_cast<SimulatedDownload*>(entry.first)) ++n;
  return n;
}

// Looks up only open plays and downloads; search threads are keyed by login and are not searched
// here.
std::shared_ptr<kysim::CallbackThread> RecordWork::FindOpenThread(DaDedHandle handle) {
  std::lock_guard lock(mu_);
  if (auto it = plays_.find(handle); it != plays_.end()) return it->second;
  if (auto it = downloads_.find(handle); it != downloads_.end()) return it->second;
  return nullptr;
}

// Falls back to threads being stopped. stopping_ is keyed by pointer, so it is scanned for a play
// or download with that handle.
std::shared_ptr<kysim::CallbackThread> RecordWork::FindAnyThread(DaDedHandle handle) {
  if (auto open = FindOpenThread(handle)) return open;
  std::lock_guard lock(mu_);
  if (auto it = stoppingByHandle_.find(handle); it != stoppingByHandle_.end()) return it->second;
  for (const auto& entry : stopping_) {
    if (auto* p = dynamic_cast<SimulatedRecordPlay*>(entry.first); p && p->handle() == handle)
      return entry.second;
    if (auto* d = dynamic_cast<SimulatedDownload*>(entry.first); d && d->handle() == handle)
      return entry.second;
  }
  return nullptr;
}

// Reaches threads inside a Stop as well as open ones.
void RecordWork::ReleaseAllHolds() {
  std::lock_guard lock(mu_);
  for (const auto& entry : plays_) entry.second->ReleaseAllHolds();
  for (const auto& entry : downloads_) entry.second->ReleaseAllHolds();
  for (const auto& entry : searches_) entry.second->ReleaseAllHolds();
  for (const auto& entry : stoppingByHandle_) entry.second->ReleaseAllHolds();
  for (const auto& entry : stopping_) entry.second->ReleaseAllHolds();
}

// Clears test settings only and leaves open threads alone, which is why it follows StopAll. The
// pinned device day goes back to unpinned.
void RecordWork::Reset() {
  std::lock_guard lock(mu_);
  manualPacing_ = false;
  holdSearches_ = false;
  failSearches_ = 0;
  plannedAnswers_.clear();
  troubleKind_ = 0;
  troublePercent_ = 0;
  heldOrder_.clear();
  PinDeviceToday(std::nullopt);
}

// percent is clamped to 0..100; the kind is used by the next StartDownload.
void RecordWork::PlanDownloadTrouble(int kind, int percent) {
  std::lock_guard lock(mu_);
  troubleKind_ = kind;
  troublePercent_ = std::clamp(percent, 0, 100);
}

}  // namespace daded_standin
