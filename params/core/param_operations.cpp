/*
 * Maps a request's operation code to a page method and calls it. The Select functions test the
 * channel ranges first and then the exact codes. The Call functions switch on that choice and
 * answer "err" or 0 without touching the page when nothing matched.
 */
#include "params/core/param_operations.h"

#include "base/protocol.h"
#include "params/core/param_base.h"

namespace {

bool InRange(int32_t code, uint32_t low, uint32_t high) {
  // The cast makes a negative code huge, so -1 reads 4294967295. It therefore lies above every
  // range and falls through to the exact codes, none of which it matches.
  const auto u = static_cast<uint32_t>(code);
  return u >= low && u <= high;
}

}  // namespace

ParamGetOperation SelectGetOperation(int32_t code) {
  if (InRange(code, kParamChannelFirst, kParamChannelLast)) return ParamGetOperation::kChannel;
  if (InRange(code, kParamChannel2First, kParamChannel2Last)) return ParamGetOperation::kChannel2;
  switch (code) {
    case kParamGetByJson:
      return ParamGetOperation::kByJson;
    case kParamGetAll:
      return ParamGetOperation::kCurrent;
    case kParamGetAux:
      return ParamGetOperation::kAux;
    case kParamGetDefaults:
      return ParamGetOperation::kDefaults;
    case kParamGetExtra:
      return ParamGetOperation::kExtra;
    default:
      return ParamGetOperation::kNone;
  }
}

ParamSetOperation SelectSetOperation(int32_t code) {
  // Sets know only the first channel range; a code in the second range selects nothing.
  if (InRange(code, kParamChannelFirst, kParamChannelLast)) return ParamSetOperation::kChannel;
  if (code == kParamSetByJson2) return ParamSetOperation::kByJson2;
  if (code == kParamSetAll) return ParamSetOperation::kAll;
  return ParamSetOperation::kNone;
}

std::string CallGetOperation(CParamBase& page, int32_t code, const ParamText& text) {
  switch (SelectGetOperation(code)) {
    case ParamGetOperation::kChannel:
      // The whole code is passed on: code 5 calls GetChannel(5), and a second-range code such as
      // 300 reaches GetChannel2 as 300, not as an offset.
      return page.GetChannel(code);
    case ParamGetOperation::kChannel2:
      return page.GetChannel2(code);
    case ParamGetOperation::kByJson:
      return page.GetByJson(text);
    case ParamGetOperation::kCurrent:
      return page.GetAll(false);
    case ParamGetOperation::kAux:
      return page.GetAux();
    case ParamGetOperation::kDefaults:
      return page.GetAll(true);
    case ParamGetOperation::kExtra:
      return page.GetExtra();
    case ParamGetOperation::kNone:
      break;
  }
  return "err";
}

int CallSetOperation(CParamBase& page, int32_t code, const ParamText& text) {
  switch (SelectSetOperation(code)) {
    case ParamSetOperation::kChannel:
      return page.SetChannel(code, text);
    case ParamSetOperation::kByJson2:
      return page.SetByJson2(text);
    case ParamSetOperation::kAll:
      return page.SetAll(text);
    case ParamSetOperation::kNone:
      break;
  }
  return 0;
}
