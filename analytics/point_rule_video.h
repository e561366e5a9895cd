// What the point-rule editors share as pages: the mouse messages turned into
// reference positions for their state machine (under the model lock), and
// the cursor and its confinement as the machine asks for them.
#pragma once

#include <json/value.h>

#include <cstdint>
#include <string>

#include "analytics/param_video.h"
#include "analytics/point_rule_model.h"
#include "analytics/point_rule_mouse.h"
#include "analytics/reference_space.h"

class CPointRuleVideo : public CParamVideo {
 protected:
  explicit CPointRuleVideo(uint32_t pageType) : CParamVideo(pageType) {}

  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void OnMouseMove(UINT flags, POINT point) final;
  void OnLButtonDown(UINT flags, POINT point) final;
  void OnLButtonUp(UINT flags, POINT point) final;

  // The editor's state machine, under m_modelMu. ref in reference units;
  // cursorClient the cursor in page client pixels; client the page's size.
  virtual MouseEffect Press(POINT ref, POINT cursorClient) = 0;
  virtual MouseEffect Move(POINT ref) = 0;
  virtual MouseEffect Release(POINT ref, SIZE client) = 0;
  // The machine set the cursor itself (under m_modelMu).
  virtual bool OwnsCursor() const = 0;

 private:
  void Apply(const MouseEffect& fx);
};

// A point from the page, (entry[xKey], entry[yKey]) in the editor's space;
// a missing entry or key reads 0. Sets x and y only. False, with *out
// untouched, when the entry is no object or a coordinate is no unsigned
// number or lies beyond the space (which the rules' 16 bits would wrap).
bool ReadRulePoint(const Json::Value& entry, const char* xKey, const char* yKey,
                   const ReferenceSpace& space, RulePoint* out);
// An entry {"x1","y1","x2","y2"}: two points, both set only when they differ
// (equal points keep their coordinates and set neither). False, with both
// untouched, as ReadRulePoint.
bool ReadRuleEntry(const Json::Value& entry, const ReferenceSpace& space, RulePoint* first,
                   RulePoint* second);
// A selection flag from the page: null reads false. False for a value that
// is no boolean or number.
bool ReadRuleSelect(const Json::Value& value, bool* out);
// The page's "Select" list of a rule set: absent or null reads as no list
// (every rule unselected). False for a value that is no list.
bool IsRuleSelectList(const Json::Value& value);
