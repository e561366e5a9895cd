// Events from other threads to the page: 1, 2 and 4 threads post event texts
// to one control, whose thread fires each to the page's sink. The sink checks
// that every poster's events arrive complete and in order.
//
// Each iteration runs the same load twice, interleaved:
//   path  PostWebEventText (or PostJsonToWeb) -> WM_WEB_EVENT -> the control's
//         window procedure -> the sink, the control's thread running its
//         message loop
//   bare  a plain hand-off of the same texts: a mutex, a vector swapped out by
//         the consumer and a condition variable, the consumer calling the same
//         sink; the least any cross-thread event queue costs
// Counters: events_per_s and cpu_ns_per_event of the path (wall time and the
// whole process's CPU time), the same for bare, and ratio_cpu / ratio_wall,
// path over bare. The goal is at least a million events per second.
#include <benchmark/benchmark.h>
#include <json/json.h>

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/event_path.h"
#include "base/json_text.h"
#include "bench/common/bench_clock.h"
#include "tests/support/control_test_support.h"

namespace {

constexpr int kEventsPerIteration = 120000;

// {"MainType":3,"SubType":P,"Data":{"seq":NNNNNNNNNN}}\n
constexpr std::u16string_view kHead = u"{\"MainType\":3,\"SubType\":";
constexpr std::u16string_view kMiddle = u",\"Data\":{\"seq\":";
constexpr std::size_t kPosterAt = kHead.size();
constexpr std::size_t kSeqAt = kPosterAt + 1 + kMiddle.size();
constexpr int kSeqDigits = 10;

std::u16string EventText(int poster, int seq) {
  std::u16string text(kHead);
  text += static_cast<char16_t>(u'0' + poster);
  text += kMiddle;
  std::u16string digits(kSeqDigits, u'0');
  for (int i = kSeqDigits - 1, v = seq; i >= 0; --i, v /= 10)
    digits[static_cast<std::size_t>(i)] = static_cast<char16_t>(u'0' + v % 10);
  text += digits;
  text += u"}}\n";
  return text;
}

Json::Value EventValue(int poster, int seq) {
  Json::Value event(Json::objectValue);
  event["MainType"] = 3;
  event["SubType"] = poster;
  event["Data"]["seq"] = seq;
  return event;
}

// Checks order and completeness per poster.
struct Sink {
  explicit Sink(int posters) : next(static_cast<std::size_t>(posters), 0) {}

  void Reset() {
    std::fill(next.begin(), next.end(), 0);
    fired = 0;
    faults = 0;
  }
  void OnText(const std::u16string& text) {
    ++fired;
    const int poster = text.size() > kSeqAt ? text[kPosterAt] - u'0' : -1;
    if (poster < 0 || poster >= static_cast<int>(next.size())) {
      ++faults;
      return;
    }
    int seq = 0;
    for (int i = 0; i < kSeqDigits; ++i) seq = seq * 10 + (text[kSeqAt + i] - u'0');
    if (seq != next[static_cast<std::size_t>(poster)]++) ++faults;
  }
  // Events of the PostJsonToWeb form: {"Data":{"seq":n},"MainType":3,"SubType":p}
  void OnJson(const std::u16string& text) {
    ++fired;
    const std::size_t sub = text.rfind(u":");
    const std::size_t seqAt = text.find(u"seq\":");
    if (sub == std::u16string::npos || seqAt == std::u16string::npos) {
      ++faults;
      return;
    }
    const int poster = text[sub + 1] - u'0';
    int seq = 0;
    for (std::size_t i = seqAt + 5; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i)
      seq = seq * 10 + (text[i] - u'0');
    if (poster < 0 || poster >= static_cast<int>(next.size()) ||
        seq != next[static_cast<std::size_t>(poster)]++)
      ++faults;
  }

