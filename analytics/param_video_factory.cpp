#include "analytics/param_video.h"

#include "analytics/motion_param_video.h"

std::unique_ptr<CParamVideo> MakeParamVideoEditor(uint32_t pageType, uint32_t deviceId) {
  switch (pageType) {
    case 3:
      return std::make_unique<CLiveParamVideo>(deviceId);
    case 4:
      return std::make_unique<CParamVideo>();  // the base editor reports 7
    case 5:
      return std::make_unique<CPrivacyZoneVideo>();
    case 6:
      return std::make_unique<CMotionParamVideo>();
    case 8:
      return std::make_unique<CRoiParamVideo>();
    case 9:
      return std::make_unique<CPLineParamVideo>();
    case 10:
      return std::make_unique<CPZoneParamVideo>();
    case 11:
      return std::make_unique<CGLostParamVideo>();
    case 12:
      return std::make_unique<ChHumanDetectionDlg>();
    case 13:
      return std::make_unique<ChFaceDetectionDlg>();
    case 14:
      return std::make_unique<ChPeopleCrossCountingDlg>();
    case 15:
      return std::make_unique<CClipParamVideo>();
    case 16:
      return std::make_unique<CPIRParamVideo>();
    case 17:
      return std::make_unique<CIntrusionDetectionVideo>();
    case 18:
      return std::make_unique<CTypeMeterRecognitionVideo>();
    case 19:
      return std::make_unique<CIntelligentNewUserVideo>();
    case 20:
      return std::make_unique<CFloodLightVideo>();
    default:
      return nullptr;  // 7 and anything outside 3..20
  }
}
