// Cost of "SendMsgToPlugin" against the bare jsoncpp parse and write of the
// same text. The ratio (control / bare) is what to watch: the router should
// add little beyond the one parse, the UTF-16 conversions and the reply.
#include <benchmark/benchmark.h>
#include <json/json.h>

#include <string>

#include "base/json_text.h"
#include "control/ky_video_ctrl.h"

namespace {

std::string NoOpRequestText() { return R"({"MainType":91})"; }

// About 2 KB: a no-op request carrying a realistic "Data" object.
std::string LargeRequestText() {
  Json::Value data(Json::objectValue);
  for (int i = 0; i < 40; ++i) {
    Json::Value item(Json::objectValue);
    item["Channel"] = i;
    item["Name"] = "Camera " + std::to_string(i);
    item["Enable"] = (i % 2) == 0;
    data["List"].append(item);
  }
  Json::Value root(Json::objectValue);
  root["MainType"] = 91;
  root["SubType"] = 0;
  root["Data"] = data;
  std::string text = Json::FastWriter().write(root);
  return text;
}

void ControlRequest(benchmark::State& state, const std::string& utf8) {
  CKyVideoCtrl control;
  const std::u16string request = Utf8ToWString(utf8);
  for (auto _ : state) {
    auto reply = control.SendMsgToPlugin(request);
    benchmark::DoNotOptimize(reply);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * utf8.size());
  state.counters["bytes"] = static_cast<double>(utf8.size());
}

void BareJson(benchmark::State& state, const std::string& utf8) {
  for (auto _ : state) {
    Json::Reader reader;
    Json::Value root;
    reader.parse(utf8, root);
    std::string out = Json::FastWriter().write(root);
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * utf8.size());
}

void BM_SendMsgToPlugin_NoOp(benchmark::State& s) { ControlRequest(s, NoOpRequestText()); }
void BM_BareJsoncpp_NoOp(benchmark::State& s) { BareJson(s, NoOpRequestText()); }
void BM_SendMsgToPlugin_2KB(benchmark::State& s) { ControlRequest(s, LargeRequestText()); }
void BM_BareJsoncpp_2KB(benchmark::State& s) { BareJson(s, LargeRequestText()); }

BENCHMARK(BM_SendMsgToPlugin_NoOp);
BENCHMARK(BM_BareJsoncpp_NoOp);
BENCHMARK(BM_SendMsgToPlugin_2KB);
BENCHMARK(BM_BareJsoncpp_2KB);

}  // namespace
