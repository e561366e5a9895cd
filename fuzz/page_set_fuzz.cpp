// A parameter page's sets from page text over the records the device holds:
// the first byte chooses the page, the second the operation (a set of all
// channels, of one channel, the users page's password set, or the get that
// takes a text); the rest is the text. The page reads its records first, as
// the page's own get would have done.
#include <json/reader.h>

#include <string>
#include <vector>

#include "base/device_connection.h"
#include "fuzz/fuzz_support.h"
#include "params/core/param_manager.h"

namespace {

ParamManager* g_manager = nullptr;  // never destroyed, like the connection
std::vector<uint32_t> g_pages;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  kyfuzz::Init(argc, argv);
  g_manager = new ParamManager();
  g_manager->SetCurrentConnection(kyfuzz::DeviceConnection());
  g_pages = g_manager->PageCodes();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const uint32_t page = g_pages[data[0] % g_pages.size()];
  const std::string text(reinterpret_cast<const char*>(data + 2), size - 2);
  g_manager->RunGet(page, 1000, "null\n");
  switch (data[1] % 4) {
    case 0:
      g_manager->RunSet(page, 2000, text);
      break;
    case 1:
      g_manager->RunSet(page, (data[1] >> 2) % 128, text);
      break;
    case 2:
      g_manager->RunSet(page, 800, text);
      break;
    default:
      g_manager->RunGet(page, 900, text);
      break;
  }
  kyfuzz::ForgetLogs();
  return 0;
}
