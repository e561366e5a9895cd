/*
 * Holds the library's process-wide state behind one mutex, mu_: the started flag, the handle
 * counter shared by logins and streams, and maps of open and stopping connections and streams.
 * Starting a login or stream builds the object, records it and starts its thread. Stopping first
 * moves the entry from an open map to a stopping map under mu_, then stops the thread outside the
 * lock, then erases the entry. That is why counts and the "Any" lookups still see a handle while
 * its stop runs, whereas the "Open" lookups no longer do. Test lookups search this state and then
 * the talk, record, remote test and upgrade tables. Release and Reset both end in StopAll.
 */
#include "platform/daded/library_state.h"

#include "platform/daded/camera_device.h"
#include "platform/daded/simulated_records.h"
#include "platform/daded/simulated_remote_test.h"
#include "platform/daded/simulated_upgrade.h"
#include "platform/daded/talk_table.h"
#include "platform/sys/diag_log.h"

namespace daded_standin {

LibraryState& LibraryState::Get() {
  // Never destroyed: library threads may outlive static destruction.
  static LibraryState* state = new LibraryState;
  return *state;
}

// Calling it again while started just returns true.
bool LibraryState::Init() {
  std::lock_guard lock(mu_);
  initialized_ = true;
  return true;
}

// The flag is cleared under mu_, but StopAll runs after the lock is dropped, because
// StopConnection takes mu_ itself.
bool LibraryState::Release() {
  {
    std::lock_guard lock(mu_);
    if (!initialized_) return false;
    initialized_ = false;
  }
  StopAll();
  return true;
}

bool LibraryState::initialized() {
  std::lock_guard lock(mu_);
  return initialized_;
}

DaDedHandle LibraryState::NewHandle() {
  std::lock_guard lock(mu_);
  // Logins, streams and callers of NewHandle share this counter, so handles never repeat between
  // them; the first one is 0x1001.
  return ++nextHandle_;
}

DaDedHandle LibraryState::StartConnection(const LoginRequest& request) {
  // The profile match runs before mu_ is taken, so it does not hold the state lock; a library that
  // is not started still returns 0 afterwards.
  const LoginMatch match =
      profiles_.Match(request.address, request.port, request.userName, request.password);
  std::shared_ptr<SimulatedConnection> connection;
  {
    std::lock_guard lock(mu_);
    if (!initialized_) return 0;
    const DaDedHandle handle = ++nextHandle_;
    std::optional<CameraLogin> camera;
    if (match.profile && match.profile->camera) {
      // Only a camera profile carries the login's own credentials on to the camera; a missing user
      // name becomes an empty one.
      camera = CameraLogin{match.profile->name, request.address,
                           request.userName ? *request.userName : std::string(), request.password};
    }
    // A login to the address of a refused profile says so, not that no
    // device answers there.
    std::string why;
    if (!match.refusedProfile.empty()) {
      why = "login to " + request.address + ":" + std::to_string(request.port) + ": its " +
            match.refusedProfile + "; the login answers " + std::to_string(match.status);
    }
    // Recorded in open_ before its thread starts and taken out again if the start fails, so a
    // failed login leaves no entry.
    connection = std::make_shared<SimulatedConnection>(
        handle, request.callbacks, match.profile, match.status, std::move(camera), std::move(why));
    open_[handle] = connection;
  }
  // Started outside mu_.
  if (connection->Start()) return connection->handle();
  // No thread could be started: the handle never existed.
  std::lock_guard lock(mu_);
  open_.erase(connection->handle());
  return 0;
}

bool LibraryState::StopConnection(DaDedHandle handle) {
  std::shared_ptr<SimulatedConnection> connection;
  std::vector<std::shared_ptr<LiveStream>> streams;
  {
    // Taken in one step with the connection, so that no stream can start on
    // it after its streams were collected.
    std::lock_guard lock(mu_);
    auto it = open_.find(handle);
    if (it == open_.end()) return false;
    connection = it->second;
    open_.erase(it);
    // Kept in stopping_ until the end, so OpenCount and FindAnyConnection still see the login
    // while its parts stop.
    stopping_[handle] = connection;
    for (auto s = streams_.begin(); s != streams_.end();) {
      if (s->second->login() != handle) {
        ++s;
        continue;
      }
      streams.push_back(s->second);
      stoppingStreams_.insert(*s);
      s = streams_.erase(s);
    }
  }
  // Order: the login's streams first, then its talk, record, remote test and upgrade work, and the
  // connection's own thread last.
  StopStreams(streams);
  TalkTable::Get().StopForLogin(handle);
  RecordWork::Get().StopForLogin(handle);
  RemoteTestTable::Get().StopForLogin(handle);
  UpgradeTable::Get().LoginStopped(handle);
  connection->Stop();
  std::lock_guard lock(mu_);
  // Only now does the handle disappear from every map.
  stopping_.erase(handle);
  return true;
}

std::shared_ptr<SimulatedConnection> LibraryState::Find(DaDedHandle handle) {
  std::lock_guard lock(mu_);
  auto it = open_.find(handle);
  return it == open_.end() ? nullptr : it->second;
}

int LibraryState::OpenCount() {
  std::lock_guard lock(mu_);
  // Counts logins whose stop is still running as well.
  return static_cast<int>(open_.size() + stopping_.size());
}

DaDedHandle LibraryState::StartStream(DaDedHandle login, const DaDedPreviewStartInfo& info) {
  // All of it runs under mu_, including the stream's Start in Keep, so it cannot interleave with
  // StopConnection collecting this login's streams.
  std::lock_guard lock(mu_);
  if (!initialized_) return 0;
  auto it = open_.find(login);
  if (it == open_.end()) return 0;
  // A connection that is not logged in has no profile; for non-camera logins this ends in settings
  // being null and 0.
  const auto profile = it->second->LoggedInProfile();
  if (profile && profile->camera) {
    if (!profile->HasCameraStream(info.channel, info.streamType)) return 0;
    CameraStreamStart start;
    start.handle = ++nextHandle_;
    start.login = login;
    start.channel = info.channel;
    start.streamType = info.streamType;
    start.camera = *it->second->camera();
    start.url = profile->camera->Url(start.camera.address, info.channel, info.streamType);
    // A profile without a sub address plays its main one for both.
    start.streamName =
        info.streamType != 0 && !profile->camera->subTemplate.empty() ? "sub" : "main";
    start.tcp = profile->camera->tcp;
    start.data = info.dataCallback;
    start.status = info.statusCallback;
    start.user = info.user;
    return Keep(std::make_shared<CameraStream>(std::move(start)));
  }
  const StreamSettings* settings =
      profile ? profile->LiveStream(info.channel, info.streamType) : nullptr;
  if (settings == nullptr) return 0;
  StreamStart start;
  start.handle = ++nextHandle_;
  start.login = login;
  start.channel = info.channel;
  start.streamType = info.streamType;
  start.settings = *settings;
  start.data = info.dataCallback;
  start.status = info.statusCallback;
  start.user = info.user;
  // The current pacing is copied in at start; SetManualPacing updates streams that are already
  // running.
  start.manualPacing = manualPacing_;
  return Keep(std::make_shared<SimulatedStream>(start));
}

DaDedHandle LibraryState::Keep(std::shared_ptr<LiveStream> stream) {
  // A stream that fails to start is never stored and returns 0, but its handle number is still
  // used up.
  if (!stream->Start()) return 0;
  streams_[stream->handle()] = stream;
  return stream->handle();
}

bool LibraryState::StopStream(DaDedHandle login, DaDedHandle handle) {
  std::shared_ptr<LiveStream> stream;
  {
    std::lock_guard lock(mu_);
    auto it = streams_.find(handle);
    // A stream handle given with the wrong login is refused, as if it did not exist.
    if (it == streams_.end() || it->second->login() != login) return false;
    stream = it->second;
    stoppingStreams_.insert(*it);
    streams_.erase(it);
  }
  StopStreams({stream});
  return true;
}

void LibraryState::StopStreams(const std::vector<std::shared_ptr<LiveStream>>& streams) {
  // Every stream is interrupted before any is waited on, so their ends can overlap rather than run
  // one after another.
  for (const auto& stream : streams) stream->Interrupt();
  for (const auto& stream : streams) stream->Stop();
  std::lock_guard lock(mu_);
  // Erased only after Stop returns, so StreamCount includes streams until they have fully ended.
  for (const auto& stream : streams) stoppingStreams_.erase(stream->handle());
}

std::shared_ptr<LiveStream> LibraryState::FindStream(DaDedHandle login, DaDedHandle handle) {
  std::lock_guard lock(mu_);
  auto it = streams_.find(handle);
  return it == streams_.end() || it->second->login() != login ? nullptr : it->second;
}

int LibraryState::StreamCount() {
  std::lock_guard lock(mu_);
  return static_cast<int>(streams_.size() + stoppingStreams_.size());
}

std::shared_ptr<LiveStream> LibraryState::FindOpenStream(DaDedHandle handle) {
  std::lock_guard lock(mu_);
  auto it = streams_.find(handle);
  return it == streams_.end() ? nullptr : it->second;
}

std::shared_ptr<kysim::CallbackThread> LibraryState::FindOpenThread(DaDedHandle handle) {
  // Searched in order: connection, talk, record work, remote test, upgrade, then stream; the first
  // match is returned.
  if (auto connection = Find(handle)) return connection;
  if (auto talk = TalkTable::Get().FindOpen(handle)) return talk;
  if (auto record = RecordWork::Get().FindOpenThread(handle)) return record;
  if (auto test = RemoteTestTable::Get().FindOpen(handle)) return test;
  if (auto upgrade = UpgradeTable::Get().FindOpen(handle)) return upgrade;
  return FindOpenStream(handle);
}

std::shared_ptr<SimulatedConnection> LibraryState::FindAnyConnection(DaDedHandle handle) {
  std::lock_guard lock(mu_);
  if (auto it = open_.find(handle); it != open_.end()) return it->second;
  if (auto it = stopping_.find(handle); it != stopping_.end()) return it->second;
  return nullptr;
}

std::shared_ptr<LiveStream> LibraryState::FindAnyStream(DaDedHandle handle) {
  std::lock_guard lock(mu_);
  if (auto it = streams_.find(handle); it != streams_.end()) return it->second;
  if (auto it = stoppingStreams_.find(handle); it != stoppingStreams_.end()) return it->second;
  return nullptr;
}

std::shared_ptr<kysim::CallbackThread> LibraryState::FindAnyThread(DaDedHandle handle) {
  if (auto connection = FindAnyConnection(handle)) return connection;
  if (auto talk = TalkTable::Get().FindAny(handle)) return talk;
  if (auto record = RecordWork::Get().FindAnyThread(handle)) return record;
  if (auto test = RemoteTestTable::Get().FindAny(handle)) return test;
  if (auto upgrade = UpgradeTable::Get().FindAny(handle)) return upgrade;
  return FindAnyStream(handle);
}

void LibraryState::SetManualPacing(bool manual) {
  // Record work is set outside mu_; streams already running and those started later both follow
  // the new setting.
  RecordWork::Get().SetManualPacing(manual);
  std::lock_guard lock(mu_);
  manualPacing_ = manual;
  for (const auto& [handle, stream] : streams_) stream->SetManualPacing(manual);
}

int LibraryState::StepStreams(DaDedHandle handle, int frames) {
  // Returns record plays stepped plus streams stepped. For example, a login with two live streams
  // and no record plays gives 2.
  int stepped = RecordWork::Get().StepPlays(handle, frames);
  std::lock_guard lock(mu_);
  for (const auto& [h, stream] : streams_) {
    // 0 matches every stream; otherwise the stream's own handle or its login's handle matches.
    if (handle == 0 || h == handle || stream->login() == handle) {
      stream->Step(frames);
      ++stepped;
    }
  }
  return stepped;
}

void LibraryState::StopAll() {
  std::vector<DaDedHandle> handles;
  std::vector<std::shared_ptr<LiveStream>> orphans;
  {
    std::lock_guard lock(mu_);
    // Handles are copied out under the lock because StopConnection takes mu_ and removes entries
    // from open_.
    for (const auto& [handle, connection] : open_) handles.push_back(handle);
  }
  for (DaDedHandle handle : handles) StopConnection(handle);
  {
    // Every stream belongs to an open connection; this only guards the rule.
    std::lock_guard lock(mu_);
    for (const auto& entry : streams_) {
      orphans.push_back(entry.second);
      // Moved to stoppingStreams_ first, the same way StopStream does, so that StopStreams can
      // erase them afterwards.
      stoppingStreams_.insert(entry);
    }
    streams_.clear();
  }
  StopStreams(orphans);
  TalkTable::Get().StopAll();  // every talk belongs to a login; this guards the rule
  RecordWork::Get().StopAll();
  // Late test answers and upgrades outlive their login, not the library.
  RemoteTestTable::Get().StopAll();
  UpgradeTable::Get().StopAll();
  // A camera's reader ends a few tenths of a second after its stop, unless
  // FFmpeg is busy with what the camera sent (a frame that never ends is
  // decoded when its reading is cut, which no stop can shorten): those are
  // waited for a while, then left to end by themselves, the library kept
  // loaded for them.
  if (!kysim::CallbackThread::WaitForDetachedThreads(kCameraReaderEndMs)) {
    KY_LOG(kWarn, "camera",
           "a camera's reader did not end within %u ms of the library's end: FFmpeg is still at "
           "work on what the camera sent; it ends by itself",
           kCameraReaderEndMs);
    kysim::CallbackThread::KeepLibraryLoaded();
  }
}

void LibraryState::Reset() {
  // Planned start failures are cleared first, so the stops below cannot be affected by a leftover
  // failure plan.
  kysim::CallbackThread::FailNextStarts(0);
  {
    // Holds are released under mu_ before any stop, so threads a test has paused can run on to
    // their end.
    std::lock_guard lock(mu_);
    initialized_ = false;
    manualPacing_ = false;
    for (const auto& [handle, connection] : open_) connection->ReleaseAllHolds();
    for (const auto& [handle, connection] : stopping_) connection->ReleaseAllHolds();
    for (const auto& [handle, stream] : streams_) stream->ReleaseAllHolds();
    for (const auto& [handle, stream] : stoppingStreams_) stream->ReleaseAllHolds();
  }
  TalkTable::Get().ReleaseAllHolds();
  RecordWork::Get().ReleaseAllHolds();
  StopAll();
  TalkTable::Get().Reset();
  RecordWork::Get().Reset();
  RemoteTestTable::Get().ReleaseAllHolds();
  UpgradeTable::Get().ReleaseAllHolds();
  StopAll();
  TalkTable::Get().Reset();
  RemoteTestTable::Get().Reset();
  UpgradeTable::Get().Reset();
  // Profiles go back to the defaults last, after every login that used them has stopped.
  profiles_.ResetToDefaults();
}

}  // namespace daded_standin
