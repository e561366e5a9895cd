// The device log page over whatever block the device answers: the first byte
// chooses how many bytes short of the block the size the library reports is
// (0 to 15), the second the kind of entries searched for; the rest is the
// block (u32 count, u32 entry size, the entries). The answer must be "err",
// "suc" or JSON.
#include <string>

#include "fuzz/fuzz_support.h"
#include "params/core/param_manager.h"
#include "platform/daded/DaDedTestControl.h"

namespace {

constexpr uint32_t kLogPage = 160608;
constexpr int kLogSearch = 900;

ParamManager* g_manager = nullptr;  // never destroyed, like the connection

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  kyfuzz::Init(argc, argv);
  g_manager = new ParamManager();
  g_manager->SetCurrentConnection(kyfuzz::DeviceConnection());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const unsigned block = static_cast<unsigned>(size - 2);
  const unsigned shortBy = std::min<unsigned>(data[0] & 0x0F, block);
  DaDedTestSetNextLogAnswer(data + 2, block, block - shortBy);
  const std::string condition =
      R"({"year1":2024,"month1":3,"day1":4,"year2":2024,"month2":3,"day2":4,)"
      R"("hour2":23,"minute2":59,"second2":59,"MainType":)" +
      std::to_string(data[1]) + "}";
  const std::string answer = g_manager->RunGet(kLogPage, kLogSearch, condition);
  if (answer != "err" && answer != "suc" && !kyfuzz::IsJson(answer)) {
    __builtin_trap();  // broken JSON to the page
  }
  kyfuzz::ForgetLogs();
  return 0;
}
