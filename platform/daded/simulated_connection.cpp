#include "platform/daded/simulated_connection.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <exception>

namespace daded_standin {
namespace {

thread_local bool t_onConnectionThread = false;

// Threads left running by a stop from inside their own callback; they end as
// soon as that callback returns. Never destroyed: such a thread may still be
// finishing while the process exits.
struct DetachedThreads {
  std::mutex mu;
  std::condition_variable done;
  int count = 0;
};

DetachedThreads& Detached() {
  static DetachedThreads* threads = new DetachedThreads;
  return *threads;
}

bool IsLoggedOutCode(int code) {
  return code == 2 || (code >= 103 && code <= 112) || code == 125 || code == 126;
}

}  // namespace

SimulatedConnection::SimulatedConnection(DaDedHandle handle, ConnectionCallbacks callbacks,
                                         std::shared_ptr<const DeviceProfile> profile,
                                         int loginStatus)
    : handle_(handle), callbacks_(callbacks), profile_(std::move(profile)), loginStatus_(loginStatus) {}

SimulatedConnection::~SimulatedConnection() {
  // Stop() always runs first; never let a forgotten thread end the process.
  if (thread_.joinable()) thread_.detach();
}

void SimulatedConnection::Start() {
  std::lock_guard lock(mu_);
  if (started_) return;
  started_ = true;
  queue_.push_back(Event{true, loginStatus_, {}});
  thread_ = std::thread([self = shared_from_this()]() mutable {
    t_onConnectionThread = true;
    self->Run();
    const bool detached = self->detached_;  // written on this thread only
    self.reset();
    if (detached) {
      DetachedThreads& d = Detached();
      std::lock_guard lock(d.mu);
      --d.count;
      d.done.notify_all();
    }
  });
  threadId_ = thread_.get_id();
}

void SimulatedConnection::Run() {
  std::unique_lock lock(mu_);
  for (;;) {
    changed_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
    if (stopping_) break;
    Event event = std::move(queue_.front());
    queue_.pop_front();
    inCallback_ = true;
    if (event.isStatus) ApplyStatus(event.code);
    if (holdArmed_ > 0) {
      --holdArmed_;
      held_ = true;
      changed_.notify_all();
      changed_.wait(lock, [&] { return release_; });
      release_ = false;
      held_ = false;
    }
    lock.unlock();
    Deliver(event);
    lock.lock();
    inCallback_ = false;
    changed_.notify_all();
  }
  finished_ = true;
  changed_.notify_all();
}

void SimulatedConnection::Deliver(const Event& event) {
  try {
    if (event.isStatus) {
      if (callbacks_.status) callbacks_.status(event.code, callbacks_.user);
    } else if (callbacks_.message) {
      callbacks_.message(event.code, event.data.empty() ? nullptr : event.data.data(),
                         static_cast<unsigned>(event.data.size()), callbacks_.user);
    }
  } catch (...) {
    // A throwing callback must not end the connection's thread.
  }
}

void SimulatedConnection::ApplyStatus(int code) {
  if (code == DADED_STATUS_LOGGED_IN) {
    loggedIn_ = profile_ != nullptr;
  } else if (IsLoggedOutCode(code)) {
    loggedIn_ = false;
  }
}

void SimulatedConnection::Stop() {
  std::unique_lock lock(mu_);
  stopping_ = true;
  queue_.clear();
  holdArmed_ = 0;
  changed_.notify_all();
  if (!started_ || finished_) return;
  if (std::this_thread::get_id() == threadId_) {
    // Inside our own callback: the loop ends when it returns. Nobody can join
    // this thread from itself, so it is left to end on its own.
    if (!joining_ && !detached_ && thread_.joinable()) {
      detached_ = true;
      thread_.detach();
      DetachedThreads& d = Detached();
      std::lock_guard detachedLock(d.mu);
      ++d.count;
    }
    return;
  }
  ++stopWaiters_;
  changed_.notify_all();
  if (!joining_ && !detached_ && thread_.joinable()) {
    joining_ = true;
    lock.unlock();
    thread_.join();
    lock.lock();
  } else {
    changed_.wait(lock, [&] { return finished_; });
  }
  --stopWaiters_;
}

bool SimulatedConnection::CopyDeviceInfo(DaDedDeviceInfoRecord* out, unsigned size) {
  std::lock_guard lock(mu_);
  if (!loggedIn_ || out == nullptr) return false;
  std::memcpy(out, &profile_->info, std::min<std::size_t>(size, sizeof profile_->info));
  return true;
}

bool SimulatedConnection::Command(std::uint32_t mainCmd, std::uint32_t subCmd) {
  std::lock_guard lock(mu_);
  if (!loggedIn_ || stopping_) return false;
  if (mainCmd == DADED_CMD_REPORT_SUBSCRIBE && callbacks_.message != nullptr) {
    auto report = profile_->BuildReport(static_cast<int>(subCmd));
    if (!report.empty()) {
      queue_.push_back(Event{false, static_cast<int>(subCmd), std::move(report)});
      changed_.notify_all();
    }
  }
  return true;
}

void SimulatedConnection::Queue(Event event) {
  std::lock_guard lock(mu_);
  if (stopping_) return;
  queue_.push_back(std::move(event));
  changed_.notify_all();
}

void SimulatedConnection::QueueStatus(int code) { Queue(Event{true, code, {}}); }

void SimulatedConnection::QueueMessage(int type, std::vector<std::uint8_t> data) {
  Queue(Event{false, type, std::move(data)});
}

bool SimulatedConnection::WaitIdle(unsigned timeoutMs) {
  std::unique_lock lock(mu_);
  return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                           [&] { return finished_ || (queue_.empty() && !inCallback_); });
}

void SimulatedConnection::HoldCallbacks(int count) {
  std::lock_guard lock(mu_);
  holdArmed_ += std::max(count, 0);
}

bool SimulatedConnection::WaitHeld(unsigned timeoutMs) {
  std::unique_lock lock(mu_);
  return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return held_; });
}

bool SimulatedConnection::ReleaseHeld() {
  std::lock_guard lock(mu_);
  if (!held_) return false;
  release_ = true;
  changed_.notify_all();
  return true;
}

void SimulatedConnection::ReleaseAllHolds() {
  std::lock_guard lock(mu_);
  holdArmed_ = 0;
  if (held_) release_ = true;
  changed_.notify_all();
}

bool SimulatedConnection::WaitStopWaiting(unsigned timeoutMs) {
  std::unique_lock lock(mu_);
  return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                           [&] { return stopWaiters_ > 0; });
}

void SimulatedConnection::WaitForDetachedThreads() {
  if (t_onConnectionThread) return;
  DetachedThreads& d = Detached();
  std::unique_lock lock(d.mu);
  d.done.wait(lock, [&] { return d.count == 0; });
}

}  // namespace daded_standin
