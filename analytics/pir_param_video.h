// PIR area editor (page type 16): in its grid and rectangle modes (1 and 0)
// it is the motion editor; in mode 2 the user places one area of six points
// with six clicks, selects it by its label and drags it or its points.
#pragma once

#include <json/value.h>

#include <cstdint>
#include <string>

#include "analytics/motion_param_video.h"
#include "analytics/point_rule_model.h"

struct DetectAreaRule {
  static constexpr int kPoints = 6;

  int bSelect = 0;
  int bComplete = 0;
  RulePoint points[kPoints];  // reference units; (0, 0) is unset
  RECT rcLabel{};             // page client pixels, written by each draw of the complete area

  bool AllValid() const;
};

class CPIRParamVideo : public CMotionParamVideo {
 public:
  CPIRParamVideo() : CMotionParamVideo(kEditorPir) {}

  void SetParam(const Json::Value& data) override;
  std::u16string GetParam() override;

  // The six-point mode's model and editor state, guarded by m_modelMu while
  // the panes draw. m_grid.m_bPressed of the motion members says that a
  // placement is running.
  DetectAreaRule m_area;
  uint8_t m_nRuleNum = 0;  // the editor has one area: a placement needs 0
  int m_bButtonDown = 0;
  uint8_t m_nActiveRule = 0;
  int m_bAnySelected = 0;
  uint8_t m_nCurPoint = 0;
  uint8_t m_nPlaced = 0;
  POINT m_ptPrev{-1, -1};
  POINT m_ptCur{-1, -1};  // reference units
  int m_bRuleDrag = 0;
  int m_bPointDrag = 0;
  int m_bMoved = 0;
  int m_nHoverRule = -1;

  // Toggles the selection when the complete area's label holds the point
  // (page client pixels).
  bool SelectAreaByLabel(POINT client);
  // Whether the point (reference units) lies 8 units inside the area's
  // bounding box.
  static bool PointInAreaBounds(const DetectAreaRule& area, POINT ref);

 protected:
  void DrawOverlay(HDC dc, int width, int height, int, int) override;
  void OnMouseMove(UINT flags, POINT point) override;
  void OnLButtonDown(UINT flags, POINT point) override;
  void OnLButtonUp(UINT flags, POINT point) override;

 private:
  static constexpr uint8_t kAreaMode = 2;

  void DrawDetectArea(HDC dc, int width, int height, int index, DetectAreaRule area);
  // A drag of the area or of one point by the last mouse step.
  void DragArea();
};
