/*
 * Reads a grid's style JSON into a PaneGridStyle in place, key by key. Each absent key takes a
 * fixed default or, for "videoNums" and "showMode", the grid's PaneGridDefaults. ReadPaneGridStyle
 * reads the channel count before the "arrBWirelessCh" flags, because ReadStyleFlags sizes that
 * array by it, and hands a "title" object to ReadPaneTitleStyle. Title fields are written only
 * when "title" is an object, and the two texts only when "titlename" is, so otherwise they keep
 * what they held.
 */
#include "video/pane_grid_style.h"

#include <algorithm>

#include "base/json_text.h"
#include "base/request_fields.h"

std::vector<int32_t> ReadStyleFlags(const Json::Value& json, const char* key, int32_t count,
                                    int32_t absent) {
  // A negative count gives an empty vector, and a count of 300 gives 256 entries.
  const size_t size = static_cast<size_t>(std::clamp(count, 0, kMaxStyleChannels));
  std::vector<int32_t> flags(size, absent);
  const Json::Value& array = JsonMember(json, key);
  if (!JsonIsPresent(json, key)) return flags;
  for (size_t c = 0; c < size; ++c) {
    uint32_t value = 0;
    JsonToUInt(JsonElement(array, static_cast<Json::ArrayIndex>(c)), &value);
    // A value above 2147483647 becomes negative in this cast.
    flags[c] = static_cast<int32_t>(value);
  }
  return flags;
}

void ReadPaneTitleStyle(const Json::Value& json, PaneTitleStyle& title) {
  title.shown = JsonReadBool(json, "visible", false);
  title.height = JsonReadUInt(json, "height", 0);
  title.colour =
      JsonMember(json, "titleColor").isObject() ? JsonReadArgb(JsonMember(json, "titleColor")) : 0;
  if (JsonMember(json, "titlename").isObject()) {
    const Json::Value& names = JsonMember(json, "titlename");
    title.text = Utf8ToWString(JsonReadString(names, "CH", ""));
    title.noVideoText = Utf8ToWString(JsonReadString(names, "novideo", ""));
  }
}

std::optional<uint32_t> ReadPaneGridStyle(const Json::Value& json, PaneGridStyle& style,
                                          const PaneGridDefaults& defaults) {
  // These casts keep only the low byte, so a padding of 300 is stored as 44.
  style.padding = static_cast<uint8_t>(JsonReadUInt(json, "padding", 10));
  style.gap = static_cast<uint8_t>(JsonReadUInt(json, "margin", 3));
  style.background = JsonMember(json, "wndBgColor").isObject()
                         ? JsonReadRgb(JsonMember(json, "wndBgColor"))
                         : RGB(0x32, 0x32, 0x32);
  style.videoColour = JsonMember(json, "videoColor").isObject()
                          ? JsonReadArgb(JsonMember(json, "videoColor"))
                          : 0xFF000000;
  style.selectionColour = JsonMember(json, "selColor").isObject()
                              ? JsonReadArgb(JsonMember(json, "selColor"))
                              : 0xFFFF0000;
  style.channelCount = JsonReadInt(json, "ChannelNum", 8);
  style.videoNums = static_cast<uint8_t>(JsonReadInt(json, "videoNums", defaults.videoNums));
  style.wireless = ReadStyleFlags(json, "arrBWirelessCh", style.channelCount, 0);
  style.keepAspect = static_cast<uint8_t>(JsonReadUInt(json, "RatioType", 0));
  if (JsonMember(json, "title").isObject()) {
    ReadPaneTitleStyle(JsonMember(json, "title"), style.title);
  }

  // The style fields are already written when this returns, also when the value is refused.
  if (!JsonIsPresent(json, "showMode")) return defaults.showMode;
  uint32_t showMode = 0;
  if (!NeedUInt(json, "showMode", &showMode, 14)) return std::nullopt;
  return showMode;
}
