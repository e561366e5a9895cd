// The clock of a synchronised group of 16 panes: one tick looks at every
// member (its next frame, whether it waits or ended) and hands each the
// time up to which it shows frames. Read the two results against each other:
//   GroupTick   one tick of the group's clock over its 16 record instances
//   BareLoop16  a loop over 16 objects that locks each once to read and once
//               to write a time: the least any per-member clock must do
// ratio_to_bare_loop (on GroupTick) is the first over the second.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/sim/sim_frame.h"
#include "platform/vavedi/VaVediTestControl.h"

namespace {

constexpr int kPanes = 16;

struct Member {
  std::mutex mu;
  std::int64_t front = 0;
  std::int64_t target = 0;
};

double BareLoopNs() {
  static std::array<Member, kPanes> members;
  const auto start = std::chrono::steady_clock::now();
  constexpr int kRounds = 200000;
  std::int64_t t = 0;
  for (int r = 0; r < kRounds; ++r) {
    std::int64_t minFront = INT64_MAX;
    for (Member& m : members) {
      std::lock_guard lock(m.mu);
      minFront = std::min(minFront, m.front);
    }
    ++t;
    for (Member& m : members) {
      std::lock_guard lock(m.mu);
      m.target = t + minFront;
    }
    benchmark::ClobberMemory();
  }
  const auto ns =
      std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
  return ns / kRounds;
}

std::vector<std::uint8_t> Frame(std::uint32_t channel, std::uint32_t n) {
  DaDedSimFrameHeader h{};
  h.magic = DADED_SIM_FRAME_MAGIC;
  h.headerSize = DADED_SIM_FRAME_HEADER_SIZE;
  h.channel = channel;
  h.width = 352;
  h.height = 288;
  h.timeStampMs = 1709632800000ull + n * 40ull;
  h.frameNumber = n;
  h.payloadLength = 64;
  std::vector<std::uint8_t> f(sizeof h + h.payloadLength, static_cast<std::uint8_t>(n));
  std::memcpy(f.data(), &h, sizeof h);
  return f;
}

void GroupTick(benchmark::State& state) {
  VaVediTestReset();
  VaVediInitPlayLib(0, 0, "/tmp/");
  VaVediTestSetManualClock(1);
  const VaVediHandle group = VaVediCreatePlayInstance(VAVEDI_KIND_SYNC_GROUP);
  std::vector<VaVediHandle> members;
  for (int i = 0; i < kPanes; ++i) {
    members.push_back(VaVediCreatePlayInstance(VAVEDI_KIND_RECORD));
    VaVediAddSyncPlayInstance(group, members.back());
  }
  VaVediStartPlay(group);
  for (int i = 0; i < kPanes; ++i)
    for (std::uint32_t n = 0; n < 20; ++n) {
      const auto f = Frame(static_cast<std::uint32_t>(i), n);
      VaVediInputNetFrame(members[static_cast<std::size_t>(i)], f.data(),
                          static_cast<unsigned>(f.size()));
    }
  if (VaVediTestWaitCaughtUp(group, 10000) != 1 || VaVediGetCurPlayedTime(group) == 0) {
    state.SkipWithError("the group did not start");
    return;
  }
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) benchmark::DoNotOptimize(VaVediTestTickClock(group));
  const double tickNs =
      std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() /
      static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
  const double bare = BareLoopNs();
  state.counters["tick_ns"] = tickNs;
  state.counters["bare_loop_ns"] = bare;
  state.counters["ratio_to_bare_loop"] = tickNs / bare;
  VaVediDestroyPlayInstance(group);
  for (VaVediHandle m : members) VaVediDestroyPlayInstance(m);
  VaVediDeinitPlayLib();
  VaVediTestReset();
}
BENCHMARK(GroupTick);

void BareLoop16(benchmark::State& state) {
  std::array<Member, kPanes> members;
  std::int64_t t = 0;
  for (auto _ : state) {
    std::int64_t minFront = INT64_MAX;
    for (Member& m : members) {
      std::lock_guard lock(m.mu);
      minFront = std::min(minFront, m.front);
    }
    ++t;
    for (Member& m : members) {
      std::lock_guard lock(m.mu);
      m.target = t + minFront;
    }
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BareLoop16);

}  // namespace
