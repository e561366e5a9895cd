#include "analytics/param_video.h"

#include "analytics/motion_param_video.h"

std::unique_ptr<CParamVideo> MakeParamVideoEditor(uint32_t pageType, uint32_t deviceId) {
  switch (pageType) {
    case kEditorLiveOsd:
      return std::make_unique<CLiveParamVideo>(deviceId);
    case kEditorBasePage:
      return std::make_unique<CParamVideo>();  // the base editor reports kEditorBase
    case kEditorPrivacyMask:
      return std::make_unique<CPrivacyZoneVideo>();
    case kEditorMotion:
      return std::make_unique<CMotionParamVideo>();
    case kEditorRoi:
      return std::make_unique<CRoiParamVideo>();
    case kEditorLineCrossing:
      return std::make_unique<CPLineParamVideo>();
    case kEditorPerimeterZone:
      return std::make_unique<CPZoneParamVideo>();
    case kEditorObjectLost:
      return std::make_unique<CGLostParamVideo>();
    case kEditorHumanDetection:
      return std::make_unique<ChHumanDetectionDlg>();
    case kEditorFaceDetection:
      return std::make_unique<ChFaceDetectionDlg>();
    case kEditorPeopleCounting:
      return std::make_unique<ChPeopleCrossCountingDlg>();
    case kEditorCrop:
      return std::make_unique<CClipParamVideo>();
    case kEditorPir:
      return std::make_unique<CPIRParamVideo>();
    case kEditorIntrusion:
      return std::make_unique<CIntrusionDetectionVideo>();
    case kEditorMeter:
      return std::make_unique<CTypeMeterRecognitionVideo>();
    case kEditorNewUser:
      return std::make_unique<CIntelligentNewUserVideo>();
    case kEditorFloodLight:
      return std::make_unique<CFloodLightVideo>();
    default:
      return nullptr;  // kEditorBase and anything outside the editor pages
  }
}
