#include "control/small_requests.h"

#include "control/json_text.h"

std::u16string OpenPictureOrFolder(int32_t subType, const Json::Value& data) {
  const char* key = subType == 26 ? "PicPath" : subType == 27 ? "DirPath" : nullptr;
  if (key && !JsonIsPresent(data, key)) return MakeResultCode(1);
  return u"";  // opening is not available yet; the page is told nothing either way
}

// No version resource yet.
std::u16string GetPluginVersion() { return MakeResultCode(3); }

// The answer for a locale that reports nothing: Monday.
std::u16string GetFirstDayOfWeek() { return u"1"; }

// No dialog yet: answered as a cancelled choice.
std::u16string ChooseParamFileRequest(int32_t /*subType*/) {
  Json::Value reply(Json::objectValue);
  reply["Code"] = 0;
  return JsonWriteW(reply);
}
