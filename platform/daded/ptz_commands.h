// DaDedPTZControl of the simulated library: checks the handle and the record,
// answers the preset read-back from the device's preset table, and lets tests
// hold calls inside the library.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "platform/daded/DaDed.h"
#include "platform/daded/device_profile.h"

namespace daded_standin {

// The PTZ type whose answer (param[0]) is the channel's preset number.
constexpr unsigned kPtzPresetReadBack = 52;

// The number the preset read-back of a channel answers: the profile's
// "ptz" "presets" element for the channel, else channel + 1. False when the
// profile's "ptz" section is malformed (every PTZ call of the device fails).
bool PresetOf(const DeviceProfile& profile, std::int32_t channel, std::uint32_t* out);

class PtzCommands {
 public:
  static PtzCommands& Get();

  // The call after it was logged: 1 on success, 0 on any refusal.
  int Control(DaDedHandle login, unsigned ptzType, DaDedPtzInfo* info);

  // Test control: the next count calls stop inside the library (logged,
  // not yet answered) until released.
  void Hold(int count);
  bool WaitHeld(unsigned timeoutMs);
  // Lets every call held now go on; false when none was held.
  bool ReleaseHeld();
  // Disarms and releases.
  void Reset();

 private:
  void StopIfHeld();

  std::mutex mu_;
  std::condition_variable changed_;
  int armed_ = 0;
  int held_ = 0;
  std::uint64_t releases_ = 0;
};

}  // namespace daded_standin
