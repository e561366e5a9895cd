// Test control of the simulated VaVedi library: digital zoom and fisheye
// state of an instance. Not part of the VaVedi API.
#pragma once

#include "platform/vavedi/VaVedi.h"

extern "C" {

typedef struct VaVediTestViewInfo {
  int cutLeft, cutRight, cutTop, cutBottom;  // VaVediAdjustViewArea's last area
  int fishMode;                              // -1 never set
  int fishControls;                          // VaVediFishControl calls taken
  VaVediFishControlInfo lastFish;            // the last one, as answered
} VaVediTestViewInfo;

// 1 when the instance had a view or fisheye call.
VAVEDI_API int VaVediTestGetViewInfo(VaVediHandle instance, VaVediTestViewInfo* out);
// The sub-view that selection queries answer.
VAVEDI_API void VaVediTestSetFishSelection(VaVediHandle instance, int view);
}
