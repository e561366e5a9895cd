// The live grid's "Preview" style object: the keys every pane grid reads,
// and the live grid's own (logos, per-channel reconnects, dragging, the
// zero channel and the fisheye link).
#pragma once

#include <json/value.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "video/pane_grid_style.h"

struct PreviewStyle : PaneGridStyle {
  bool showLogo = false;
  std::vector<int32_t> autoConnect;
  bool statusPicture = false;
  bool secondLetterSet = false;
  int32_t osdPosition = 0;
  uint8_t defaultStreamType = 1;
  bool draggable = false;
  bool fishEye = false;
  bool zeroChannel = false;
  bool tessera = false;
};

// Reads the page's style over `style`: keys with a default take it when
// absent, flags keep their value. Returns the "showMode" to apply: the
// given one when it is 0 to 14, 5 when absent, nothing for a larger value.
std::optional<uint32_t> ReadPreviewStyle(const Json::Value& json, PreviewStyle& style);
