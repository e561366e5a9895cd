// Records per second through the field converter, on 1696-byte records: the
// live channel on-screen text record and a synthetic record of about a
// hundred fields; and a get's answer made into its event.
#include "base/event_path.h"
#include "base/json_text.h"
#include "base/record_fields.h"
#include "base/record_reader.h"
#include "base/record_text.h"
#include "params/core/list_page.h"
#include "params/core/param_json.h"
#include "params/core/param_manager.h"

#include <benchmark/benchmark.h>
#include <json/json.h>

#include "bench/common/bench_clock.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace fields;

// Every record is this many bytes, in both tables and in each RecordList row; the last ChLive
// field, ColorArr, spans 1552 to 1568 (4 rows of 4 bytes), so both layouts fit inside it.
constexpr uint32_t kRecordSize = 1696;

// The offsets chain end to end: MulitRowOsdContent starts at 264 with 11 entries of 64 bytes and
// ends at 968, where ShowMulitRowOsdEnable sits; MulitRowOsdContent2 runs from 976 through 9 times
// 64 to 1552. TimeMode and DateMode share byte 58, split by the masks 0x0F and 0xF0.
constexpr FieldDesc kChLiveFields[] = {
    U16("ChnNamePos_X", 8),
    U16("ChnNamePos_Y", 10),
    U16("DateTimePos_X", 12),
    U16("DateTimePos_Y", 14),
    Text("ChnName", 16, 40),
    U8("ChnNameFlag", 56),
    U8("PreviewTimeFlag", 57),
    Bits("TimeMode", 58, 1, 0x0F),
    Bits("DateMode", 58, 1, 0xF0),
    U8("FlickerCtrl", 59),
    U8("DisplayRule", 60),
    U8("Covert", 61),
    U8("Transparent", 62),
    U8("RecTimeFlag", 63),
    U8("AHD_QESwitch", 64),
    U8("NewNameFlag", 65).GetOnly(),
    U8("ChnName2Enable", 66).GetOnly(),
    U8("NewOsdLenEnable", 67).GetOnly(),
    U8("NewChNameStrlen", 68).GetOnly(),
    Text("NewChName", 72, 128),
    U16("ChnNamePosX2", 200),
    U16("ChnNamePosY2", 202),
    U8("ShowChnNameFlag2", 208),
    Text("ChnName2", 216, 40),
    U32("MulitRowOsdPosX", 256),
    U32("MulitRowOsdPosY", 260),
    Text("MulitRowOsdContent", 264, 64).Array(11),
    U8("ShowMulitRowOsdEnable", 968).GetOnly(),
    U8("ShowMulitRowOsdFlag", 969),
    U8("TypeAlignment", 970),
    Text("MulitRowOsdContent2", 976, 64).Array(9),
    U8("ColorArr", 1552).Array(4).Rows(4),
};
constexpr RecordTable kChLive = RecordOf(kChLiveFields, kRecordSize);

// Synthetic: 40 bytes, 20 u16, 20 u32, 10 i32, 6 texts, 4 arrays, a week
// schedule and 8 rectangles: 102 fields.
template <size_t N>
struct Keys {
  // Each name uses three characters, a prefix and two decimal digits, and the zeroed remainder
  // ends it, so N may be at most 100.
  char names[N][8];
};
template <size_t N>
constexpr Keys<N> MakeKeys(char prefix) {
  // Value-initialising zeroes every name, which puts the terminator after the third character.
  Keys<N> k{};
  for (size_t i = 0; i < N; ++i) {
    // For prefix 'b' and i = 37 this writes "b37".
    k.names[i][0] = prefix;
    k.names[i][1] = static_cast<char>('0' + i / 10);
    k.names[i][2] = static_cast<char>('0' + i % 10);
  }
  return k;
}
constexpr Keys<40> kByteKeys = MakeKeys<40>('b');
constexpr Keys<20> kWordKeys = MakeKeys<20>('w');
constexpr Keys<20> kLongKeys = MakeKeys<20>('l');
constexpr Keys<10> kIntKeys = MakeKeys<10>('i');
constexpr Keys<6> kTextKeys = MakeKeys<6>('t');

constexpr FieldDesc kRectFields[] = {I16("x", 0), I16("y", 2), I16("w", 4), I16("h", 6)};
constexpr RecordTable kRect = StructOf(kRectFields, 8);
constexpr ScheduleKind kKinds[] = {{"Normal", "NormalLo", "NormalHi", 0},
                                   {"Motion", "MotionLo", "MotionHi", 1},
                                   {"Alarm", "AlarmLo", "AlarmHi", 2},
                                   {"Pir", "PirLo", "PirHi", 7}};
