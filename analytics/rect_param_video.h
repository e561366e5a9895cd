// Editors of one rectangle over the live video. The single-rectangle editor
// (region of interest, page type 8; meter reading, 18; one analytics
// rectangle, 19) lets the user draw the rectangle once, then move it or
// resize it by its eight zones; the three differ only in their keys. The
// crop editor (15) moves a rectangle of a size the page fixes, in a
// reference space the page gives.
#pragma once

#include <json/value.h>

#include <string>

#include "analytics/editor_json.h"
#include "analytics/param_video.h"

class CRectParamVideo : public CParamVideo {
 public:
  // Resize zones reach this many page pixels each side of an edge.
  static constexpr int kZonePixels = 10;

  // Every key is read, present or not: an absent one reads 0, so a request
  // without them empties the rectangle.
  void SetParam(const Json::Value& data) override;
  std::u16string GetParam() override;

  // The model in reference units (704 x 576), for tests; guarded by
  // m_modelMu while the panes draw.
  const RECT& Rect() const { return m_rect; }

 protected:
  CRectParamVideo(uint32_t pageType, const RectKeys& keys) : CParamVideo(pageType), m_keys(keys) {}

  void DrawOverlay(HDC dc, int width, int height, int, int) override;
  void OnMouseMove(UINT flags, POINT point) override;
  void OnLButtonDown(UINT flags, POINT point) override;
  void OnLButtonUp(UINT flags, POINT point) override;

 private:
  const RectKeys m_keys;
  RECT m_rect{};
  POINT m_ptPress{};
  POINT m_ptCur{};
  POINT m_ptPrev{};
  int m_bGrab = 0;
  // A drawn rectangle is not replaced by a press outside it; one that the
  // page gave counts as drawn, so a stray click cannot lose it.
  int m_bFixed = 1;
};

class CRoiParamVideo : public CRectParamVideo {
 public:
  CRoiParamVideo() : CRectParamVideo(kEditorRoi, {"Rect_x", "Rect_y", "Rect_w", "Rect_h"}) {}
};

class CTypeMeterRecognitionVideo : public CRectParamVideo {
 public:
  CTypeMeterRecognitionVideo()
      : CRectParamVideo(kEditorMeter, {"left", "top", "width", "height"}) {}
};

class CIntelligentNewUserVideo : public CRectParamVideo {
 public:
  CIntelligentNewUserVideo() : CRectParamVideo(kEditorNewUser, kXywhKeys) {}
};

class CClipParamVideo : public CParamVideo {
 public:
  CClipParamVideo() : CParamVideo(kEditorCrop) {}

  // "rect", then the reference space "res_w" x "res_h" (both, each above 0),
  // then the fixed size "w" x "h" (both).
  void SetParam(const Json::Value& data) override;
  std::u16string GetParam() override;

  // The model in units of the page's reference space (Reference()), for
  // tests; guarded by m_modelMu while the panes draw.
  const RECT& Rect() const { return m_rect; }

 protected:
  void DrawOverlay(HDC dc, int width, int height, int, int) override;
  void OnMouseMove(UINT flags, POINT point) override;
  void OnLButtonDown(UINT flags, POINT point) override;
  void OnLButtonUp(UINT flags, POINT point) override;

 private:
  RECT m_rect{};
  POINT m_ptPrev{};
  POINT m_ptCur{};
  int m_bGrab = 0;
  int m_nFixW = 0;
  int m_nFixH = 0;
};
