// The library's process-wide state: started or not, the open login handles
// and the simulated devices.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/daded/DaDed.h"
#include "platform/daded/profile_store.h"
#include "platform/daded/simulated_connection.h"

namespace daded_standin {

struct LoginRequest {
  std::string address;
  std::uint32_t port = 0;
  const std::string* userName = nullptr;  // null: not checked
  std::string password;
  ConnectionCallbacks callbacks;
};

class LibraryState {
 public:
  static LibraryState& Get();

  bool Init();
  bool Release();  // stops every handle
  bool initialized();

  // 0 when the library is not started.
  DaDedHandle StartConnection(const LoginRequest& request);
  bool StopConnection(DaDedHandle handle);
  // Open (not stopping) connections only.
  std::shared_ptr<SimulatedConnection> Find(DaDedHandle handle);
  // Also connections whose stop is in progress (test control).
  std::shared_ptr<SimulatedConnection> FindAny(DaDedHandle handle);
  DaDedHandle NewHandle();
  int OpenCount();

  ProfileStore& profiles() { return profiles_; }
  // Test control: stop everything, not started, default profiles.
  void Reset();

 private:
  void StopAll();

  std::mutex mu_;
  bool initialized_ = false;
  DaDedHandle nextHandle_ = 0x1000;
  std::map<DaDedHandle, std::shared_ptr<SimulatedConnection>> open_;
  std::map<DaDedHandle, std::shared_ptr<SimulatedConnection>> stopping_;
  ProfileStore profiles_;
};

}  // namespace daded_standin
