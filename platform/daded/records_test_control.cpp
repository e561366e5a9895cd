// The exported test-control functions of recordings, record play and downloads.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

#include "platform/daded/DaDedTestControl.h"
#include "platform/daded/recordings.h"
#include "platform/daded/simulated_download.h"
#include "platform/daded/simulated_record_play.h"
#include "platform/daded/simulated_records.h"
#include "platform/sim/callback_thread.h"
#include "platform/sim/codecs.h"

using daded_standin::RecordWork;

namespace {

// Runs body and turns any exception into failure, so nothing thrown escapes through the exported C
// functions; body must return something convertible to T.
template <class T, class Body>
T GuardedCall(T failure, Body&& body) {
  try {
    return body();
  } catch (...) {
    return failure;
  }
}

}  // namespace

extern "C" {

void DaDedTestSetDeviceDate(int year, int month, int day) {
  // All three zero unpins the date; any other date outside 1970 and the plain field ranges is
  // ignored and leaves the current pin in place.
  if (year == 0 && month == 0 && day == 0) {
    daded_standin::PinDeviceToday(std::nullopt);
    return;
  }
  if (year < 1970 || month < 1 || month > 12 || day < 1 || day > 31) return;
  daded_standin::PinDeviceToday(
      daded_standin::DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)));
}

void DaDedTestHoldSearches(int on) {
  GuardedCall(0, [&] {
    RecordWork::Get().SetHoldSearches(on != 0);
    return 0;
  });
}

int DaDedTestHeldSearchCount(void) { return RecordWork::Get().HeldSearchCount(); }

int DaDedTestReleaseSearch(int index) {
  return GuardedCall(0, [&] { return RecordWork::Get().ReleaseSearch(index) ? 1 : 0; });
}

void DaDedTestFailSearches(int count) { RecordWork::Get().FailSearches(count); }

void DaDedTestPlanSearchAnswer(const void* records, unsigned int size) {
  GuardedCall(0, [&] {
    // A null pointer plans an empty answer whatever size says; otherwise size bytes are copied
    // into whole segments, rounded up, with the bytes past size left zero, so one and a half
    // segments' worth fills two, the second half zero.
    const std::size_t length = records != nullptr ? size : 0;
    std::vector<DaDedRecordSegment> planned((length + sizeof(DaDedRecordSegment) - 1) /
                                            sizeof(DaDedRecordSegment));
    if (length != 0) std::memcpy(planned.data(), records, length);
    RecordWork::Get().PlanSearchAnswer(std::move(planned));
    return 0;
  });
}

int DaDedTestOpenRecordPlayCount(void) { return RecordWork::Get().OpenPlayCount(); }

int DaDedTestRecordPlayIntervals(DaDedHandle recordPlay, int64_t* pairs, int capacity) {
  // Returns the interval count, or -1 for an unknown handle or a thrown exception; writes at most
  // capacity pairs of two int64 each, so a null pairs or zero capacity just asks for the count.
  return GuardedCall(-1, [&] {
    auto play = RecordWork::Get().FindPlay(recordPlay);
    if (!play) return -1;
    const auto intervals = play->Intervals();
    const int n = static_cast<int>(intervals.size());
    for (int i = 0; pairs != nullptr && i < std::min(n, capacity); ++i) {
      pairs[2 * i] = intervals[static_cast<std::size_t>(i)].first;
      pairs[2 * i + 1] = intervals[static_cast<std::size_t>(i)].second;
    }
    return n;
  });
}

int DaDedTestRecordPlaySpeed(DaDedHandle recordPlay) {
  auto play = RecordWork::Get().FindPlay(recordPlay);
  // A handle with no open play answers -1.
  return play ? play->speed() : -1;
}

void DaDedTestPlanDownloadTrouble(int kind, int percent) {
  RecordWork::Get().PlanDownloadTrouble(kind, percent);
}

void DaDedTestSetDownloadEndWait(unsigned ms) { kysim::CallbackThread::SetDiskWait(ms); }

int DaDedTestResumeDownload(DaDedHandle download) {
  auto d = RecordWork::Get().FindDownload(download);
  // 1 only when the download exists and Resume succeeds.
  return d && d->Resume() ? 1 : 0;
}

int DaDedTestStepDownloads(DaDedHandle handle, int chunks) {
  return GuardedCall(
      0, [&] { return chunks > 0 ? RecordWork::Get().StepDownloads(handle, chunks) : 0; });
}

int DaDedTestOpenDownloadCount(void) { return RecordWork::Get().OpenDownloadCount(); }

void DaDedTestSetVideoModule(const char* path) {
  GuardedCall(0, [&] {
    // A null path is passed on as an empty string.
    kysim::SetCodecsPath(path ? path : "");
    return 0;
  });
}

}  // extern "C"