constexpr ScheduleLayout kWeek =
    MakeScheduleLayout(SlotWidth::kByte, kKinds, ScheduleWrite::kMerge);

// Fields are laid out back to back from byte 8: bytes end at 48, words at 88, longs at 168, ints
// at 208 and texts at 400. The arrays then take 400 to 480, the schedule 480 to 816 and the 8
// rectangles of 8 bytes 816 to 880. The field count, 40 + 20 + 20 + 10 + 6 + 4 + 1 + 1, must stay
// equal to the array's 102.
constexpr auto kWideFields = [] {
  std::array<FieldDesc, 102> f{};
  size_t n = 0;
  uint32_t at = 8;
  for (size_t i = 0; i < 40; ++i, at += 1) f[n++] = U8(kByteKeys.names[i], at);
  for (size_t i = 0; i < 20; ++i, at += 2) f[n++] = U16(kWordKeys.names[i], at);
  for (size_t i = 0; i < 20; ++i, at += 4)
    f[n++] = U32(kLongKeys.names[i], at).Read(FieldRead::kLow32OfReal);
  for (size_t i = 0; i < 10; ++i, at += 4) f[n++] = I32(kIntKeys.names[i], at);
  for (size_t i = 0; i < 6; ++i, at += 32) f[n++] = Text(kTextKeys.names[i], at, 32);
  f[n++] = U8("Region", at).Array(16).Read(FieldRead::kAsUInt).KeepAbsent();
  f[n++] = U8("Outs", at + 16).Array(16);
  f[n++] = U16("Items", at + 32).Array(8).Items();
  f[n++] = U32("Channels", at + 48).Array(8).Read(FieldRead::kLow32OfReal);
  // Region, Outs, Items and Channels take 16 + 16 + 16 + 32 bytes, hence 80.
  at += 80;
  f[n++] = Schedule(at, kWeek);
  at += 336;
  f[n++] = Object("Rect", at, kRect).Array(8);
  return f;
}();
// The table is passed through IsValidTable at compile time, so a layout it rejects stops the build
// instead of failing while the benchmark runs.
constexpr RecordTable kWide{kWideFields.data(), static_cast<uint32_t>(kWideFields.size()),
                            kRecordSize, true, FieldAbsent::kWriteZero};
static_assert(IsValidTable(kWide));

// Byte i holds 'A' + i % 26 (byte 30 is 'E'), so every field reads non-zero data and text fields
// are full of letters.
std::vector<uint8_t> MakeRecord() {
  std::vector<uint8_t> r(kRecordSize);
  for (size_t i = 0; i < r.size(); ++i) r[i] = static_cast<uint8_t>('A' + i % 26);
  return r;
}

// A fresh object holding "ch" is built on each iteration, so the measured cost includes creating
// it. One item is one record.
void BM_Get(benchmark::State& state, const RecordTable* table) {
  const std::vector<uint8_t> record = MakeRecord();
  for (auto _ : state) {
    Json::Value obj(Json::objectValue);
    obj["ch"] = 0;
    benchmark::DoNotOptimize(FieldsToJson(*table, record, obj));
    benchmark::DoNotOptimize(obj);
  }
  state.SetItemsProcessed(state.iterations());
}

// The JSON comes from the same record once, before the loop, so each iteration writes the record's
// own values back into it in place.
void BM_Set(benchmark::State& state, const RecordTable* table) {
  std::vector<uint8_t> record = MakeRecord();
  Json::Value obj;
  FieldsToJson(*table, record, obj);
  for (auto _ : state) {
    benchmark::DoNotOptimize(JsonToFields(*table, obj, record));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}

// A whole page set: parse the text of 64 channels, check, apply all or nothing.
void BM_SetAllText(benchmark::State& state, const RecordTable* table) {
  // All 64 rows are copies of one record, so the text holds 64 identical objects.
  constexpr size_t kChannels = 64;
  RecordList records(kRecordSize);
  const std::vector<uint8_t> record = MakeRecord();
  for (size_t i = 0; i < kChannels; ++i) records.Append(record.data());
  Json::Value all;
  RecordsToJsonArray(*table, records, {}, all);
  Json::StreamWriterBuilder writer;
  writer["indentation"] = "";
  // The compact writer and the trailing newline give the text the form the page sends; every
  // iteration parses and applies this whole text, so items count channels, not iterations.
  const std::string text = Json::writeString(writer, all) + "\n";
  for (auto _ : state) {
    benchmark::DoNotOptimize(ApplySetText(text, *table, records, {}, NullTextRule::kAnyNull));
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kChannels));
}

