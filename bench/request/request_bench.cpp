// "SendMsgToPlugin" as a page calls it, against a bare jsoncpp parse and
// write of the same text, measured in the same iteration:
//   invoke  IDispatch::Invoke on the control's COM object with a BSTR
//           argument, as a page's script does, answering a BSTR
//   direct  CKyVideoCtrl::SendMsgToPlugin on the UTF-16 text
//   bare    Json::Reader::parse of the UTF-8 text and Json::FastWriter::write
// Requests: a no-op (MainType 91) small and of about 2 KB, and the parameter
// request (MainType 33) as a 59-byte get and a 656-byte set, which queue to
// the parameter worker. The worker runs beside the benchmark; with no device
// logged in it answers each request without an event.
// Counters: the calling thread's CPU ns per request of each form and
// ratio_invoke / ratio_direct (form over bare); wall_ratio_* the same in wall
// time, which a loaded machine makes noisy. The goal for MainType 33 is a ratio of 1.3 or less.
#include <benchmark/benchmark.h>
#include <json/json.h>

#include <cstdint>
#include <optional>
#include <string>

#include "base/json_text.h"
#include "bench/common/bench_clock.h"
#include "control/ky_video_ctrl.h"
#include "control/ky_video_ctrl_object.h"
#include "platform/com/dispatch.h"
#include "resources/kyvideo_ids.h"

namespace {

std::string Write(const Json::Value& value) {
  std::string text = Json::FastWriter().write(value);
  text.pop_back();  // as a page sends it: no line feed
  return text;
}

std::string NoOpText() { return R"({"MainType":91})"; }

// About 2 KB: a no-op request carrying a realistic "Data" object.
std::string LargeNoOpText() {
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
  return Write(root);
}

// A get of a page: 59 bytes.
std::string ParamGetText() {
  return R"({"MainType":33,"Data":{"Page":516,"Type":0,"SubType":1000}})";
}

// A set of a list page: 656 bytes, as the page's form sends its records.
std::string ParamSetText() {
  Json::Value records(Json::arrayValue);
  for (int i = 0; i < 8; ++i) {
    Json::Value r(Json::objectValue);
    r["Enable"] = i % 2;
    r["Sensitivity"] = 3;
    r["RecordChannel"] = 1 << i;
    r["AlarmOut"] = 0;
    r["Name"] = "CH" + std::to_string(i + 1);
    records.append(r);
  }
  Json::Value data(Json::objectValue);
  data["Page"] = 516;
  data["Type"] = 1;
  data["SubType"] = 2000;
  data["Param"] = records;
  Json::Value root(Json::objectValue);
  root["MainType"] = 33;
  root["Data"] = data;
  std::string text = Write(root);
  // Pad the last name to the size measured before.
  constexpr std::size_t kSize = 656;
  if (text.size() < kSize) {
    records[7]["Name"] = "CH8" + std::string(kSize - text.size(), 'x');
    data["Param"] = records;
    root["Data"] = data;
    text = Write(root);
  }
  return text;
}

// Requests per block: the forms take turns block by block.
constexpr int kBlock = 256;

void Requests(benchmark::State& state, const std::string& utf8, const char* expected) {
  kycom::ModuleCounter module;
  auto* object = new CKyVideoCtrlObject(module);
  CKyVideoCtrl& control = *object->Control();
  const std::u16string request = Utf8ToWString(utf8);
  const std::u16string want = Utf8ToWString(expected);

  std::int64_t invokeNs = 0, directNs = 0, bareNs = 0;
  long wrong = 0;
  auto viaInvoke = [&] {
    for (int i = 0; i < kBlock; ++i) {
      std::optional<std::u16string> reply;
      kycom::InvokeStringMethod(object, kDispIdSendMsgToPlugin, request, &reply);
      wrong += reply != want;
    }
  };
  auto direct = [&] {
    for (int i = 0; i < kBlock; ++i) {
      auto reply = control.SendMsgToPlugin(request);
      wrong += reply != want;
    }
  };
  auto bare = [&] {
    for (int i = 0; i < kBlock; ++i) {
      Json::Reader reader;
      Json::Value root;
      reader.parse(utf8.data(), utf8.data() + utf8.size(), root);
      std::string out = Json::FastWriter().write(root);
      benchmark::DoNotOptimize(out);
    }
  };
  std::int64_t invokeWall = 0, directWall = 0, bareWall = 0;
  // Thread CPU time: the caller's own cost, which the load of a shared
  // machine does not inflate; wall time beside it.
  auto timed = [](auto& run, std::int64_t& total, std::int64_t& wall) {
    const std::int64_t w0 = bench::WallNs();
    const std::int64_t t0 = bench::ThreadCpuNs();
    run();
    const std::int64_t ns = bench::ThreadCpuNs() - t0;
    total += ns;
    wall += bench::WallNs() - w0;
    return ns;
  };
  bool forward = true;
  for (auto _ : state) {
    // The order turns each iteration: no form always follows the same one.
    std::int64_t ns = 0;
    if (forward) {
      ns = timed(viaInvoke, invokeNs, invokeWall);
      timed(direct, directNs, directWall);
      timed(bare, bareNs, bareWall);
    } else {
      timed(bare, bareNs, bareWall);
      timed(direct, directNs, directWall);
      ns = timed(viaInvoke, invokeNs, invokeWall);
    }
    forward = !forward;
    state.SetIterationTime(static_cast<double>(ns) * 1e-9);
  }
  object->Release();
  if (wrong != 0) {
    state.SkipWithError("a reply differed from the expected one");
    return;
  }
  const double n = static_cast<double>(state.iterations()) * kBlock;
  state.SetItemsProcessed(static_cast<int64_t>(n));
  state.counters["bytes"] = static_cast<double>(utf8.size());
  state.counters["invoke_ns"] = static_cast<double>(invokeNs) / n;
  state.counters["direct_ns"] = static_cast<double>(directNs) / n;
  state.counters["bare_ns"] = static_cast<double>(bareNs) / n;
  state.counters["ratio_invoke"] = static_cast<double>(invokeNs) / static_cast<double>(bareNs);
  state.counters["ratio_direct"] = static_cast<double>(directNs) / static_cast<double>(bareNs);
  state.counters["wall_ratio_invoke"] =
      static_cast<double>(invokeWall) / static_cast<double>(bareWall);
  state.counters["wall_ratio_direct"] =
      static_cast<double>(directWall) / static_cast<double>(bareWall);
}

void BM_NoOp(benchmark::State& s) { Requests(s, NoOpText(), "0"); }
void BM_NoOp_2KB(benchmark::State& s) { Requests(s, LargeNoOpText(), "0"); }
void BM_ParamGet(benchmark::State& s) { Requests(s, ParamGetText(), "0"); }
void BM_ParamSet(benchmark::State& s) { Requests(s, ParamSetText(), "0"); }

BENCHMARK(BM_NoOp)->UseManualTime();
BENCHMARK(BM_NoOp_2KB)->UseManualTime();
BENCHMARK(BM_ParamGet)->UseManualTime();
BENCHMARK(BM_ParamSet)->UseManualTime();

}  // namespace
