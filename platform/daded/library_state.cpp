#include "platform/daded/library_state.h"

#include <vector>

namespace daded_standin {

LibraryState& LibraryState::Get() {
  // Never destroyed: connection threads may outlive static destruction.
  static LibraryState* state = new LibraryState;
  return *state;
}

bool LibraryState::Init() {
  std::lock_guard lock(mu_);
  initialized_ = true;
  return true;
}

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
  return ++nextHandle_;
}

DaDedHandle LibraryState::StartConnection(const LoginRequest& request) {
  const LoginMatch match =
      profiles_.Match(request.address, request.port, request.userName, request.password);
  std::shared_ptr<SimulatedConnection> connection;
  {
    std::lock_guard lock(mu_);
    if (!initialized_) return 0;
    const DaDedHandle handle = ++nextHandle_;
    connection = std::make_shared<SimulatedConnection>(handle, request.callbacks, match.profile,
                                                       match.status);
    open_[handle] = connection;
  }
  connection->Start();
  return connection->handle();
}

bool LibraryState::StopConnection(DaDedHandle handle) {
  std::shared_ptr<SimulatedConnection> connection;
  {
    std::lock_guard lock(mu_);
    auto it = open_.find(handle);
    if (it == open_.end()) return false;
    connection = it->second;
    open_.erase(it);
    stopping_[handle] = connection;
  }
  connection->Stop();
  std::lock_guard lock(mu_);
  stopping_.erase(handle);
  return true;
}

std::shared_ptr<SimulatedConnection> LibraryState::Find(DaDedHandle handle) {
  std::lock_guard lock(mu_);
  auto it = open_.find(handle);
  return it == open_.end() ? nullptr : it->second;
}

std::shared_ptr<SimulatedConnection> LibraryState::FindAny(DaDedHandle handle) {
  std::lock_guard lock(mu_);
  if (auto it = open_.find(handle); it != open_.end()) return it->second;
  if (auto it = stopping_.find(handle); it != stopping_.end()) return it->second;
  return nullptr;
}

int LibraryState::OpenCount() {
  std::lock_guard lock(mu_);
  return static_cast<int>(open_.size() + stopping_.size());
}

void LibraryState::StopAll() {
  std::vector<DaDedHandle> handles;
  {
    std::lock_guard lock(mu_);
    for (const auto& [handle, connection] : open_) handles.push_back(handle);
  }
  for (DaDedHandle handle : handles) StopConnection(handle);
  SimulatedConnection::WaitForDetachedThreads();
}

void LibraryState::Reset() {
  {
    std::lock_guard lock(mu_);
    initialized_ = false;
    for (const auto& [handle, connection] : open_) connection->ReleaseAllHolds();
    for (const auto& [handle, connection] : stopping_) connection->ReleaseAllHolds();
  }
  StopAll();
  profiles_.ResetToDefaults();
}

}  // namespace daded_standin
