/*
 * Answers the simulated PTZ control call and lets tests stop such calls midway. Control first
 * passes through StopIfHeld, then finds the login's connection, checks the record against the call
 * and the device's channel count, and takes the preset from PresetOf. Hold arms a count of calls;
 * each armed call raises held_ and waits under mu_ for ReleaseHeld or Reset, while WaitHeld waits
 * for held_ to rise.
 */
#include "platform/daded/ptz_commands.h"

#include <algorithm>
#include <chrono>

#include "platform/daded/library_state.h"

namespace daded_standin {

namespace {

// Whole numbers within int32 or uint32 (a negative preset is kept as its
// 32-bit pattern, the way the record carries it).
bool ReadPreset(const Json::Value& v, std::uint32_t* out) {
  // isInt is tried first, so -1 is kept as 0xFFFFFFFF, while 3000000000 fails it and is read by
  // isUInt.
  if (v.isInt()) {
    *out = static_cast<std::uint32_t>(v.asInt());
    return true;
  }
  if (v.isUInt()) {
    *out = v.asUInt();
    return true;
  }
  return false;
}

}  // namespace

bool PresetOf(const DeviceProfile& profile, std::int32_t channel, std::uint32_t* out) {
  const Json::Value& root = profile.json;
  const Json::Value none;
  const Json::Value& ptz = root.isObject() && root.isMember("ptz") ? root["ptz"] : none;
  // A missing section counts as empty, but a present one of the wrong type, or any bad element,
  // fails every channel: presets [7, "x"] fail channel 0 too.
  if (!ptz.isNull() && !ptz.isObject()) return false;
  const Json::Value& presets = ptz.isObject() && ptz.isMember("presets") ? ptz["presets"] : none;
  if (!presets.isNull() && !presets.isArray()) return false;
  for (Json::ArrayIndex i = 0; presets.isArray() && i < presets.size(); ++i) {
    std::uint32_t ignored = 0;
    if (!ReadPreset(presets[i], &ignored)) return false;
  }
  if (channel >= 0 && presets.isArray() &&
      static_cast<Json::ArrayIndex>(channel) < presets.size()) {
    return ReadPreset(presets[static_cast<Json::ArrayIndex>(channel)], out);
  }
  *out = static_cast<std::uint32_t>(channel) + 1;
  return true;
}

PtzCommands& PtzCommands::Get() {
  // Never destroyed: a PTZ worker may still be inside a call during exit.
  static PtzCommands* commands = new PtzCommands;
  return *commands;
}

int PtzCommands::Control(DaDedHandle login, unsigned ptzType, DaDedPtzInfo* info) {
  // The stop comes before every check, so even a call with a null record can be held.
  StopIfHeld();
  if (info == nullptr) return 0;
  auto connection = LibraryState::Get().Find(login);
  auto profile = connection ? connection->LoggedInProfile() : nullptr;
  if (!profile) return 0;
  // The record must describe the same call and a channel the device has.
  if (info->ptzType != ptzType || info->loginHandle != login) return 0;
  if (info->channel < 0 || info->channel >= static_cast<std::int32_t>(profile->info.channelNum)) {
    return 0;
  }
  std::uint32_t preset = 0;
  if (!PresetOf(*profile, info->channel, &preset)) return 0;
  if (ptzType == kPtzPresetReadBack) info->param[0] = preset;
  return 1;
}

void PtzCommands::Hold(int count) {
  std::lock_guard lock(mu_);
  armed_ += std::max(count, 0);
}

bool PtzCommands::WaitHeld(unsigned timeoutMs) {
  std::unique_lock lock(mu_);
  return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return held_ > 0; });
}

bool PtzCommands::ReleaseHeld() {
  std::lock_guard lock(mu_);
  if (held_ == 0) return false;
  ++releases_;
  changed_.notify_all();
  return true;
}

void PtzCommands::Reset() {
  std::lock_guard lock(mu_);
  armed_ = 0;
  ++releases_;
  changed_.notify_all();
}

void PtzCommands::StopIfHeld() {
  std::unique_lock lock(mu_);
  if (armed_ == 0) return;
  --armed_;
  ++held_;
  // releases_ counts releases: a held call waits only for a change from the value it saw, so one
  // bump frees every call held now, and later calls wait for the next.
  const std::uint64_t seen = releases_;
  changed_.notify_all();
  changed_.wait(lock, [&] { return releases_ != seen; });
  --held_;
}

}  // namespace daded_standin
