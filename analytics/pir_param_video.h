// PIR area editor (page type 16): in its grid and rectangle modes (1 and 0)
// it is the motion editor; in mode 2 the user places one area of six points
// with six clicks, selects it by its label and drags it or its points.
#pragma once

#include <json/value.h>

#include <cstdint>
#include <string>

#include "analytics/motion_param_video.h"
#include "analytics/point_rule_model.h"
#include "analytics/point_rule_mouse.h"

struct DetectAreaRule {
  static constexpr int kPoints = 6;

  int bSelect = 0;
  int bComplete = 0;
  RulePoint points[kPoints];  // reference units; (0, 0) is unset
  RECT rcLabel{};             // page client pixels, written by each draw of the complete area

  PointRun Run() { return PointRun{points, kPoints}; }
  // All six points placed (none still following the mouse).
  bool AllPlaced() const { return FirstUnplaced(points, kPoints) == kPoints; }
};

class CPIRParamVideo : public CMotionParamVideo {
 public:
  CPIRParamVideo() : CMotionParamVideo(kEditorPir) {}

  void SetParam(const Json::Value& data) override;
  std::u16string GetParam() override;

  // The six-point mode's model and editor state, guarded by m_modelMu while
  // the panes draw. The area is placed and dragged as a quadrilateral rule
  // is, without the validity test: the tip and error members stay 0, and
  // m_nRuleNum must be 0 (the editor has one area) for a placement.
  const DetectAreaRule& Area() const { return m_area; }
  const QuadEditState& State() const { return m_state; }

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

  DetectAreaRule m_area;
  QuadEditState m_state;

  void DrawDetectArea(HDC dc, int width, int height, int index, DetectAreaRule area);
  // A drag of the area or of one point by the last mouse step.
  void DragArea();
};
