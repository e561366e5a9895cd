// The "Preview" style object of the page, read into plain values: colours,
// spacing, pane counts, per-channel flags and the title bar of the panes.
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

struct PreviewTitleStyle {
  bool shown = false;
  uint32_t height = 0;
  uint32_t colour = 0xFF000000;  // ARGB
  std::u16string text;           // "CH"
  std::u16string noVideoText;    // "novideo"
};

struct PreviewStyle {
  uint8_t padding = 10;
  uint8_t gap = 3;
  COLORREF background = RGB(0x32, 0x32, 0x32);
  uint32_t videoColour = 0xFF000000;      // ARGB
  uint32_t selectionColour = 0xFF000000;  // ARGB
  bool showLogo = false;
  int32_t channelCount = 8;
  uint8_t videoNums = 8;
  std::vector<int32_t> wireless;
  std::vector<int32_t> autoConnect;
  bool statusPicture = false;
  bool secondLetterSet = false;
  int32_t osdPosition = 0;
  uint8_t defaultStreamType = 1;
  uint8_t keepAspect = 0;
  bool draggable = false;
  bool fishEye = false;
  bool zeroChannel = false;
  bool tessera = false;
  PreviewTitleStyle title;
};

// Reads the page's style over `style`: keys with a default take it when
// absent, flags keep their value. Returns the "showMode" to apply: the
// given one when it is 0 to 14, 5 when absent, nothing for a larger value.
std::optional<uint32_t> ReadPreviewStyle(const Json::Value& json, PreviewStyle& style);
void ReadPreviewTitleStyle(const Json::Value& json, PreviewTitleStyle& title);
