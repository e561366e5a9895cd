// The simulated devices that logins can reach: the built-in default profile,
// the profiles of the KYVIDEO_DEVICES folder and those added by tests.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/daded/device_profile.h"

namespace daded_standin {

struct LoginMatch {
  int status = 0;                                // DADED_STATUS_LOGGED_IN or a logged-out code
  std::shared_ptr<const DeviceProfile> profile;  // set when logged in
  // When no device answers: the refused profile that named the address
  // ("device profile FILE was refused: REASON"), or empty.
  std::string refusedProfile;
};

// A profile file that was refused, with the address and port it named
// when those could be read (port 0: any).
struct RefusedProfile {
  std::string path;
  std::string reason;
  std::string address;
  std::uint32_t port = 0;
};

class ProfileStore {
 public:
  // Built-in default plus the KYVIDEO_DEVICES folder, read now.
  void ResetToDefaults();
  bool Add(const std::string& jsonText, const std::string& fallbackName, std::string* error);
  bool Remove(const std::string& name);
  int LoadFolder(const std::string& folder);
  std::optional<std::string> JsonOf(const std::string& name);
  // Address compared without regard to case; port 0 (cloud kinds) matches any
  // port. A null user name is not checked (the save-password login sends none).
  // A camera's profile matches whatever the credentials: the camera is
  // asked (CheckCameraLogin).
  LoginMatch Match(const std::string& address, std::uint32_t port, const std::string* userName,
                   const std::string& password);

 private:
  void EnsureLoaded();                                        // mu_ held
  void Insert(std::shared_ptr<const DeviceProfile> profile);  // mu_ held

  std::mutex mu_;
  bool loaded_ = false;
  std::vector<std::shared_ptr<const DeviceProfile>> profiles_;  // newest last
  std::vector<RefusedProfile> refused_;
};

}  // namespace daded_standin
