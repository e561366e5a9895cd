/*
 * Keeps each play instance's zoom and fisheye state in one process-wide map under one mutex; every
 * setter creates the instance's entry with its defaults on first use, while Find only copies an
 * existing one out.
 */
#include "platform/vavedi/view_state.h"

namespace vavedi_standin {

ViewStates& ViewStates::Get() {
  static ViewStates states;
  return states;
}

bool ViewStates::SetArea(VaVediHandle instance, int left, int right, int top, int bottom) {
  // Only negative cuts are refused, before the lock, so no entry is made for them.
  if (left < 0 || right < 0 || top < 0 || bottom < 0) return false;
  std::lock_guard lock(mu_);
  ViewState& s = states_[instance];
  s.cutLeft = left;
  s.cutRight = right;
  s.cutTop = top;
  s.cutBottom = bottom;
  return true;
}

void ViewStates::SetFishMode(VaVediHandle instance, int mode) {
  std::lock_guard lock(mu_);
  states_[instance].fishMode = mode;
}

void ViewStates::FishControl(VaVediHandle instance, VaVediFishControlInfo& info) {
  std::lock_guard lock(mu_);
  ViewState& s = states_[instance];
  ++s.fishControls;
  // Every request is counted and kept; a kind 2 request first gets the selected view, 0 until one
  // is set.
  if (info.kind == 2) info.result = static_cast<uint32_t>(s.selectedView);
  s.lastFish = info;
}

void ViewStates::SetSelectedView(VaVediHandle instance, int view) {
  std::lock_guard lock(mu_);
  states_[instance].selectedView = view;
}

bool ViewStates::Find(VaVediHandle instance, ViewState* out) const {
  std::lock_guard lock(mu_);
  auto it = states_.find(instance);
  if (it == states_.end()) return false;
  if (out) *out = it->second;
  return true;
}

void ViewStates::Forget(VaVediHandle instance) {
  std::lock_guard lock(mu_);
  states_.erase(instance);
}

void ViewStates::Reset() {
  std::lock_guard lock(mu_);
  states_.clear();
}

}  // namespace vavedi_standin
