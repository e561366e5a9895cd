/*
 * Reads the page's Preview style JSON into a PreviewStyle, including its title settings and its
 * per-channel flag arrays. Keys that have a default are written on every call, while plain flags
 * are written only when their key is present. ReadFlags turns an array key into one int per
 * channel, sized by the channel count read just before it. ReadPreviewStyle ends by checking
 * showMode and hands it back for the caller to apply.
 */
#include "video/preview_style.h"

#include <algorithm>

#include "base/json_text.h"

namespace {

// Entry c = element c of the array for c below the channel count; elements
// the array lacks (or that are not numbers) read as 0.
std::vector<int32_t> ReadFlags(const Json::Value& json, const char* key, int32_t count,
                               int32_t absent) {
  // A negative count gives an empty vector, and a count above kMaxStyleChannels is cut down to it.
  // With no key, every entry keeps `absent`. Example: count 4, absent 1 and [1,0] give {1,0,0,0},
  // while no key gives {1,1,1,1}.
  const size_t size = static_cast<size_t>(std::clamp(count, 0, kMaxStyleChannels));
  std::vector<int32_t> flags(size, absent);
  const Json::Value& array = JsonMember(json, key);
  if (!JsonIsPresent(json, key)) return flags;
  for (size_t c = 0; c < size; ++c) {
    uint32_t value = 0;
    JsonToUInt(JsonElement(array, static_cast<Json::ArrayIndex>(c)), &value);
    flags[c] = static_cast<int32_t>(value);
  }
  return flags;
}

}  // namespace

// Visibility, height and colour are overwritten on every call. Both texts change only when
// titlename is an object, so an earlier title text survives a style without it.
void ReadPreviewTitleStyle(const Json::Value& json, PreviewTitleStyle& title) {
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

std::optional<uint32_t> ReadPreviewStyle(const Json::Value& json, PreviewStyle& style) {
  // These values are cut to a byte, so a padding of 300 is stored as 44.
  style.padding = static_cast<uint8_t>(JsonReadUInt(json, "padding", 10));
  style.gap = static_cast<uint8_t>(JsonReadUInt(json, "margin", 3));
  style.background = JsonMember(json, "wndBgColor").isObject()
                         ? JsonReadRgb(JsonMember(json, "wndBgColor"))
                         : RGB(0x32, 0x32, 0x32);
  style.videoColour = JsonMember(json, "videoColor").isObject()
                          ? JsonReadArgb(JsonMember(json, "videoColor"))
                          : 0xFF000000;
  if (JsonIsPresent(json, "bShowLogo")) style.showLogo = JsonReadBool(json, "bShowLogo", false);
  // channelCount must be read before the two flag arrays, which take their length from it.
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
  style.selectionColour = JsonMember(json, "selColor").isObject()
                              ? JsonReadArgb(JsonMember(json, "selColor"))
                              : 0xFFFF0000;
  style.defaultStreamType = static_cast<uint8_t>(JsonReadUInt(json, "StreamType", 1));
  style.keepAspect = static_cast<uint8_t>(JsonReadUInt(json, "RatioType", 0));
  if (JsonIsPresent(json, "bDragable")) style.draggable = JsonReadBool(json, "bDragable", false);
  if (JsonIsPresent(json, "isFishEye")) style.fishEye = JsonReadBool(json, "isFishEye", false);
  if (JsonMember(json, "title").isObject())
    ReadPreviewTitleStyle(JsonMember(json, "title"), style.title);
  if (JsonIsPresent(json, "zeroChannel")) {
    style.zeroChannel = JsonReadBool(json, "zeroChannel", false);
  }
  if (JsonIsPresent(json, "bTessera")) style.tessera = JsonReadBool(json, "bTessera", false);

  // Every field above is already written by this point, so even a refused showMode leaves the
  // style updated. A showMode that is not an unsigned number is refused the same way as 15.
  if (!JsonIsPresent(json, "showMode")) return 5u;
  uint32_t showMode = 0;
  if (!JsonTryReadUInt(json, "showMode", &showMode) || showMode > 14) return std::nullopt;
  return showMode;
}
