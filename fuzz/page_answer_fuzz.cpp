// A parameter page's get over whatever the device answers: the first bytes
// choose the page, the number of item records (up to 16), the device's
// channel count, its class and the get (all channels, their defaults, the
// page's other two gets, or one channel); the rest are the records the device
// sends. The answer must be "err" or JSON; a set of what a get of all
// channels answered runs too.
#include <vector>

#include "base/device_connection.h"
#include "fuzz/fuzz_support.h"
#include "params/core/param_manager.h"
#include "platform/daded/DaDedTestControl.h"

namespace {

ParamManager* g_manager = nullptr;  // never destroyed, like the connection
std::vector<uint32_t> g_pages;
DeviceInfoRecord g_info{};

void CheckAnswer(const std::string& text) {
  if (text == "err") return;
  if (!kyfuzz::IsJson(text)) __builtin_trap();  // a page answered broken JSON
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  kyfuzz::Init(argc, argv);
  auto connection = kyfuzz::DeviceConnection();
  g_info = connection->DeviceInfo();
  g_manager = new ParamManager();
  g_manager->SetCurrentConnection(connection);
  g_pages = g_manager->PageCodes();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const uint32_t page = g_pages[data[0] % g_pages.size()];
  DeviceInfoRecord info = g_info;
  info.channelNum = data[2];
  info.highType = (info.highType & ~0xF00u) | static_cast<uint32_t>(data[3] & 0x0F) << 8;
  kyfuzz::DeviceConnection()->SetDeviceInfo(info);
  DaDedTestSetParamAnswer(data + 4, static_cast<unsigned>(size - 4), data[1] % 17);
  const int gets[] = {1000, 1200, 1100, 1300};
  const int choice = data[3] >> 4;
  const int operation = choice < 4 ? gets[choice] : (choice - 4) * 11;  // channels 0 to 121
  const std::string answer = g_manager->RunGet(page, operation, "null\n");
  CheckAnswer(answer);
  if (answer != "err" && (operation == 1000 || operation == 1200)) {
    g_manager->RunSet(page, 2000, answer);
  }
  kyfuzz::ForgetLogs();
  return 0;
}
