#include "platform/daded/device_profile.h"

namespace daded_standin {

// The bytes of profiles/default.json, embedded by the build: the documented
// file is the built-in device.
const std::string& DefaultProfileJson() {
  static constexpr unsigned char kBytes[] = {
#include "default_profile_json.inc"
  };
  static const std::string kText(reinterpret_cast<const char*>(kBytes), sizeof kBytes);
  return kText;
}

}  // namespace daded_standin
