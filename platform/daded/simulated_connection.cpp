/*
 * Simulates one login handle on a callback thread. The constructor queues a first event: a camera
 * check when a camera login is kept, else the login status. TakeNext pops events and applies
 * status codes to the logged-in flag, and RunTaken delivers each event through the status or
 * message callback. Command and the Queue methods push further events under mu_ and wake the
 * thread. loggedIn_ changes only through ApplyStatus and is read under mu_ by CopyDeviceInfo,
 * Command and LoggedInProfile.
 */
#include "platform/daded/simulated_connection.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <utility>

#include "platform/sys/device_why.h"
#include "platform/sys/diag_log.h"

namespace daded_standin {
namespace {

// These codes set loggedIn_ false in ApplyStatus; any other code that is not the logged-in status
// leaves the flag as it was.
bool IsLoggedOutCode(int code) {
  return code == 2 || (code >= 103 && code <= 112) || code == 125 || code == 126;
}

}  // namespace

// camera_ is kept only when a profile with a camera exists; otherwise the given camera login is
// dropped and the login status goes first, so a null profile with a camera queues kStatus with
// loginStatus and loginWhy.
SimulatedConnection::SimulatedConnection(DaDedHandle handle, ConnectionCallbacks callbacks,
                                         std::shared_ptr<const DeviceProfile> profile,
                                         int loginStatus, std::optional<CameraLogin> camera,
                                         std::string loginWhy)
    : handle_(handle),
      callbacks_(callbacks),
      profile_(std::move(profile)),
      camera_(profile_ && profile_->camera ? std::move(camera) : std::nullopt) {
  if (camera_) {
    // refusals_ exists only with a camera, so RefusedByCamera returns false for every other
    // connection.
    refusals_ = std::make_unique<CameraRefusals>(*camera_);
    queue_.push_back(Event{Kind::kCameraCheck, 0, {}, {}});
  } else {
    queue_.push_back(Event{Kind::kStatus, loginStatus, {}, std::move(loginWhy)});
  }
}

// Events are ready as soon as queued, so the wake time is never set. A status is applied when
// taken, before its callback runs, so Command and LoggedInProfile already see the new state.
bool SimulatedConnection::TakeNext(Clock::time_point*) {
  if (queue_.empty()) return false;
  taken_ = std::move(queue_.front());
  queue_.pop_front();
  if (taken_.kind == Kind::kStatus) ApplyStatus(taken_.code);
  return true;
}

void SimulatedConnection::RunTaken() {
  try {
    if (taken_.kind == Kind::kCameraCheck) {
      // The camera answers the login; until then the connection is not
      // logged in, and a stop ends the wait.
      std::string why;
      const int code = CheckCameraLogin(*profile_->camera, *camera_, stop_, &why);
      {
        std::lock_guard lock(mu_);
        // A zero code or a stop begun during the wait ends the check with no callback, and
        // refused_ stays false.
        if (code == 0 || stopping_) return;
        ApplyStatus(code);
        // A refusal makes EndsWhenIdle true, so the thread ends once this status is delivered.
        refused_ = code != DADED_STATUS_LOGGED_IN;
      }
      // stop_ is read again outside the lock, so a stop raised after the lock is released still
      // suppresses the callback.
      if (!stop_) CallStatus(code, why);
    } else if (taken_.kind == Kind::kStatus) {
      if (!taken_.why.empty()) KY_TELL(kWarn, "device", "%s", taken_.why.c_str());
      CallStatus(taken_.code, taken_.why);
    } else if (callbacks_.message) {
      // An empty payload is passed as a null pointer with length zero.
      callbacks_.message(taken_.code, taken_.data.empty() ? nullptr : taken_.data.data(),
                         static_cast<unsigned>(taken_.data.size()), callbacks_.user);
    }
  } catch (...) {
    // A throwing callback must not end the connection's thread.
  }
}

void SimulatedConnection::CallStatus(int code, const std::string& why) {
  if (!callbacks_.status) return;
  // The reason is noted just before the callback and taken back just after, so it is visible only
  // during this call.
  kyplat::NoteDeviceWhy(why);
  callbacks_.status(code, callbacks_.user);
  kyplat::TakeDeviceWhy();  // not the next callback's
}

void SimulatedConnection::ApplyStatus(int code) {
  if (code == DADED_STATUS_LOGGED_IN) {
    // The logged-in status counts only with a profile; without one the flag stays false.
    loggedIn_ = profile_ != nullptr;
  } else if (IsLoggedOutCode(code)) {
    loggedIn_ = false;
  }
}

bool SimulatedConnection::CopyDeviceInfo(DaDedDeviceInfoRecord* out, unsigned size) {
  std::lock_guard lock(mu_);
  if (!loggedIn_ || out == nullptr) return false;
  // Copies the smaller of size and the info record, so a short buffer gets a prefix of the record.
  std::memcpy(out, &profile_->info, std::min<std::size_t>(size, sizeof profile_->info));
  return true;
}

bool SimulatedConnection::Command(std::uint32_t mainCmd, std::uint32_t subCmd) {
  std::lock_guard lock(mu_);
  if (!loggedIn_ || stopping_) return false;
  // Only a report subscription with a message callback queues anything; an empty report queues
  // nothing, yet the command still returns true.
  if (mainCmd == DADED_CMD_REPORT_SUBSCRIBE && callbacks_.message != nullptr) {
    auto report = profile_->BuildReport(static_cast<int>(subCmd));
    if (!report.empty()) {
      // Pushed directly instead of through Queue, because mu_ is already held here.
      queue_.push_back(Event{Kind::kMessage, static_cast<int>(subCmd), std::move(report), {}});
      changed_.notify_all();
    }
  }
  return true;
}

std::shared_ptr<const DeviceProfile> SimulatedConnection::LoggedInProfile() {
  std::lock_guard lock(mu_);
  return loggedIn_ && !stopping_ ? profile_ : nullptr;
}

void SimulatedConnection::Queue(Event event) {
  std::lock_guard lock(mu_);
  if (stopping_) return;
  queue_.push_back(std::move(event));
  // Queue is a no-op once stopping; the event is also removed when WakeLocked reports no thread to
  // deliver it.
  if (!WakeLocked()) queue_.pop_back();  // no thread to deliver it
}

void SimulatedConnection::QueueStatus(int code) { Queue(Event{Kind::kStatus, code, {}, {}}); }

void SimulatedConnection::QueueMessage(int type, std::vector<std::uint8_t> data) {
  Queue(Event{Kind::kMessage, type, std::move(data), {}});
}

bool SimulatedConnection::RefusedByCamera(const char* what) {
  if (!refusals_) return false;
  refusals_->Refuse(what);
  return true;
}

}  // namespace daded_standin
