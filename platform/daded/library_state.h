// The library's process-wide state: started or not, the open login and
// stream handles and the simulated devices.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/daded/DaDed.h"
#include "platform/daded/camera_device.h"
#include "platform/daded/profile_store.h"
#include "platform/daded/simulated_connection.h"
#include "platform/daded/simulated_stream.h"
#include "platform/sim/callback_thread.h"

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
  // Stops the connection's streams first.
  bool StopConnection(DaDedHandle handle);
  // Open (not stopping) connections only.
  std::shared_ptr<SimulatedConnection> Find(DaDedHandle handle);
  DaDedHandle NewHandle();
  int OpenCount();  // connections

  // 0 unless the connection is open and logged in and its device has that
  // channel and stream type.
  DaDedHandle StartStream(DaDedHandle login, const DaDedPreviewStartInfo& info);
  bool StopStream(DaDedHandle login, DaDedHandle stream);
  // An open stream of that connection, or null.
  std::shared_ptr<LiveStream> FindStream(DaDedHandle login, DaDedHandle stream);
  int StreamCount();

  // Test control.
  std::shared_ptr<LiveStream> FindOpenStream(DaDedHandle handle);  // of any connection
  // A connection, talk or stream.
  std::shared_ptr<kysim::CallbackThread> FindOpenThread(DaDedHandle handle);
  // Also handles whose stop is in progress.
  std::shared_ptr<kysim::CallbackThread> FindAnyThread(DaDedHandle handle);
  std::shared_ptr<SimulatedConnection> FindAnyConnection(DaDedHandle handle);
  std::shared_ptr<LiveStream> FindAnyStream(DaDedHandle handle);
  void SetManualPacing(bool manual);
  // handle: a stream, a connection (its streams) or 0 (every stream).
  int StepStreams(DaDedHandle handle, int frames);
  ProfileStore& profiles() { return profiles_; }
  // Stop everything, not started, real-time pacing, default profiles.
  void Reset();

 private:
  using StreamMap = std::map<DaDedHandle, std::shared_ptr<LiveStream>>;

  void StopAll();
  // Starts a stream made under mu_ and keeps it; its handle, or 0.
  DaDedHandle Keep(std::shared_ptr<LiveStream> stream);  // mu_ held
  // Stops streams already moved to stoppingStreams_, then forgets them.
  void StopStreams(const std::vector<std::shared_ptr<LiveStream>>& streams);

  std::mutex mu_;
  bool initialized_ = false;
  bool manualPacing_ = false;
  DaDedHandle nextHandle_ = 0x1000;
  std::map<DaDedHandle, std::shared_ptr<SimulatedConnection>> open_;
  std::map<DaDedHandle, std::shared_ptr<SimulatedConnection>> stopping_;
  StreamMap streams_;
  StreamMap stoppingStreams_;
  ProfileStore profiles_;
};

}  // namespace daded_standin
