// Detection-region editors: object left / missing (page type 11), face
// (13) and human (12) detection. Up to four named quadrilaterals under
// "RuleRect"; the face and human editors add the target size boxes of their
// "Level" at the top left of the picture.
#pragma once

#include <json/value.h>

#include <cstdint>
#include <string>

#include "analytics/quad_rule_video.h"
#include "base/protocol.h"

class CGLostParamVideo : public CQuadRuleVideo {
 public:
  CGLostParamVideo() : CGLostParamVideo(kEditorObjectLost) {}

  std::u16string LabelText(int index) const override;  // "1:name"

  const auto& Names() const { return m_strNames; }

 protected:
  std::u16string m_strNames[kMaxRules];

  explicit CGLostParamVideo(uint32_t pageType)
      : CQuadRuleVideo(pageType, {"RuleRect", "MultiRuleTypeBoth", "SingleRuleTypeBoth"},
                       QuadLabel::kText) {}

  void ReadOwnKeys(const Json::Value& data) override;
};

class ChFaceDetectionDlg : public CGLostParamVideo {
 public:
  // Levels above this would make boxes past 16-bit coordinates (their side
  // grows by 1 / 0.85 a level); a larger "Level" is clamped to it.
  static constexpr uint32_t kMaxLevel = 30;

  ChFaceDetectionDlg() : ChFaceDetectionDlg(kEditorFaceDetection) {}

  int Level() const { return m_nLevel; }
  const RECT& MinBox() const { return m_rcMinBox; }
  const RECT& MaxBox() const { return m_rcMaxBox; }

 protected:
  int m_nLevel = 0;
  RECT m_rcMinBox{};  // smallest target size, picture pixels
  RECT m_rcMaxBox{};  // largest target size (drawn by the human editor)

  explicit ChFaceDetectionDlg(uint32_t pageType) : CGLostParamVideo(pageType) {}

  void ReadOwnKeys(const Json::Value& data) override;
  bool DrawRule(HDC dc, const OverlayFrame& frame, int index, const QuadRule& rule,
                RECT* labelBox) override;
  // Sets m_nLevel (within the editor's range) and the boxes; m_modelMu held.
  virtual void SetLevel(uint32_t level);
  bool m_bDrawMaxBox = false;
};

class ChHumanDetectionDlg : public ChFaceDetectionDlg {
 public:
  // The box formulas divide by zero at level 5; a larger "Level" is clamped
  // to this.
  static constexpr uint32_t kMaxLevel = 4;

  ChHumanDetectionDlg() : ChFaceDetectionDlg(kEditorHumanDetection) { m_bDrawMaxBox = true; }

 protected:
  void SetLevel(uint32_t level) override;
};
