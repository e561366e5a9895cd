// The request entry of a control: each input is up to 16 request texts, one
// per line, sent in order to a control in a window, as a page would. Starting
// and joining a control's two worker threads costs far more than a request,
// so one control serves many inputs, as one serves a page for its whole
// life; it is replaced after a release (MainType 4) and every 1000 inputs.
// Connections made by an input are dropped after it. "@ID" in a line stands
// for the newest device id, so that inputs can address their own logins.
#include <json/reader.h>

#include <string>

#include "base/device_connection_table.h"
#include "fuzz/fuzz_support.h"
#include "platform/sys/settings_writer.h"

namespace {

constexpr int kInputsPerControl = 1000;

// Only the local settings request (MainType 18) names folders of this
// machine that later requests write into.
bool NamesFolders(std::string_view line) {
  Json::Value root;
  Json::Reader reader;
  if (!reader.parse(line.data(), line.data() + line.size(), root, false) || !root.isObject()) {
    return false;
  }
  const Json::Value& mainType = root["MainType"];
  return mainType.isConvertibleTo(Json::intValue) && mainType.asInt() == 18;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  kyfuzz::Init(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Never destroyed: at exit the window layer it lives in is gone already.
  static kyfuzz::Control* control = nullptr;
  static int inputs = 0;
  if (!control || (*control)->IsReleased() || ++inputs >= kInputsPerControl) {
    delete control;
    control = new kyfuzz::Control;
    inputs = 0;
  }
  for (std::string_view line : kyfuzz::Lines(data, size, 16)) {
    if (!kyfuzz::Confined() && NamesFolders(line)) continue;
    std::string request(line);
    for (size_t at = request.find("@ID"); at != std::string::npos; at = request.find("@ID", at)) {
      request.replace(at, 3, std::to_string(kyfuzz::LastDeviceId()));
    }
    control->Send(request);
  }
  if (GetDeviceConnectionTable().Count() != 0) GetDeviceConnectionTable().Clear();
  // The input's settings saves end with it.
  kyplat::WaitSettingsWork(kyplat::kSettingsEndWaitMs);
  kyfuzz::ForgetLogs();
  return 0;
}
