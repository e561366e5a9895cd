#include "params/core/param_json.h"

#include "params/core/param_text.h"
#include "platform/win/diag_log.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <json/reader.h>
#include <json/writer.h>

std::string WriteParamJson(const Json::Value& value) {
  Json::FastWriter writer;
  return writer.write(value);
}

bool ParseParamJson(std::string_view text, Json::Value& value) {
  Json::Value parsed;
  try {
    Json::Reader reader;
    if (!reader.parse(text.data(), text.data() + text.size(), parsed, false)) return false;
  } catch (...) {
    kyplat::LogCaught("param-json");
    return false;
  }
  value.swap(parsed);
  return true;
}
#pragma GCC diagnostic pop

bool ParseParam(const ParamText& param, Json::Value& value) {
  if (const Json::Value* parsed = param.Value()) {
    value = *parsed;
    return true;
  }
  return ParseParamJson(std::string_view(param.Text()), value);
}
