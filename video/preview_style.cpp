#include "video/preview_style.h"

#include <algorithm>

#include "control/json_text.h"

namespace {

uint32_t Component(const Json::Value& colour, const char* key) {
  return static_cast<uint32_t>(JsonReadInt(colour, key, 0)) & 0xFFu;
}

bool IsPresentObject(const Json::Value& json, const char* key) {
  return JsonIsPresent(json, key) && JsonMember(json, key).isObject();
}

// Entry c = element c of the array for c below the channel count; elements
// the array lacks (or that are not numbers) read as 0.
std::vector<int32_t> ReadFlags(const Json::Value& json, const char* key, int32_t count,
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

}  // namespace

uint32_t ReadArgb(const Json::Value& colour) {
  return Component(colour, "a") << 24 | Component(colour, "r") << 16 | Component(colour, "g") << 8 |
         Component(colour, "b");
}

COLORREF ReadRgb(const Json::Value& colour) {
  return RGB(static_cast<BYTE>(Component(colour, "r")), static_cast<BYTE>(Component(colour, "g")),
             static_cast<BYTE>(Component(colour, "b")));
}

void ReadPreviewTitleStyle(const Json::Value& json, PreviewTitleStyle& title) {
  title.shown = JsonReadBool(json, "visible", false);
  title.height = JsonReadUInt(json, "height", 0);
  title.colour = IsPresentObject(json, "titleColor") ? ReadArgb(JsonMember(json, "titleColor")) : 0;
  if (IsPresentObject(json, "titlename")) {
    const Json::Value& names = JsonMember(json, "titlename");
    title.text = Utf8ToWString(JsonReadString(names, "CH", ""));
    title.noVideoText = Utf8ToWString(JsonReadString(names, "novideo", ""));
  }
}

std::optional<uint32_t> ReadPreviewStyle(const Json::Value& json, PreviewStyle& style) {
  style.padding = static_cast<uint8_t>(JsonReadUInt(json, "padding", 10));
  style.gap = static_cast<uint8_t>(JsonReadUInt(json, "margin", 3));
  style.background = IsPresentObject(json, "wndBgColor") ? ReadRgb(JsonMember(json, "wndBgColor"))
                                                         : RGB(0x32, 0x32, 0x32);
  style.videoColour =
      IsPresentObject(json, "videoColor") ? ReadArgb(JsonMember(json, "videoColor")) : 0xFF000000;
  if (JsonIsPresent(json, "bShowLogo")) style.showLogo = JsonReadBool(json, "bShowLogo", false);
  style.channelCount = JsonReadInt(json, "ChannelNum", 8);
  style.videoNums = static_cast<uint8_t>(JsonReadInt(json, "videoNums", 8));
  style.wireless = ReadFlags(json, "arrBWirelessCh", style.channelCount, 0);
  style.autoConnect = ReadFlags(json, "autoConn", style.channelCount, 1);
  if (JsonIsPresent(json, "bShowLoading")) {
    style.statusPicture = JsonReadBool(json, "bShowLoading", false);
  }
  if (JsonIsPresent(json, "bC003053120101")) {
    style.secondLetterSet = JsonReadBool(json, "bC003053120101", false);
  }
  style.osdPosition = JsonReadInt(json, "nOsdPos", 0);
  style.selectionColour =
      IsPresentObject(json, "selColor") ? ReadArgb(JsonMember(json, "selColor")) : 0xFFFF0000;
  style.defaultStreamType = static_cast<uint8_t>(JsonReadUInt(json, "StreamType", 1));
  style.keepAspect = static_cast<uint8_t>(JsonReadUInt(json, "RatioType", 0));
  if (JsonIsPresent(json, "bDragable")) style.draggable = JsonReadBool(json, "bDragable", false);
  if (JsonIsPresent(json, "isFishEye")) style.fishEye = JsonReadBool(json, "isFishEye", false);
  if (IsPresentObject(json, "title")) ReadPreviewTitleStyle(JsonMember(json, "title"), style.title);
  if (JsonIsPresent(json, "zeroChannel")) {
    style.zeroChannel = JsonReadBool(json, "zeroChannel", false);
  }
  if (JsonIsPresent(json, "bTessera")) style.tessera = JsonReadBool(json, "bTessera", false);

  if (!JsonIsPresent(json, "showMode")) return 5u;
  uint32_t showMode = 0;
  if (!JsonTryReadUInt(json, "showMode", &showMode) || showMode > 14) return std::nullopt;
  return showMode;
}
