// Which page operation a parameter request's operation code (the SubType of
// MainType 33) selects. The ranges are unsigned: a negative code matches none.
#pragma once

#include <cstdint>
#include <string>

class CParamBase;
class ParamText;

enum class ParamGetOperation : uint8_t {
  kNone,      // answers "err" without calling the page
  kChannel,   // 0 to 127: GetChannel(code)
  kChannel2,  // 300 to 427: GetChannel2(code)
  kByJson,    // 900: GetByJson(text)
  kCurrent,   // 1000: GetAll(false)
  kAux,       // 1100: GetAux()
  kDefaults,  // 1200: GetAll(true)
  kExtra,     // 1300: GetExtra()
};

enum class ParamSetOperation : uint8_t {
  kNone,     // answers 0 without calling the page
  kChannel,  // 0 to 127: SetChannel(code, text)
  kByJson2,  // 800: SetByJson2(text)
  kAll,      // 2000: SetAll(text)
};

ParamGetOperation SelectGetOperation(int32_t code);
ParamSetOperation SelectSetOperation(int32_t code);

// Runs the selected operation on the page.
std::string CallGetOperation(CParamBase& page, int32_t code, const ParamText& text);
int CallSetOperation(CParamBase& page, int32_t code, const ParamText& text);
