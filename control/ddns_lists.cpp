#include "control/ddns_lists.h"

#include "control/json_text.h"

// The lists are not built yet: the one refusal the page can rely on stays,
// everything else answers "unsupported".
std::u16string GetDdnsLists(const Json::Value& data, int32_t subType) {
  if (subType == 129 && !JsonIsPresent(data, "index")) return MakeResultCode(1);
  Json::Value reply(Json::objectValue);
  reply["Code"] = 3;
  return JsonWriteW(reply);
}