  std::vector<int> next;
  long fired = 0;
  long faults = 0;
};

// The plain hand-off the path is measured against.
class BareQueue {
 public:
  void Post(std::u16string_view text) {
    bool wake = false;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_items.emplace_back(text);
      wake = m_consumerWaiting;
    }
    if (wake) m_wake.notify_one();
  }
  // Consumer: waits for a batch and hands it over.
  void Take(std::vector<std::u16string>& out) {
    out.clear();
    std::unique_lock<std::mutex> lock(m_mutex);
    while (m_items.empty()) {
      m_consumerWaiting = true;
      m_wake.wait(lock);
      m_consumerWaiting = false;
    }
    out.swap(m_items);
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::vector<std::u16string> m_items;
  bool m_consumerWaiting = false;
};

struct Figures {
  double wall = 0;
  double cpu = 0;
};

template <class Post>
Figures RunPosters(int posters, int perPoster, Post&& post, const std::function<bool()>& consume) {
  bench::Span span;
  std::vector<std::thread> threads;
  threads.reserve(static_cast<std::size_t>(posters));
  for (int p = 0; p < posters; ++p) {
    threads.emplace_back([&, p] {
      for (int i = 0; i < perPoster; ++i) post(p, i);
    });
  }
  while (!consume()) {
  }
  for (auto& t : threads) t.join();
  return {span.WallSeconds(), span.CpuSeconds()};
}

enum class Form { kText, kJson };

void Events(benchmark::State& state, Form form) {
  const int posters = static_cast<int>(state.range(0));
  const int perPoster = kEventsPerIteration / posters;
  const int total = perPoster * posters;

  // The posters' texts are written beforehand: the figure is the path's.
  std::vector<std::vector<std::u16string>> texts(static_cast<std::size_t>(posters));
  for (int p = 0; p < posters; ++p)
    for (int i = 0; i < perPoster; ++i)
      texts[static_cast<std::size_t>(p)].push_back(EventText(p, i));
  std::vector<std::vector<Json::Value>> values, bareValues;

  TestControl control;
  Sink sink(posters);
  control->SetEventSink([&](const std::u16string& text) {
    form == Form::kText ? sink.OnText(text) : sink.OnJson(text);
  });
  const HWND window = control->EventWindow();
  CKyVideoCtrl* target = control.control.get();

  BareQueue bare;
  std::vector<std::u16string> batch;

  Figures path{}, base{};
  long faults = 0;
  for (auto _ : state) {
    if (form == Form::kJson) {
      state.PauseTiming();
      values.assign(static_cast<std::size_t>(posters), {});
      for (int p = 0; p < posters; ++p)
        for (int i = 0; i < perPoster; ++i)
          values[static_cast<std::size_t>(p)].push_back(EventValue(p, i));
      bareValues = values;
      state.ResumeTiming();
    }
    sink.Reset();
    const Figures a = RunPosters(
        posters, perPoster,
        [&](int p, int i) {
          if (form == Form::kText) {
            PostWebEventText(window,
                             texts[static_cast<std::size_t>(p)][static_cast<std::size_t>(i)]);
          } else {
            PostJsonToWeb(
                target,
                std::move(values[static_cast<std::size_t>(p)][static_cast<std::size_t>(i)]));
          }
        },
        [&] {
          MSG msg;
          if (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
          return sink.fired >= total;
        });
    faults += sink.faults + (sink.fired != total);

    sink.Reset();
    const Figures b = RunPosters(
        posters, perPoster,
        [&](int p, int i) {
          const auto sp = static_cast<std::size_t>(p);
          const auto si = static_cast<std::size_t>(i);
          if (form == Form::kText) {
            bare.Post(texts[sp][si]);
          } else {
            const Json::Value event = std::move(bareValues[sp][si]);
            bare.Post(JsonWriteW(event));
          }
        },
        [&] {
          bare.Take(batch);
          for (const std::u16string& text : batch)
            form == Form::kText ? sink.OnText(text) : sink.OnJson(text);
          return sink.fired >= total;
        });
    state.SetIterationTime(a.wall);
    path.wall += a.wall;
    path.cpu += a.cpu;
    base.wall += b.wall;
    base.cpu += b.cpu;
  }
  if (faults != 0) {
    state.SkipWithError("events were lost or out of order");
    return;
  }
  const double events = static_cast<double>(total) * static_cast<double>(state.iterations());
  state.SetItemsProcessed(static_cast<int64_t>(events));
  state.counters["events_per_s"] = events / path.wall;
  state.counters["cpu_ns_per_event"] = path.cpu * 1e9 / events;
  state.counters["bare_events_per_s"] = events / base.wall;
  state.counters["bare_cpu_ns_per_event"] = base.cpu * 1e9 / events;
  state.counters["ratio_wall"] = path.wall / base.wall;
  state.counters["ratio_cpu"] = path.cpu / base.cpu;
}

void BM_PostWebEventText(benchmark::State& state) { Events(state, Form::kText); }
void BM_PostJsonToWeb(benchmark::State& state) { Events(state, Form::kJson); }

BENCHMARK(BM_PostWebEventText)
    ->ArgName("posters")
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PostJsonToWeb)
    ->ArgName("posters")
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
