// The style objects of the pane grids ("Preview" and "Playback"): the keys
// both read, with each grid's defaults.
#pragma once

#include <json/value.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/gdi/wingdi.h"

// Flag arrays are sized to the channel count, held to what a pool of 8-bit
// channels can use so a page cannot make the control allocate without bound.
inline constexpr int kMaxStyleChannels = 256;

// The panes' title bar ("title").
struct PaneTitleStyle {
  bool shown = false;
  uint32_t height = 0;
  uint32_t colour = 0xFF000000;  // ARGB
  std::u16string text;           // "CH"
  std::u16string noVideoText;    // "novideo"
};

struct PaneGridStyle {
  uint8_t padding = 10;
  uint8_t gap = 3;
  COLORREF background = RGB(0x32, 0x32, 0x32);
  uint32_t videoColour = 0xFF000000;      // ARGB
  uint32_t selectionColour = 0xFF000000;  // ARGB
  int32_t channelCount = 8;
  uint8_t videoNums = 8;  // the channel panes
  std::vector<int32_t> wireless;
  uint8_t keepAspect = 0;
  PaneTitleStyle title;
};

// What a grid takes for the keys its style leaves out.
struct PaneGridDefaults {
  uint8_t videoNums;
  uint32_t showMode;
};
inline constexpr PaneGridDefaults kLiveGridDefaults{8, 5};
inline constexpr PaneGridDefaults kPlaybackGridDefaults{1, 0};

// Entry c = element c of the array under `key` for c below the channel
// count (held to kMaxStyleChannels); elements the array lacks, or that are
// no unsigned numbers, read 0; every entry is `absent` without the key.
std::vector<int32_t> ReadStyleFlags(const Json::Value& json, const char* key, int32_t count,
                                    int32_t absent);

// Reads the keys both grids share over `style`; absent keys take their
// defaults. Returns the "showMode" to apply: the given one when it is 0 to
// 14, the grid's default when absent, nothing for a larger value.
std::optional<uint32_t> ReadPaneGridStyle(const Json::Value& json, PaneGridStyle& style,
                                          const PaneGridDefaults& defaults);
void ReadPaneTitleStyle(const Json::Value& json, PaneTitleStyle& title);
