/*
 * Simulates remote-test commands: each started command gets a SimulatedRemoteTest thread that
 * calls its callback once. The answer is planned, refused or worked out, and comes after a delay,
 * a manual step or a timeout; a late test answers only when its login goes away. RemoteTestTable
 * keeps open tests by handle under one mutex and moves a test into stopping_ before stopping it
 * outside the lock, so counts and lookups still see it meanwhile. Answered short tests are reaped
 * at the next Start. A long test stays open until StopLong, a newer long test of its login, its
 * login's stop or StopAll.
 */
#include "platform/daded/simulated_remote_test.h"

#include <chrono>
#include <span>

#include "platform/daded/library_state.h"
#include "platform/daded/remote_test_answers.h"

namespace daded_standin {
namespace {

// Under real-time pacing, an ordinary answer comes this long after the test starts.
constexpr auto kAnswerDelay = std::chrono::milliseconds(100);
// Start refuses requests above 1 MiB.
constexpr std::uint32_t kMaxRequestBytes = 1u << 20;

// Where an empty answer points: the callback always gets an address.
const std::uint8_t kEmptyAnswer[1] = {};

// Takes the oldest plan queued for code and removes the code once its queue is empty. With nothing
// queued it returns false and leaves out untouched.
template <class T>
bool TakePlanned(std::map<int, std::vector<T>>& plans, int code, T* out) {
  auto it = plans.find(code);
  if (it == plans.end() || it->second.empty()) return false;
  *out = std::move(it->second.front());
  it->second.erase(it->second.begin());
  if (it->second.empty()) plans.erase(it);
  return true;
}

}  // namespace

// due_ is fixed at construction: the start time plus the delay Start chose.
SimulatedRemoteTest::SimulatedRemoteTest(RemoteTestStart start)
    : start_(std::move(start)), due_(Clock::now() + start_.delay), manual_(start_.manualPacing) {}

// A test answers at most once. A late test waits for LoginGone whatever the pacing. Otherwise,
// manual pacing waits for one Step, and real time waits until due_ and hands the base its wake
// time.
bool SimulatedRemoteTest::TakeNext(Clock::time_point* wakeAt) {
  if (answered_) return false;
  if (start_.outcome == RemoteTestOutcome::kLate) {
    if (!loginGone_) return false;
  } else if (manual_) {
    if (!stepped_) return false;
  } else if (Clock::now() < due_) {
    *wakeAt = due_;
    return false;
  }
  answered_ = true;
  return true;
}

// Mirrors TakeNext, except that under real-time pacing it reports work even before due_, leaving
// TakeNext to decide and give the wake time.
bool SimulatedRemoteTest::HasPending() const {
  if (answered_) return false;
  if (start_.outcome == RemoteTestOutcome::kLate) return loginGone_;
  return !manual_ || stepped_;
}

void SimulatedRemoteTest::RunTaken() {
  try {
    if (start_.callback == nullptr) return;
    // A timeout outcome calls back with no data and size 0. Any other outcome passes the answer's
    // bytes, and an empty answer points at kEmptyAnswer with size 0.
    if (start_.outcome == RemoteTestOutcome::kTimeout) {
      start_.callback(start_.code, nullptr, 0, start_.user);
    } else {
      const std::uint8_t* data = start_.answer.empty() ? kEmptyAnswer : start_.answer.data();
      start_.callback(start_.code, data, static_cast<unsigned>(start_.answer.size()), start_.user);
    }
  } catch (...) {
    // A throwing callback must not end the library's thread.
  }
}

// Refused once the test is answered or stopping; one step is enough and stays in effect.
bool SimulatedRemoteTest::Step() {
  std::lock_guard lock(mu_);
  if (stopping_ || answered_) return false;
  stepped_ = true;
  changed_.notify_all();
  return true;
}

void SimulatedRemoteTest::SetManualPacing(bool manual) {
  std::lock_guard lock(mu_);
  manual_ = manual;
  changed_.notify_all();
}

void SimulatedRemoteTest::LoginGone() {
  std::lock_guard lock(mu_);
  loginGone_ = true;
  changed_.notify_all();
}

bool SimulatedRemoteTest::Answered() {
  std::lock_guard lock(mu_);
  return answered_;
}

// An answered long test still counts as open; an answered short test does not.
bool SimulatedRemoteTest::Open() {
  std::lock_guard lock(mu_);
  return !stopping_ && (!answered_ || start_.longTest);
}

RemoteTestTable& RemoteTestTable::Get() {
  // Never destroyed, like the library state its threads outlive.
  static RemoteTestTable* table = new RemoteTestTable;
  return *table;
}

DaDedHandle RemoteTestTable::Start(DaDedHandle login, const DaDedRemoteTestCommand& command,
                                   bool longTest, const std::string* refusal) {
  // Rejects a zero code, a missing callback, a request over 1 MiB, or a nonzero size with no data.
  if (command.code == 0 || command.callback == nullptr || command.dataSize > kMaxRequestBytes ||
      (command.dataSize != 0 && command.data == nullptr)) {
    return 0;
  }
  LibraryState& library = LibraryState::Get();
  auto connection = library.Find(login);
  const auto profile = connection ? connection->LoggedInProfile() : nullptr;
  if (!profile) return 0;
  // Answered short tests are stopped and dropped before a new one is added.
  ReapAnswered();

  RemoteTestStart start;
  start.login = login;
  start.code = command.code;
  start.callback = command.callback;
  start.user = command.user;
  start.longTest = longTest;
  // A refusal builds its answer from the refusal text and takes no planned answer or outcome and
  // not the table's pacing. Its delay below is zero.
  if (refusal) {
    start.answer = RemoteTestRefusal(*refusal);
  } else {
    std::lock_guard lock(mu_);
    // A planned answer for this code wins over the one worked out from the request bytes and the
    // device profile.
    if (!TakePlanned(answers_, command.code, &start.answer)) {
      const auto* request = static_cast<const std::uint8_t*>(command.data);
      start.answer = RemoteTestAnswer(command.code, std::span(request, command.dataSize), *profile);
    }
    TakePlanned(plans_, command.code, &start.outcome);
    start.manualPacing = manualPacing_;
  }
  // A timeout outcome waits the command's own timeoutMs before its null answer; other answers wait
  // kAnswerDelay.
  start.delay =
      refusal ? kysim::CallbackThread::Clock::duration{}
      : start.outcome == RemoteTestOutcome::kTimeout
          ? std::chrono::duration_cast<kysim::CallbackThread::Clock::duration>(
                std::chrono::milliseconds(command.timeoutMs))
          : std::chrono::duration_cast<kysim::CallbackThread::Clock::duration>(kAnswerDelay);
  start.handle = library.NewHandle();
  const DaDedHandle handle = start.handle;
  auto test = std::make_shared<SimulatedRemoteTest>(std::move(start));
  std::vector<std::shared_ptr<SimulatedRemoteTest>> replaced;
  {
    std::lock_guard lock(mu_);
    // A new long test replaces any long test of the same login: those move to stopping_ here and
    // are stopped after the lock is released.
    if (longTest) {
      for (auto it = open_.begin(); it != open_.end();) {
        if (!it->second->longTest() || it->second->login() != login) {
          ++it;
          continue;
        }
        replaced.push_back(it->second);
        stopping_.insert(*it);
        it = open_.erase(it);
      }
    }
    open_[handle] = test;
    last_ = handle;
  }
  StopTaken(replaced);
  // A stop of the login takes it out of the open ones before it looks for its
  // tests: either that look finds this one, or this look finds the login gone.
  if (!library.Find(login)) {
    std::vector<std::shared_ptr<SimulatedRemoteTest>> taken;
    {
      std::lock_guard lock(mu_);
      if (open_.erase(handle) != 0) {
        stopping_[handle] = test;
        taken.push_back(test);
      }
    }
    StopTaken(taken);
    return 0;
  }
  if (!test->Start()) {
    // No thread: the test never existed.
    std::lock_guard lock(mu_);
    open_.erase(handle);
    // last_ goes back to 0 only if it still names this test.
    if (last_ == handle) last_ = 0;
    return 0;
  }
  return handle;
}

// Only a long test of this login can be stopped. The stop command is then started as an ordinary
// short test whose handle is dropped, and true is returned even if that start fails.
bool RemoteTestTable::StopLong(DaDedHandle login, const DaDedRemoteTestCommand& command,
                               DaDedHandle handle, const std::string* refusal) {
  std::shared_ptr<SimulatedRemoteTest> test;
  {
    std::lock_guard lock(mu_);
    auto it = open_.find(handle);
    if (it == open_.end() || !it->second->longTest() || it->second->login() != login) return false;
    test = it->second;
    stopping_.insert(*it);
    open_.erase(it);
  }
  StopTaken({test});
  // The device confirms the stop through the stop command's own callback.
  Start(login, command, false, refusal);
  return true;
}

// Each Stop runs without mu_. Tests leave stopping_ only afterwards, so OpenCount and FindAny
// still see them while they stop.
void RemoteTestTable::StopTaken(const std::vector<std::shared_ptr<SimulatedRemoteTest>>& tests) {
  for (const auto& test : tests) test->Stop();
  std::lock_guard lock(mu_);
  for (const auto& test : tests) stopping_.erase(test->handle());
}

// Long tests and unanswered tests stay open.
void RemoteTestTable::ReapAnswered() {
  std::vector<std::shared_ptr<SimulatedRemoteTest>> done;
  {
    std::lock_guard lock(mu_);
    for (auto it = open_.begin(); it != open_.end();) {
      if (it->second->longTest() || !it->second->Answered()) {
        ++it;
        continue;
      }
      done.push_back(it->second);
      stopping_.insert(*it);
      it = open_.erase(it);
    }
  }
  StopTaken(done);
}

// Late tests of the login are not stopped: LoginGone lets them give their answer now, and they
// stay in open_.
void RemoteTestTable::StopForLogin(DaDedHandle login) {
  std::vector<std::shared_ptr<SimulatedRemoteTest>> taken;
  std::vector<std::shared_ptr<SimulatedRemoteTest>> late;
  {
    std::lock_guard lock(mu_);
    for (auto it = open_.begin(); it != open_.end();) {
      if (it->second->login() != login) {
        ++it;
        continue;
      }
      if (it->second->late()) {
        late.push_back(it->second);
        ++it;
        continue;
      }
      taken.push_back(it->second);
      stopping_.insert(*it);
      it = open_.erase(it);
    }
  }
  StopTaken(taken);
  for (const auto& test : late) test->LoginGone();
}

// Stops every open test, late ones included.
void RemoteTestTable::StopAll() {
  std::vector<std::shared_ptr<SimulatedRemoteTest>> taken;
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

// Reaches open tests and tests started later without a refusal.
void RemoteTestTable::SetManualPacing(bool manual) {
  std::lock_guard lock(mu_);
  manualPacing_ = manual;
  for (const auto& entry : open_) entry.second->SetManualPacing(manual);
}

// handle 0 steps every open test; the result counts only tests that accepted the step.
int RemoteTestTable::Step(DaDedHandle handle) {
  std::lock_guard lock(mu_);
  int stepped = 0;
  for (const auto& [h, test] : open_) {
    if ((handle == 0 || h == handle) && test->Step()) ++stepped;
  }
  return stepped;
}

// Queued per code and used one per test, oldest first.
void RemoteTestTable::Plan(int code, RemoteTestOutcome outcome) {
  std::lock_guard lock(mu_);
  plans_[code].push_back(outcome);
}

void RemoteTestTable::SetAnswer(int code, std::vector<std::uint8_t> answer) {
  std::lock_guard lock(mu_);
  answers_[code].push_back(std::move(answer));
}

DaDedHandle RemoteTestTable::Last() {
  std::lock_guard lock(mu_);
  return last_;
}

// Counts open tests that Open still counts, plus every test inside a stop.
int RemoteTestTable::OpenCount() {
  std::lock_guard lock(mu_);
  int count = 0;
  for (const auto& entry : open_) count += entry.second->Open() ? 1 : 0;
  return count + static_cast<int>(stopping_.size());
}

std::shared_ptr<SimulatedRemoteTest> RemoteTestTable::FindOpen(DaDedHandle handle) {
  std::lock_guard lock(mu_);
  auto it = open_.find(handle);
  return it == open_.end() ? nullptr : it->second;
}

std::shared_ptr<SimulatedRemoteTest> RemoteTestTable::FindAny(DaDedHandle handle) {
  std::lock_guard lock(mu_);
  if (auto it = open_.find(handle); it != open_.end()) return it->second;
  auto it = stopping_.find(handle);
  return it == stopping_.end() ? nullptr : it->second;
}

void RemoteTestTable::ReleaseAllHolds() {
  std::lock_guard lock(mu_);
  for (const auto& entry : open_) entry.second->ReleaseAllHolds();
  for (const auto& entry : stopping_) entry.second->ReleaseAllHolds();
}

// Clears settings and plans only; open tests are left running.
void RemoteTestTable::Reset() {
  std::lock_guard lock(mu_);
  manualPacing_ = false;
  last_ = 0;
  plans_.clear();
  answers_.clear();
}

}  // namespace daded_standin
