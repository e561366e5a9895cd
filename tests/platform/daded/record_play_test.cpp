// Record play on the default device: the recorded frames of one channel
// from a begin time, gaps skipped, an end-of-stream header after the last;
// refused frames are offered again and never lost; reposition, replay and
// the fast-play stream; the stop rule of every handle.
#include <atomic>
#include <future>
#include <string>
#include <vector>

#include "tests/platform/daded/records_test_support.h"

namespace daded_test {
namespace record_play {
namespace {

// Collects what one play delivers, under mu, so the test thread can read it while library
// callbacks append; changed is signalled after each event so WaitEvents wakes as soon as the count
// is reached.
struct PlayRecorder {
  std::mutex mu;
  std::condition_variable changed;
  std::vector<std::string> events;  // "status 201", "frame <ms> <n>", "end <ms>"
  std::vector<std::int64_t> taken;  // times of the frames answered 1
  int refuseEvery = 0;              // refuse every n-th offer (the first time)
  int offers = 0;
  // Time of the last refused offer; when that frame is offered again it is taken, so no frame is
  // refused twice in a row.
  std::int64_t lastRefused = -1;
  // Turns false for good at the first payload byte that differs from the low byte of its frame
  // number.
  bool payloadOk = true;

  // Returns false if fewer than n events have arrived within kWait.
  bool WaitEvents(std::size_t n) {
    std::unique_lock lock(mu);
    return changed.wait_for(lock, kWait, [&] { return events.size() >= n; });
  }
  std::vector<std::string> Events() {
    std::lock_guard lock(mu);
    return events;
  }
  std::vector<std::int64_t> Taken() {
    std::lock_guard lock(mu);
    return taken;
  }
};

// Data callback: records an end-of-stream header as "end", a frame as "frame", anything else as
// "garbage", then answers 1 to take the offer or 0 to refuse it. The end header is tried first, so
// it is never read as a frame.
int PlayData(const void* data, unsigned length, void* user) {
  auto* r = static_cast<PlayRecorder*>(user);
  std::lock_guard lock(r->mu);
  DaDedSimFrameHeader h{};
  if (DaDedSimEndParse(data, length, &h)) {
    r->events.push_back("end " + std::to_string(h.timeStampMs));
  } else if (DaDedSimFrameParse(data, length, &h)) {
    // The payload starts headerSize bytes into the buffer; frame 1169975, for example, must carry
    // only bytes of 55, its value modulo 256.
    const auto* payload = static_cast<const std::uint8_t*>(data) + h.headerSize;
    for (std::uint32_t i = 0; i < h.payloadLength; ++i)
      r->payloadOk = r->payloadOk && payload[i] == (h.frameNumber & 0xFF);
    r->events.push_back("frame " + std::to_string(h.timeStampMs) + " " +
                        std::to_string(h.frameNumber) + (h.keyFrame ? " K" : ""));
  } else {
    r->events.push_back("garbage");
  }
  // Every offer counts, end headers and offers made again included.
  ++r->offers;
  const auto ts = static_cast<std::int64_t>(h.timeStampMs);
  int answer = 1;
  // Refuses every refuseEvery-th offer unless it carries the time just refused; with 3, offer 3
  // refuses frame X, and X offered again is taken even if that offer's count is a multiple of 3.
  if (r->refuseEvery > 0 && r->offers % r->refuseEvery == 0 && r->lastRefused != ts) {
    r->lastRefused = ts;
    answer = 0;
  }
  // Only accepted offers go into taken, so its order is the order in which the player delivered
  // frames.
  if (answer) r->taken.push_back(ts);
  r->changed.notify_all();
  return answer;
}

// Status callback: codes are logged in arrival order; the tests expect 201 then 202 before the
// first frame.
void PlayStatus(int code, void* user) {
  auto* r = static_cast<PlayRecorder*>(user);
  std::lock_guard lock(r->mu);
  r->events.push_back("status " + std::to_string(code));
  r->changed.notify_all();
}

// Start info from begin to 23:59:59 of the same day, with both recorder callbacks; the mask
// defaults to every record type.
DaDedRecordPlayStartInfo PlayInfo(std::uint32_t channel, DaDedSdkTime begin, void* user,
                                  std::uint32_t mask = 0xFFFFFFFFu) {
  DaDedRecordPlayStartInfo info{};
  info.channel = channel;
  info.recordTypeMask = mask;
  info.begin = begin;
  info.end = begin;
  info.end.hour = 23;
  info.end.minute = 59;
  info.end.second = 59;
  info.dataCallback = PlayData;
  info.statusCallback = PlayStatus;
  info.user = user;
  return info;
}

// Expected event text for the frame ms after t: the frame number is milliseconds since that day's
// midnight divided by 40, so Today(12, 59, 59) plus 0 ms is 46799000 / 40 = frame 1169975.
std::string Frame(const DaDedSdkTime& t, int ms, bool key = false) {
  const std::int64_t at = Ms(t) + ms;
  const std::int64_t n = (at - Ms(Sdk(t.year, t.month, t.day))) / 40;
  return "frame " + std::to_string(at) + " " + std::to_string(n) + (key ? " K" : "");
}

// Manual pacing, set in SetUp, makes frames flow only when a test steps the stream, so event
// counts are exact.
class RecordPlay : public RecordsTest {
 protected:
  void SetUp() override {
    RecordsTest::SetUp();
    DaDedTestSetManualPacing(1);
  }
  // Returns 0 when the library refuses the start.
  DaDedHandle Start(const DaDedRecordPlayStartInfo& info) {
    return DaDedStartRecordPlayEx(login_, &info);
  }
  // Steps and waits until the play is idle again.
  void Step(DaDedHandle play, int frames) {
    ASSERT_GE(DaDedTestStepStreams(play, frames), 1);
    // Waiting for idle keeps callbacks that are still running from being missed when events are
    // read next.
    ASSERT_EQ(DaDedTestWaitIdle(play, kWaitMs), 1);
  }
  PlayRecorder r;  // outlives the plays that TearDown stops
};

TEST_F(RecordPlay, FramesOfTheSegmentsFromTheBeginGapsSkipped) {
  // Channel 2 records until 13:00:00 and again from 14:00:00.
  DaDedHandle play = Start(PlayInfo(2, Today(12, 59, 59), &r));
  ASSERT_NE(play, 0u);
  // 27 steps: the 25 frames of 12:59:59, then the first two of 14:00:00; the two statuses are not
  // steps.
  Step(play, 27);
  const std::vector<std::string> events = r.Events();
  ASSERT_EQ(events.size(), 2u + 27u);
  EXPECT_EQ(events[0], "status 201");
  EXPECT_EQ(events[1], "status 202");
  EXPECT_EQ(events[2], Frame(Today(12, 59, 59), 0, true));
  EXPECT_EQ(events[3], Frame(Today(12, 59, 59), 40));
  // events[26] is the 25th frame, 960 ms in, the last before channel 2 stops recording at
  // 13:00:00.
  EXPECT_EQ(events[26], Frame(Today(12, 59, 59), 960));
  EXPECT_EQ(events[27], Frame(Today(14), 0, true));  // the gap is skipped
  EXPECT_EQ(events[28], Frame(Today(14), 40));
  EXPECT_TRUE(r.payloadOk);

  std::int64_t pairs[8];
  // Room for 4 begin/end pairs, 2 filled: pairs[1] ends the first interval at 13:00 and pairs[2]
  // begins the second at 14:00.
  ASSERT_EQ(DaDedTestRecordPlayIntervals(play, pairs, 4), 2);
  EXPECT_EQ(pairs[1], Ms(Today(13)));
  EXPECT_EQ(pairs[2], Ms(Today(14)));
  // A successful stop zeroes the caller's handle.
  EXPECT_EQ(DaDedStopRecordPlay(&play), 1);
  EXPECT_EQ(play, 0u);
}

TEST_F(RecordPlay, EndOfStreamAfterTheLastFrameThenNothing) {
  struct Case {
    const char* label;
    std::uint32_t channel;
    DaDedSdkTime begin;
    std::uint32_t mask;
    std::vector<std::string> tail;  // the last events after 25 steps
  };
  // 26 steps are 25 frames of one second plus one more offer: the end header, or for MaskedOut the
  // jump to the next alarm at 15:31.
  const Case cases[] = {
      // Channel 0 records until 23:59:59: one second of frames, then the end.
      {"LastSecond",
       0,
       Today(23, 59, 58),
       0xFFFFFFFFu,
       {Frame(Today(23, 59, 58), 960), "end " + std::to_string(Ms(Today(23, 59, 59)))}},
      // Channel 7 recorded nothing: the end at once, at the begin time.
      {"NothingRecorded", 7, Today(9), 0xFFFFFFFFu, {"end " + std::to_string(Ms(Today(9)))}},
      // Only alarms of channel 1: the mask leaves out the continuous recording.
      {"MaskedOut",
       1,
       Today(10, 12, 29),
       0x2,
       {Frame(Today(10, 12, 29), 960), Frame(Today(15, 31), 0, true)}},
  };
  for (const Case& c : cases) {
    // A fresh recorder per case keeps each case's events apart; each play is stopped before the
    // next case starts.
    PlayRecorder cr;
    DaDedRecordPlayStartInfo info = PlayInfo(c.channel, c.begin, &cr, c.mask);
    DaDedHandle play = Start(info);
    ASSERT_NE(play, 0u) << c.label;
    Step(play, 26);
    std::vector<std::string> events = cr.Events();
    ASSERT_GE(events.size(), c.tail.size()) << c.label;
    // The last c.tail.size() events, compared as a whole with the expected tail.
    const std::vector<std::string> tail(events.end() - static_cast<long>(c.tail.size()),
                                        events.end());
    EXPECT_EQ(tail, c.tail) << c.label;
    // Only cases whose tail ends with an end header check that five more steps add nothing.
    if (c.tail.back().rfind("end", 0) == 0) {
      Step(play, 5);  // after the end nothing more comes
      EXPECT_EQ(cr.Events().size(), events.size()) << c.label;
    }
    EXPECT_EQ(DaDedStopRecordPlay(&play), 1);
  }
}

TEST_F(RecordPlay, ARefusedFrameIsOfferedAgainAndNeverLost) {
  // Every third offer is refused; the lastRefused check in PlayData lets the same frame through
  // when it is offered again.
  r.refuseEvery = 3;
  DaDedHandle play = Start(PlayInfo(0, Today(10), &r));
  Step(play, 2 + 40);
  // Under manual pacing a request offers the refused frame again at once.
  ASSERT_EQ(DaDedReqRecordData(play), 1);
  ASSERT_EQ(DaDedTestWaitIdle(play, kWaitMs), 1);
  const std::vector<std::int64_t> taken = r.Taken();
  ASSERT_GE(taken.size(), 27u);
  for (std::size_t i = 0; i < taken.size(); ++i)
    ASSERT_EQ(taken[i], Ms(Today(10)) + 40 * static_cast<std::int64_t>(i)) << i;
  // Each offer is either taken or refused, and with refuseEvery 3 each multiple of 3 is refused;
  // after 6 offers, for example, 4 are taken and 2 refused.
  EXPECT_EQ(r.offers, static_cast<int>(taken.size()) + r.offers / 3);
}

TEST_F(RecordPlay, RepositionHoldsUntilReplayAndTheSpeedSendsKeyFramesOnly) {
  DaDedHandle play = Start(PlayInfo(1, Today(10), &r));
  Step(play, 4);
  // A window from 15:30 to the end of the day; the play stays paused on it until
  // DaDedReplayRecordData.
  DaDedRepositionRequest to{Today(15, 30, 0), Today(23, 59, 59)};
  ASSERT_EQ(DaDedReposRecordData(play, &to), 1);
  const std::size_t before = r.Events().size();
  Step(play, 3);  // held until the replay
  EXPECT_EQ(r.Events().size(), before);
  ASSERT_EQ(DaDedReplayRecordData(play), 1);
  Step(play, 2);
  std::vector<std::string> events = r.Events();
  ASSERT_EQ(events.size(), before + 2);
  // Replay resumes at the new position with a key frame.
  EXPECT_EQ(events[before], Frame(Today(15, 30), 0, true));
  EXPECT_EQ(events[before + 1], Frame(Today(15, 30), 40));

  // Control 2 sets speed 2, the fast-play stream: each step delivers only the next key frame, one
  // second apart, so before+2, +3 and +4 are 15:30:01, :02 and :03.
  ASSERT_EQ(DaDedReqRecordPlayCtrol(play, 2), 1);
  EXPECT_EQ(DaDedTestRecordPlaySpeed(play), 2);
  Step(play, 3);
  events = r.Events();
  EXPECT_EQ(events[before + 2], Frame(Today(15, 30, 1), 0, true));
  EXPECT_EQ(events[before + 4], Frame(Today(15, 30, 3), 0, true));
  // Control 0 returns to normal play, which resumes with the frame after the last key frame,
  // 15:30:03.040.
  ASSERT_EQ(DaDedReqRecordPlayCtrol(play, 0), 1);
  Step(play, 1);
  EXPECT_EQ(r.Events().back(), Frame(Today(15, 30, 3), 40));

  // A position without recordings ends the stream.
  DaDedRepositionRequest none{Sdk(2024, 3, 3, 12), Sdk(2024, 3, 3, 23, 59, 59)};
  // 2024-03-03 holds no recordings (the month search leaves it out), so replay delivers only an
  // end header stamped with the position's begin.
  ASSERT_EQ(DaDedReposRecordData(play, &none), 1);
  ASSERT_EQ(DaDedReplayRecordData(play), 1);
  Step(play, 1);
  EXPECT_EQ(r.Events().back(), "end " + std::to_string(Ms(Sdk(2024, 3, 3, 12))));
  // Rejected because the end lies before the begin; a negative control value is rejected as well.
  DaDedRepositionRequest bad{Today(12), Today(11)};
  EXPECT_EQ(DaDedReposRecordData(play, &bad), 0);
  EXPECT_EQ(DaDedReqRecordPlayCtrol(play, -1), 0);
}

TEST_F(RecordPlay, RefusedStarts) {
  PlayRecorder pr;
  DaDedRecordPlayStartInfo info = PlayInfo(8, Today(10), &pr);  // no channel 8
  EXPECT_EQ(Start(info), 0u);
  info = PlayInfo(0, Today(10), &pr);
  // The end lies before the begin.
  info.end = Today(9);
  EXPECT_EQ(Start(info), 0u);
  // 2024-02-30 is not a real date.
  info = PlayInfo(0, Sdk(2024, 2, 30), &pr);
  EXPECT_EQ(Start(info), 0u);
  // Unknown login handle.
  EXPECT_EQ(DaDedStartRecordPlayEx(0x7777, &info), 0u);
  EXPECT_EQ(DaDedStartRecordPlayEx(login_, nullptr), 0u);
  // Every operation on an unknown play handle returns 0.
  DaDedHandle none = 0x7777;
  EXPECT_EQ(DaDedStopRecordPlay(&none), 0);
  EXPECT_EQ(DaDedReqRecordData(none), 0);
  EXPECT_EQ(DaDedReplayRecordData(none), 0);
  // None of the refused starts left a play open.
  EXPECT_EQ(DaDedTestOpenRecordPlayCount(), 0);
}

TEST_F(RecordPlay, StopWaitsForTheHeldCallbackAndNoneFollows) {
  DaDedHandle play = Start(PlayInfo(0, Today(10), &r));
  // The stopper thread writes play through its pointer, so the test controls use this copy.
  const DaDedHandle copy = play;
  Step(play, 2);
  // Holds the next callback of this play; three frames are stepped, but only the held one reaches
  // PlayData.
  ASSERT_EQ(DaDedTestHoldCallbacks(play, 1), 1);
  DaDedTestStepStreams(play, 3);
  ASSERT_EQ(DaDedTestWaitHeld(play, kWaitMs), 1);
  // Stop runs on another thread because it blocks until the held callback returns.
  auto stopper = std::async(std::launch::async, [&] { return DaDedStopRecordPlay(&play); });
  // Confirms the stop is blocked before release; the count taken next leaves out the held frame,
  // which is recorded only once released.
  ASSERT_EQ(DaDedTestWaitStopWaiting(copy, kWaitMs), 1);
  const std::size_t held = r.Events().size();
  ASSERT_EQ(DaDedTestReleaseHeld(copy), 1);
  EXPECT_EQ(stopper.get(), 1);
  EXPECT_EQ(r.Events().size(), held + 1);  // the held one, nothing after
  EXPECT_EQ(DaDedTestOpenRecordPlayCount(), 0);
}

// State of the self-stopping play: the data callback gets the whole struct as user and reaches the
// recorder through it.
struct SelfStop {
  PlayRecorder r;
  // Atomic and swapped to 0 by the first callback, so only one callback ever stops the play.
  std::atomic<DaDedHandle> play{0};
  // Carries the stop's return value from the library thread to the test.
  std::promise<int> result;
};

int StopInside(const void* data, unsigned length, void* user) {
  auto* s = static_cast<SelfStop*>(user);
  PlayData(data, length, &s->r);
  DaDedHandle h = s->play.exchange(0);
  // Stops the play from inside its own data callback; the test expects 1 here.
  if (h != 0) s->result.set_value(DaDedStopRecordPlay(&h));
  return 1;
}

TEST_F(RecordPlay, StopFromInsideTheCallbackAndWithTheConnection) {
  SelfStop s;
  DaDedRecordPlayStartInfo info = PlayInfo(0, Today(10), &s.r);
  info.dataCallback = StopInside;
  info.user = &s;
  // PlayStatus would read user as a PlayRecorder, but here user is a SelfStop.
  info.statusCallback = nullptr;
  // Set before any step; under manual pacing no callback runs before DaDedTestStepStreams.
  s.play = Start(info);
  DaDedTestStepStreams(s.play, 5);
  auto result = s.result.get_future();
  ASSERT_EQ(result.wait_for(kWait), std::future_status::ready);
  EXPECT_EQ(result.get(), 1);
  EXPECT_EQ(DaDedTestOpenRecordPlayCount(), 0);

  // Stopping the connection stops its plays.
  PlayRecorder other;
  DaDedHandle play = Start(PlayInfo(1, Today(10), &other));
  Step(play, 3);
  // A copy is passed so login_ keeps its value whatever the stop writes.
  DaDedHandle login = login_;
  ASSERT_EQ(DaDedConnectionStop(&login), 1);
  EXPECT_EQ(DaDedTestOpenRecordPlayCount(), 0);
  const std::size_t after = other.Events().size();
  // Once the connection has stopped its plays, the old handle is unknown: stepping and stopping
  // return 0 and no event follows.
  EXPECT_EQ(DaDedTestStepStreams(play, 2), 0);
  EXPECT_EQ(DaDedStopRecordPlay(&play), 0);
  EXPECT_EQ(other.Events().size(), after);
  DaDedRelease();
  // Five frames were stepped, but the play stopped within the first callback and no status
  // callback was set, so there is one event.
  EXPECT_EQ(s.r.Events().size(), 1u);  // the frame that stopped it
}

// Real-time pacing: the device reads ahead as fast as the callback takes
// frames, and waits after a refusal until asked.
TEST_F(RecordPlay, UnderRealPacingARefusalWaitsForTheRequest) {
  DaDedTestSetManualPacing(0);
  // Atomics, since the callback runs on a library thread while the test spins on full.
  struct Full {
    std::atomic<int> offers{0};
    std::atomic<int> taken{0};
    std::atomic<bool> full{false};
  } f;
  DaDedRecordPlayStartInfo info = PlayInfo(0, Today(10), &f);
  info.statusCallback = nullptr;
  // Takes the first 10 frames, then refuses every offer and sets full.
  info.dataCallback = [](const void*, unsigned, void* user) -> int {
    auto* f = static_cast<Full*>(user);
    f->offers++;
    if (f->taken.load() >= 10) {
      f->full = true;
      return 0;
    }
    f->taken++;
    return 1;
  };
  DaDedHandle play = Start(info);
  while (!f.full.load()) std::this_thread::yield();
  ASSERT_EQ(DaDedTestWaitIdle(play, kWaitMs), 1);
  const int offers = f.offers.load();
  EXPECT_EQ(f.taken.load(), 10);
  EXPECT_LE(offers, 12);  // waits after the refusal (a retry may come after half a second)
  EXPECT_EQ(DaDedStopRecordPlay(&play), 1);
}

}  // namespace
}  // namespace record_play
}  // namespace daded_test
