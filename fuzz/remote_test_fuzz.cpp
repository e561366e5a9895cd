// A remote test's answer from the device: the first byte chooses the test
// code (one of those the page sends, or, from 200 up, the next two bytes as
// any code); the rest is the answer. What the page is told must be JSON.
#include <iterator>
#include <string>

#include "fuzz/fuzz_support.h"
#include "params/core/param_json.h"
#include "params/system/remote_test_records.h"

namespace {

constexpr int32_t kCodes[] = {301, 302, 303, 309, 312, 321, 323, 327, 329, 330, 333, 334,
                              336, 337, 365, 403, 412, 413, 420, 421, 425, 436, 710};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  kyfuzz::Init(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  int32_t code = kCodes[data[0] % std::size(kCodes)];
  size_t at = 1;
  if (data[0] >= 200 && size >= 3) {
    code = data[1] | data[2] << 8;
    at = 3;
  }
  Json::Value result;
  if (!RemoteTestResultJson(code, data + at, static_cast<uint32_t>(size - at), result)) return 0;
  if (!kyfuzz::IsJson(WriteParamJson(result))) __builtin_trap();
  return 0;
}
