/*
 * Test entry points over ViewStates: read an instance's recorded view state, and set the view that
 * its fisheye selection queries answer.
 */
#include "platform/vavedi/VaVediViewTestControl.h"

#include "platform/vavedi/view_state.h"

using vavedi_standin::ViewState;
using vavedi_standin::ViewStates;

int VaVediTestGetViewInfo(VaVediHandle instance, VaVediTestViewInfo* out) {
  ViewState s;
  // Returns 0 for an instance with no state yet; out may be null to test presence only.
  if (!ViewStates::Get().Find(instance, &s)) return 0;
  if (out) {
    out->cutLeft = s.cutLeft;
    out->cutRight = s.cutRight;
    out->cutTop = s.cutTop;
    out->cutBottom = s.cutBottom;
    out->fishMode = s.fishMode;
    out->fishControls = s.fishControls;
    out->lastFish = s.lastFish;
  }
  return 1;
}

void VaVediTestSetFishSelection(VaVediHandle instance, int view) {
  ViewStates::Get().SetSelectedView(instance, view);
}
