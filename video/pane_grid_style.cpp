#include "video/pane_grid_style.h"

#include <algorithm>

#include "control/json_text.h"

namespace {

uint32_t Component(const Json::Value& colour, const char* key) {
  return static_cast<uint32_t>(JsonReadInt(colour, key, 0)) & 0xFFu;
}

bool IsPresentObject(const Json::Value& json, const char* key) {
  return JsonIsPresent(json, key) && JsonMember(json, key).isObject();
}

}  // namespace

uint32_t ReadArgb(const Json::Value& colour) {
  return Component(colour, "a") << 24 | Component(colour, "r") << 16 | Component(colour, "g") << 8 |
         Component(colour, "b");
}

COLORREF ReadRgb(const Json::Value& colour) {
  return RGB(static_cast<BYTE>(Component(colour, "r")), static_cast<BYTE>(Component(colour, "g")),
             static_cast<BYTE>(Component(colour, "b")));
}

std::vector<int32_t> ReadStyleFlags(const Json::Value& json, const char* key, int32_t count,
                                    int32_t absent) {
  const size_t size = static_cast<size_t>(std::clamp(count, 0, kMaxStyleChannels));
  std::vector<int32_t> flags(size, absent);
  const Json::Value& array = JsonMember(json, key);
  if (!JsonIsPresent(json, key)) return flags;
  for (size_t c = 0; c < size; ++c) {
    uint32_t value = 0;
    if (array.isArray() && c < array.size()) {
      Json::Value holder(Json::objectValue);
      holder["v"] = array[static_cast<Json::ArrayIndex>(c)];
      JsonTryReadUInt(holder, "v", &value);
    }
    flags[c] = static_cast<int32_t>(value);
  }
  return flags;
}

void ReadPaneTitleStyle(const Json::Value& json, PaneTitleStyle& title) {
  title.shown = JsonReadBool(json, "visible", false);
  title.height = JsonReadUInt(json, "height", 0);
  title.colour = IsPresentObject(json, "titleColor") ? ReadArgb(JsonMember(json, "titleColor")) : 0;
  if (IsPresentObject(json, "titlename")) {
    const Json::Value& names = JsonMember(json, "titlename");
    title.text = Utf8ToWString(JsonReadString(names, "CH", ""));
    title.noVideoText = Utf8ToWString(JsonReadString(names, "novideo", ""));
  }
}

std::optional<uint32_t> ReadPaneGridStyle(const Json::Value& json, PaneGridStyle& style,
                                          const PaneGridDefaults& defaults) {
  style.padding = static_cast<uint8_t>(JsonReadUInt(json, "padding", 10));
  style.gap = static_cast<uint8_t>(JsonReadUInt(json, "margin", 3));
  style.background = IsPresentObject(json, "wndBgColor") ? ReadRgb(JsonMember(json, "wndBgColor"))
                                                         : RGB(0x32, 0x32, 0x32);
  style.videoColour =
      IsPresentObject(json, "videoColor") ? ReadArgb(JsonMember(json, "videoColor")) : 0xFF000000;
  style.selectionColour =
      IsPresentObject(json, "selColor") ? ReadArgb(JsonMember(json, "selColor")) : 0xFFFF0000;
  style.channelCount = JsonReadInt(json, "ChannelNum", 8);
  style.videoNums = static_cast<uint8_t>(JsonReadInt(json, "videoNums", defaults.videoNums));
  style.wireless = ReadStyleFlags(json, "arrBWirelessCh", style.channelCount, 0);
  style.keepAspect = static_cast<uint8_t>(JsonReadUInt(json, "RatioType", 0));
  if (IsPresentObject(json, "title")) ReadPaneTitleStyle(JsonMember(json, "title"), style.title);

  if (!JsonIsPresent(json, "showMode")) return defaults.showMode;
  uint32_t showMode = 0;
  if (!JsonTryReadUInt(json, "showMode", &showMode) || showMode > 14) return std::nullopt;
  return showMode;
}
