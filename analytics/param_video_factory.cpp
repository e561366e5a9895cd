/*
 * Turns an editor page type into a newly built editor page owned by a ParamVideoPtr, so the page
 * is released through that pointer's deleter. One switch picks the class for each known type, and
 * a small template allocates it. An unknown type yields an empty pointer, which callers must test
 * before use.
 */
#include "analytics/param_video.h"

#include "analytics/detection_rule_video.h"
#include "analytics/intrusion_video.h"
#include "analytics/line_rule_video.h"
#include "analytics/live_param_video.h"
#include "analytics/motion_param_video.h"
#include "analytics/pir_param_video.h"
#include "analytics/privacy_zone_video.h"
#include "analytics/rect_param_video.h"
#include "analytics/zone_rule_video.h"

namespace {

// Allocates Editor with the arguments copied by value and hands the raw pointer straight to
// ParamVideoPtr, so nothing else owns it even for a moment.
template <typename Editor, typename... Args>
ParamVideoPtr Make(Args... args) {
  return ParamVideoPtr(new Editor(args...));
}

}  // namespace

// Only the live OSD page receives deviceId; every other page is built without arguments and the id
// is dropped. Each case maps to its own class, so a new page type needs its own case here or it
// falls to the empty default.
ParamVideoPtr MakeParamVideoEditor(uint32_t pageType, uint32_t deviceId) {
  switch (pageType) {
    case kEditorLiveOsd:
      return Make<CLiveParamVideo>(deviceId);
    case kEditorBasePage:
      return Make<CParamVideo>();  // the base editor reports kEditorBase
    case kEditorPrivacyMask:
      return Make<CPrivacyZoneVideo>();
    case kEditorMotion:
      return Make<CMotionParamVideo>();
    case kEditorRoi:
      return Make<CRoiParamVideo>();
    case kEditorLineCrossing:
      return Make<CPLineParamVideo>();
    case kEditorPerimeterZone:
      return Make<CPZoneParamVideo>();
    case kEditorObjectLost:
      return Make<CGLostParamVideo>();
    case kEditorHumanDetection:
      return Make<ChHumanDetectionDlg>();
    case kEditorFaceDetection:
      return Make<ChFaceDetectionDlg>();
    case kEditorPeopleCounting:
      return Make<ChPeopleCrossCountingDlg>();
    case kEditorCrop:
      return Make<CClipParamVideo>();
    case kEditorPir:
      return Make<CPIRParamVideo>();
    case kEditorIntrusion:
      return Make<CIntrusionDetectionVideo>();
    case kEditorMeter:
      return Make<CTypeMeterRecognitionVideo>();
    case kEditorNewUser:
      return Make<CIntelligentNewUserVideo>();
    case kEditorFloodLight:
      return Make<CFloodLightVideo>();
    default:
      return nullptr;  // kEditorBase and anything outside the editor pages
  }
}
