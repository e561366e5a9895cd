// Digital zoom and fisheye state of the play instances, kept beside them:
// the area of the source picture that is shown, the de-warp mode and the
// last fisheye request of each instance.
#pragma once

#include <map>
#include <mutex>

#include "platform/vavedi/VaVedi.h"

namespace vavedi_standin {

struct ViewState {
  int cutLeft = 0;  // source pixels cut away on each side; all 0 = whole picture
  int cutRight = 0;
  int cutTop = 0;
  int cutBottom = 0;
  int fishMode = -1;  // -1: never set
  int fishControls = 0;
  VaVediFishControlInfo lastFish{};
  int selectedView = 0;  // answered to selection queries
};

class ViewStates {
 public:
  static ViewStates& Get();
  // False for cuts that leave no picture.
  bool SetArea(VaVediHandle instance, int left, int right, int top, int bottom);
  void SetFishMode(VaVediHandle instance, int mode);
  void FishControl(VaVediHandle instance, VaVediFishControlInfo& info);
  void SetSelectedView(VaVediHandle instance, int view);
  bool Find(VaVediHandle instance, ViewState* out) const;
  void Forget(VaVediHandle instance);
  void Reset();

 private:
  mutable std::mutex mu_;
  std::map<VaVediHandle, ViewState> states_;
};

}  // namespace vavedi_standin
