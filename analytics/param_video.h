// Analytics overlay editors: the base dialog and one class per page type.
// So far they hold their page type and flags and make a window on request.
#pragma once

#include <json/value.h>

#include <cstdint>
#include <memory>
#include <string>

#include "platform/win/cwnd.h"

class CKyVideoCtrl;

class CParamVideo : public CWnd {
 public:
  explicit CParamVideo(uint32_t pageType = 7) : m_nPageType(pageType) {}
  ~CParamVideo() override = default;

  // Creates the editor's window as a child of the control, over its client area.
  virtual std::u16string CreatePage(CKyVideoCtrl* control, const Json::Value& style);
  virtual void CloseAll() {}
  virtual void OpenVideo(const Json::Value& /*data*/) {}
  virtual void CloseVideo(const Json::Value& /*data*/) {}
  // The rule as the page reads it; empty until the editor is built.
  virtual std::u16string GetParam() { return u"0"; }
  virtual void SetParam(const Json::Value& /*data*/) {}
  virtual void ShowChannel(uint32_t /*channel*/) {}
  void SetFullScreen(bool on) { m_bFullScreen = on; }

  uint32_t m_nPageType;
  bool m_bFullScreen = false;
  bool m_bSupportFull = false;
};

#define KY_DECLARE_EDITOR(Name, type) \
  class Name : public CParamVideo {   \
   public:                            \
    Name() : CParamVideo(type) {}     \
  };

class CLiveParamVideo : public CParamVideo {
 public:
  explicit CLiveParamVideo(uint32_t deviceId) : CParamVideo(3), m_deviceId(deviceId) {}
  uint32_t m_deviceId;
};
KY_DECLARE_EDITOR(CPrivacyZoneVideo, 5)
KY_DECLARE_EDITOR(CMotionParamVideo, 6)
KY_DECLARE_EDITOR(CRoiParamVideo, 8)
KY_DECLARE_EDITOR(CPLineParamVideo, 9)
KY_DECLARE_EDITOR(CPZoneParamVideo, 10)
KY_DECLARE_EDITOR(CGLostParamVideo, 11)
KY_DECLARE_EDITOR(ChHumanDetectionDlg, 12)
KY_DECLARE_EDITOR(ChFaceDetectionDlg, 13)
KY_DECLARE_EDITOR(ChPeopleCrossCountingDlg, 14)
KY_DECLARE_EDITOR(CClipParamVideo, 15)
KY_DECLARE_EDITOR(CPIRParamVideo, 16)
KY_DECLARE_EDITOR(CIntrusionDetectionVideo, 17)
KY_DECLARE_EDITOR(CTypeMeterRecognitionVideo, 18)
KY_DECLARE_EDITOR(CIntelligentNewUserVideo, 19)
KY_DECLARE_EDITOR(CFloodLightVideo, 20)
#undef KY_DECLARE_EDITOR

// The editor of a page type (3 to 20 but 7), or null.
std::unique_ptr<CParamVideo> MakeParamVideoEditor(uint32_t pageType, uint32_t deviceId);
