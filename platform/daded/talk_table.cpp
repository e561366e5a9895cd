/*
 * Keeps every talk the library starts in three maps under one mutex: open_ for running talks,
 * stopping_ for those whose stop is under way, and all_ for every talk since the last Reset. A
 * stop moves a talk from open_ into stopping_ under the lock, runs the talk's own Stop without it,
 * and only then drops it from stopping_, so FindAny and OpenCount still see it meanwhile.
 */
#include "platform/daded/talk_table.h"

#include "platform/daded/library_state.h"

namespace daded_standin {

TalkTable& TalkTable::Get() {
  // Never destroyed, like the library state its threads outlive.
  static TalkTable* table = new TalkTable;
  return *table;
}

DaDedHandle TalkTable::Start(DaDedHandle login, const DaDedTalkStartInfo& info) {
  LibraryState& library = LibraryState::Get();
  auto connection = library.Find(login);
  if (!connection || !connection->LoggedInProfile()) return 0;
  const DaDedHandle handle = library.NewHandle();
  std::shared_ptr<SimulatedTalk> talk;
  {
    std::lock_guard lock(mu_);
    talk =
        std::make_shared<SimulatedTalk>(handle, login, info.dataCallback, info.user, manualPacing_);
    open_[handle] = talk;
    all_[handle] = talk;
  }
  // A stop of the login takes it out of the open ones before it looks for
  // its talks: either that look finds this one, or this look finds the
  // login gone.
  if (!library.Find(login)) {
    // Stop takes it out of open_; its record stays in all_ for Info.
    Stop(handle);
    return 0;
  }
  // A talk that fails to start also goes through Stop and keeps its record in all_.
  if (!talk->Start()) {
    Stop(handle);
    return 0;
  }
  return handle;
}

bool TalkTable::Stop(DaDedHandle handle) {
  std::shared_ptr<SimulatedTalk> talk;
  {
    std::lock_guard lock(mu_);
    auto it = open_.find(handle);
    // Unknown or already stopping: false, so each handle is stopped once.
    if (it == open_.end()) return false;
    talk = it->second;
    stopping_.insert(*it);
    open_.erase(it);
  }
  StopTaken({talk});
  return true;
}

void TalkTable::StopTaken(const std::vector<std::shared_ptr<SimulatedTalk>>& talks) {
  // Runs without mu_, so the table's other calls are not held up while a talk stops.
  for (const auto& talk : talks) talk->Stop();
  std::lock_guard lock(mu_);
  for (const auto& talk : talks) stopping_.erase(talk->handle());
}

bool TalkTable::Receive(DaDedHandle handle, unsigned int length) {
  auto talk = FindOpen(handle);
  return talk && talk->Receive(length);
}

void TalkTable::StopForLogin(DaDedHandle login) {
  std::vector<std::shared_ptr<SimulatedTalk>> talks;
  {
    std::lock_guard lock(mu_);
    // erase returns the next iterator, which keeps the walk valid.
    for (auto it = open_.begin(); it != open_.end();) {
      if (it->second->login() != login) {
        ++it;
        continue;
      }
      talks.push_back(it->second);
      stopping_.insert(*it);
      it = open_.erase(it);
    }
  }
  StopTaken(talks);
}

void TalkTable::StopAll() {
  std::vector<std::shared_ptr<SimulatedTalk>> talks;
  {
    std::lock_guard lock(mu_);
    for (const auto& entry : open_) {
      talks.push_back(entry.second);
      stopping_.insert(entry);
    }
    open_.clear();
  }
  StopTaken(talks);
}

std::shared_ptr<SimulatedTalk> TalkTable::FindOpen(DaDedHandle handle) {
  std::lock_guard lock(mu_);
  auto it = open_.find(handle);
  return it == open_.end() ? nullptr : it->second;
}

std::shared_ptr<SimulatedTalk> TalkTable::FindAny(DaDedHandle handle) {
  std::lock_guard lock(mu_);
  if (auto it = open_.find(handle); it != open_.end()) return it->second;
  auto it = stopping_.find(handle);
  return it == stopping_.end() ? nullptr : it->second;
}

void TalkTable::SetManualPacing(bool manual) {
  std::lock_guard lock(mu_);
  manualPacing_ = manual;
  for (const auto& entry : open_) entry.second->SetManualPacing(manual);
}

int TalkTable::Step(DaDedHandle handle, int frames) {
  std::lock_guard lock(mu_);
  int stepped = 0;
  for (const auto& [h, talk] : open_) {
    // Handle 0 steps every open talk; talks already stopping are never stepped.
    if (handle == 0 || h == handle) {
      talk->Step(frames);
      ++stepped;
    }
  }
  return stepped;
}

int TalkTable::OpenCount() {
  std::lock_guard lock(mu_);
  // Talks still stopping count as open.
  return static_cast<int>(open_.size() + stopping_.size());
}

bool TalkTable::Info(DaDedHandle handle, TalkCounters* counters, DaDedHandle* login, bool* open) {
  std::shared_ptr<SimulatedTalk> talk;
  {
    std::lock_guard lock(mu_);
    auto it = all_.find(handle);
    if (it == all_.end()) return false;
    talk = it->second;
    // Counters and login are read after the lock is dropped; the shared_ptr keeps the talk alive.
    if (open) *open = open_.count(handle) != 0;
  }
  if (counters) *counters = talk->Counters();
  if (login) *login = talk->login();
  return true;
}

void TalkTable::ReleaseAllHolds() {
  std::lock_guard lock(mu_);
  for (const auto& entry : open_) entry.second->ReleaseAllHolds();
  // Talks being stopped are released too.
  for (const auto& entry : stopping_) entry.second->ReleaseAllHolds();
}

void TalkTable::Reset() {
  std::lock_guard lock(mu_);
  // Only the records and the pacing go: open_ and stopping_ are untouched.
  manualPacing_ = false;
  all_.clear();
}

}  // namespace daded_standin
