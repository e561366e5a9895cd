// The playback window's record searches over whatever records the device
// answers. The first byte chooses the search: even a month search, odd a
// day search of (byte >> 1) % 16 channels (more than the 8 panes are
// refused), the channels counting up from the second byte. The rest is what
// the device answers: for a month search its day records; for a day search,
// per channel, a byte giving its number of records, then those records (cut
// where the input ends). Every reply and event the page gets must be JSON,
// every accepted search must end with its events and leave no ticket (a
// month search's at its time limit).
#include <string>
#include <vector>

#include "base/json_text.h"
#include "fuzz/fuzz_support.h"
#include "platform/daded/DaDedTestControl.h"
#include "video/playback_dlg.h"
#include "video/record_search.h"

namespace {

constexpr size_t kPanes = 8;
constexpr size_t kRecord = sizeof(DaDedRecordSegment);

// Never destroyed: at exit the window layer it lives in is gone already.
kyfuzz::Control* g_control = nullptr;
int32_t g_deviceId = 0;
std::vector<std::string>* g_events = nullptr;

void MustBeJson(const std::string& text) {
  if (!kyfuzz::IsJsonObject(text)) __builtin_trap();
}

bool Accepted(const std::string& reply) {
  MustBeJson(reply);
  return reply.rfind("{\"Code\":0,", 0) == 0;
}

// Pumps until the day search's event came, sleeping on the queue between
// the search thread's posts. A search that never ends is a finding as much
// as a crash: libFuzzer reports the input that hangs.
void WaitDayEvent() {
  for (;;) {
    kyplat::PumpUntilIdle();
    for (const std::string& e : *g_events) {
      if (e.find("\"MainType\":2,\"SubType\":13}") != std::string::npos) return;
    }
    MsgWaitForInput(INFINITE);
  }
}

std::string DaySearch(uint32_t first, size_t count) {
  std::string channels;
  for (size_t i = 0; i < count; ++i) {
    channels += (i ? "," : "") + std::to_string(first + i);
  }
  return R"({"MainType":75,"SubType":13,"Data":{"ID":)" + std::to_string(g_deviceId) +
         R"(,"RecordTime":{"Year":2024,"Month":3,"Day":5},"chnArr":[)" + channels + "]}}";
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  kyfuzz::Init(argc, argv);
  g_events = new std::vector<std::string>;
  g_control = new kyfuzz::Control;
  (*g_control)->SetEventSink([](const std::u16string& e) { g_events->push_back(WideToUtf8(e)); });
  g_control->Send(R"({"MainType":3,"Data":{"IP":"127.0.0.1","Port":9000,)"
                  R"("UserName":"admin","Password":"admin123","Lan":1}})");
  g_deviceId = kyfuzz::LastDeviceId();
  g_control->Send(
      R"({"MainType":62,"SubType":69,"Data":{"Preview":{},"Playback":{"videoNums":8}}})");
  g_control->Send(R"({"MainType":32,"SubType":2})");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  g_events->clear();
  const uint8_t* answer = data + 2;
  size_t left = size - 2;
  if ((data[0] & 1) == 0) {
    DaDedTestPlanSearchAnswer(answer, static_cast<unsigned>(left));
    const std::string reply = g_control->Send(
        R"({"MainType":75,"SubType":14,"Data":{"ID":)" + std::to_string(g_deviceId) +
        R"(,"RecordTime":{"Begin":{"Year":2024,"Month":3},"End":{"Year":2024,"Month":3,"Day":31}}}})");
    // Answers come in order: a day search after it ends once it has. The
    // month search has no end of its own: its ticket goes at its time limit.
    if (Accepted(reply) && Accepted(g_control->Send(DaySearch(0, 1)))) WaitDayEvent();
    kyplat::AdvanceClock(kSearchTimeLimitMs);
    kyplat::PumpUntilIdle();
  } else {
    const size_t count = (data[0] >> 1) % 16;
    if (count <= kPanes) {
      for (size_t i = 0; i < count; ++i) {
        const size_t records = left > 0 ? answer[0] : 0;
        if (left > 0) ++answer, --left;
        const size_t take = std::min(left, records * kRecord);
        DaDedTestPlanSearchAnswer(answer, static_cast<unsigned>(take));
        answer += take;
        left -= take;
      }
    }
    if (Accepted(g_control->Send(DaySearch(data[1], count))) && count > 0) WaitDayEvent();
  }
  for (const std::string& e : *g_events) MustBeJson(e);
  // An ended search leaves no ticket.
  if (record_search::OpenTicketCount() != 0) __builtin_trap();
  kyfuzz::ForgetLogs();
  return 0;
}