// A whole page set from its text, in turns: the page's entry (the direct
// reader where the table allows it) and the tree path it replaced (jsoncpp's
// reader, then the converter), each on its own clock. sets_per_s counts
// records through the entry; tree_sets_per_s is the baseline.
void BM_SetText(benchmark::State& state, const RecordTable* table) {
  constexpr size_t kChannels = 64;
  // The same 64-copy list as BM_SetAllText; both timed paths write into it on each iteration.
  RecordList records(kRecordSize);
  const std::vector<uint8_t> record = MakeRecord();
  for (size_t i = 0; i < kChannels; ++i) records.Append(record.data());
  std::string text;
  RecordsToJsonText(*table, records, {}, true, text);
  {
    // The probe is a copy, so this check that the direct reader accepts the text leaves the
    // records untouched before timing.
    RecordList probe = records;
    state.counters["direct"] = ApplyArrayTextDirect(text, *table, probe) ? 1 : 0;
  }
  const ParamText param(text);
  std::int64_t directNs = 0, treeNs = 0;
  for (auto _ : state) {
    // Per-thread CPU time is used, and the two paths run back to back on the same records.
    std::int64_t t0 = bench::ThreadCpuNs();
    benchmark::DoNotOptimize(ApplySetText(param, *table, records, {}, NullTextRule::kAnyNull));
    std::int64_t t1 = bench::ThreadCpuNs();
    Json::Value value;
    benchmark::DoNotOptimize(ParseSetText(param, NullTextRule::kAnyNull, value) &&
                             ApplyJsonArray(*table, value, records));
    std::int64_t t2 = bench::ThreadCpuNs();
    directNs += t1 - t0;
    treeNs += t2 - t1;
    // Only the direct path's time is given as the iteration time, so the reported time is the
    // entry's; the tree path is summed in treeNs alone.
    state.SetIterationTime(static_cast<double>(t1 - t0) * 1e-9);
  }
  const double n = static_cast<double>(state.iterations()) * kChannels;
  state.SetItemsProcessed(static_cast<int64_t>(n));
  state.counters["bytes_per_record"] = static_cast<double>(text.size()) / kChannels;
  state.counters["sets_per_s"] = n * 1e9 / static_cast<double>(directNs);
  state.counters["tree_sets_per_s"] = n * 1e9 / static_cast<double>(treeNs);
  // The ratio of the two sums: for example 2 ms of tree time against 0.5 ms of direct time gives
  // 4.
  state.counters["speedup"] = static_cast<double>(treeNs) / static_cast<double>(directNs);
}

// A page's get of one record as text, in turns: the direct writer and the
// tree (FieldsToJson then Json::FastWriter, as pages did), each on its own
// clock. gets_per_s is the direct writer's; tree_gets_per_s the baseline.
void BM_GetText(benchmark::State& state, const RecordTable* table) {
  const std::vector<uint8_t> record = MakeRecord();
  // 64 gets per iteration keep each clock reading well above the clock's own cost.
  constexpr int kBlock = 64;
  std::int64_t directNs = 0, treeNs = 0;
  std::string text;
  for (auto _ : state) {
    std::int64_t t0 = bench::ThreadCpuNs();
    for (int i = 0; i < kBlock; ++i) {
      text.clear();
      // The direct writer gets "ch" as an extra member instead of a member inserted into a tree,
      // which matches the tree path's output shape.
      const ExtraMember ch{"ch", 0};
      benchmark::DoNotOptimize(FieldsToJsonText(*table, record, {}, text, {&ch, 1}));
      // The newline matches the one the tree writer ends its text with.
      text += '\n';
      benchmark::DoNotOptimize(text.data());
    }
    std::int64_t t1 = bench::ThreadCpuNs();
    for (int i = 0; i < kBlock; ++i) {
      Json::Value obj(Json::objectValue);
      obj["ch"] = 0;
      FieldsToJson(*table, record, obj);
      std::string written = Json::FastWriter().write(obj);
      benchmark::DoNotOptimize(written.data());
    }
    std::int64_t t2 = bench::ThreadCpuNs();
    directNs += t1 - t0;
    treeNs += t2 - t1;
    state.SetIterationTime(static_cast<double>(t1 - t0) * 1e-9);
  }
  const double n = static_cast<double>(state.iterations()) * kBlock;
  state.SetItemsProcessed(static_cast<int64_t>(n));
  // Text is cleared before each get, so this is the length of one record's text, newline included.
  state.counters["bytes"] = static_cast<double>(text.size());
  state.counters["gets_per_s"] = n * 1e9 / static_cast<double>(directNs);
  state.counters["tree_gets_per_s"] = n * 1e9 / static_cast<double>(treeNs);
  state.counters["speedup"] = static_cast<double>(treeNs) / static_cast<double>(directNs);
}

// A get's answer of 64 channels made into the text of its MainType 5 event,
// in turns: posted as it was written, and the path that parsed it back into
// a tree and wrote the event of that tree (the baseline), each on its own
// clock. events_per_s is the first's, tree_events_per_s the baseline's.
void BM_AnswerEvent(benchmark::State& state, const RecordTable* table) {
  constexpr size_t kChannels = 64;
  RecordList records(kRecordSize);
  const std::vector<uint8_t> record = MakeRecord();
  for (size_t i = 0; i < kChannels; ++i) records.Append(record.data());
  std::string answer;
  // The answer is written once; both lambdas read it by reference and build a full event on every
  // call.
  RecordsToJsonText(*table, records, {}, true, answer);
  const auto tree = [&answer] {
    Json::Value event(Json::objectValue);
    Json::Value& value = event["Data"]["ParamData"];
    // When the answer does not parse, the tree path puts "err" into ParamData.
    if (!ParseParamJson(answer, value)) value = "err";
    event["MainType"] = 5u;
    event["SubType"] = 34u;
    return JsonWriteW(event);
  };
  const auto written = [&answer] { return EventTextWithData(5, 34, GetResultData(answer)); };
  // The two paths are compared once before timing; if they differ, the run is marked skipped, yet
  // the loop below still runs.
  if (written() != tree()) state.SkipWithError("the two paths write different events");
  std::int64_t writtenNs = 0, treeNs = 0;
  for (auto _ : state) {
    std::int64_t t0 = bench::ThreadCpuNs();
    benchmark::DoNotOptimize(written());
    std::int64_t t1 = bench::ThreadCpuNs();
    benchmark::DoNotOptimize(tree());
    std::int64_t t2 = bench::ThreadCpuNs();
    writtenNs += t1 - t0;
    treeNs += t2 - t1;
    // As in the other paired benchmarks, the reported iteration time is the written path's alone.
    state.SetIterationTime(static_cast<double>(t1 - t0) * 1e-9);
  }
  const double n = static_cast<double>(state.iterations());
  state.SetItemsProcessed(state.iterations());
  state.counters["bytes"] = static_cast<double>(answer.size());
  state.counters["events_per_s"] = n * 1e9 / static_cast<double>(writtenNs);
  state.counters["tree_events_per_s"] = n * 1e9 / static_cast<double>(treeNs);
  state.counters["speedup"] = static_cast<double>(treeNs) / static_cast<double>(writtenNs);
}

// The paired benchmarks use manual time, so their timings are the direct or written path alone.
// The rest use the framework's own clock.
BENCHMARK_CAPTURE(BM_SetText, ChLive1696x64, &kChLive)->UseManualTime();
BENCHMARK_CAPTURE(BM_SetText, Wide102Fieldsx64, &kWide)->UseManualTime();
BENCHMARK_CAPTURE(BM_GetText, ChLive1696, &kChLive)->UseManualTime();
BENCHMARK_CAPTURE(BM_GetText, Wide102Fields, &kWide)->UseManualTime();
BENCHMARK_CAPTURE(BM_Get, ChLive1696, &kChLive);
BENCHMARK_CAPTURE(BM_Set, ChLive1696, &kChLive);
BENCHMARK_CAPTURE(BM_Get, Wide102Fields, &kWide);
BENCHMARK_CAPTURE(BM_Set, Wide102Fields, &kWide);
BENCHMARK_CAPTURE(BM_SetAllText, ChLive1696x64, &kChLive);
BENCHMARK_CAPTURE(BM_SetAllText, Wide102Fieldsx64, &kWide);
BENCHMARK_CAPTURE(BM_AnswerEvent, ChLive1696x64, &kChLive)->UseManualTime();
BENCHMARK_CAPTURE(BM_AnswerEvent, Wide102Fieldsx64, &kWide)->UseManualTime();

}  // namespace
