#include "platform/browser/webext/presenter.h"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <utility>

#include "platform/browser/webext/display_connection.h"
#include "platform/gdi/wingdi.h"
#include "platform/sys/diag_log.h"
#include "platform/win/input.h"
#include "platform/win/region.h"

namespace kywebext {
namespace {

// More changed parts than this in one picture are put as their bounds.
constexpr std::size_t kMaxParts = 16;
// Bands of pictures on their way to the display at once.
constexpr std::size_t kStrips = 8;

std::int64_t NowUs() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::int64_t ThreadCpuUs() {
  timespec t{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<std::int64_t>(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
}

using Changes = std::vector<std::pair<HWND, std::int64_t>>;  // windows drawn, each with when first

// A picture's parts wait to be put while a change of them is marked, the
// display lost them, or they were still being painted when last looked at
// (their windows waited to paint, or a paint of them was under way): those
// are put once a paint hook tells that the window's paint ended, never
// sooner and without looking in between.
struct Picture {
  HWND shown = nullptr;
  NativeWindow window = 0;
  bool visible = false;
  bool whole = true;
  Changes changed;            // since the last put
  std::vector<RECT> exposed;  // parts the display lost, and parts still being painted
};

// What a round puts of one picture, taken from it under the lock.
struct Work {
  HWND shown;
  NativeWindow window;
  bool whole;
  Changes changed;
  std::vector<RECT> exposed;
  std::vector<kyplat::WindowPart> painting;  // left for later: still being painted
  Changes put;                               // of the changes, those put
};

class Presenter {
 public:
  bool Start(const std::string& name);
  int Add(HWND shown, NativeWindow window, bool visible);
  bool Show(int key, HWND shown, NativeWindow window, bool visible);
  void Repaint(int key);
  void Remove(int key);
  void Changed(HWND window);
  bool Flush(unsigned timeoutMs);
  PresenterStats Stats() {
    std::lock_guard lock(m_statsMutex);
    return m_stats;
  }

 private:
  // Marks a round begun, and done whatever way it ends, for those who wait
  // for one that begins after them.
  class RoundMark {
   public:
    explicit RoundMark(Presenter& p);
    ~RoundMark();
    RoundMark(const RoundMark&) = delete;
    RoundMark& operator=(const RoundMark&) = delete;

   private:
    Presenter& m_presenter;
    std::uint64_t m_round;
  };

  void Run();
  void Wake();
  void HandleEvent(xcb_generic_event_t* event);
  void Lose();
  void ListenTo(NativeWindow window);
  void Round();
  std::vector<Work> TakeWork();
  void PutBack(Work& w);
  kyplat::Region PartsOf(const Work& w, const RECT& all) const;
  std::size_t PutPicture(Work& w);
  void Count(const std::vector<Work>& work, std::size_t puts, std::int64_t cpuStart);

  std::mutex m_startMutex;  // Start, and the thread's end
  std::thread m_thread;
  std::string m_refused;  // a display that takes no pictures of ours
  pid_t m_program = 0;    // the process that started this one, when the display opened
  std::atomic<bool> m_running{false};
  DisplayConnection m_display{kStrips};
  int m_wake = -1;
  std::atomic<bool> m_pending{false};

  std::mutex m_mutex;  // the pictures
  std::map<int, Picture> m_pictures;
  std::map<HWND, int> m_byShown;
  // The pictures with something to put: a round takes only these, so its
  // cost grows with what changed, not with the pictures there are.
  std::set<int> m_due;
  int m_nextKey = 1;

  std::mutex m_statsMutex;
  PresenterStats m_stats;

  std::mutex m_roundMutex;  // also orders m_running's end against the waiters
  std::condition_variable m_roundDone;
  std::uint64_t m_roundsBegun = 0;
  std::uint64_t m_roundsDone = 0;
};

Presenter& ThePresenter() {
  static auto* presenter = new Presenter;  // render threads may draw while statics go
  return *presenter;
}

void OnWindowPainted(HWND hwnd) { ThePresenter().Changed(hwnd); }

bool Presenter::Start(const std::string& name) {
  std::lock_guard start(m_startMutex);
  if (m_running) return true;
  // One that lost its display let its thread go: a new one starts.
  if (name == m_refused || !m_display.Open(name)) return false;
  if (!m_display.TakesOurPixels()) {
    std::fprintf(stderr, "kyvideo: the display takes no 32-bit pixels; no pictures\n");
    m_display.Close();
    m_refused = name;
    return false;
  }
  if (m_wake < 0) m_wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  m_program = ::getppid();
  static std::once_flag hooked;
  std::call_once(hooked, [] { kyplat::AddWindowPaintHook(&OnWindowPainted); });
  {
    std::lock_guard lock(m_roundMutex);
    m_running = true;
  }
  m_thread = std::thread([this] { Run(); });
  return true;
}

void Presenter::ListenTo(NativeWindow window) {
  if (!window || !m_running) return;
  // Heard before the page's connection maps the window: its first exposure
  // is not lost.
  xcb_connection_t* c = m_display.Get();
  const std::uint32_t exposures = XCB_EVENT_MASK_EXPOSURE;
  xcb_change_window_attributes(c, window, XCB_CW_EVENT_MASK, &exposures);
  std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

int Presenter::Add(HWND shown, NativeWindow window, bool visible) {
  ListenTo(window);
  kyplat::ShowWindowPictures(shown, visible);
  int key = 0;
  {
    std::lock_guard lock(m_mutex);
    key = m_nextKey++;
    Picture& p = m_pictures[key];
    p.shown = shown;
    p.window = window;
    p.visible = visible;
    m_byShown[shown] = key;
    m_due.insert(key);
  }
  Wake();
  return key;
}

bool Presenter::Show(int key, HWND shown, NativeWindow window, bool visible) {
  HWND left = nullptr;  // a tree no longer shown
  bool newWindow = false;
  bool newTree = false;
  {
    std::lock_guard lock(m_mutex);
    auto it = m_pictures.find(key);
    if (it == m_pictures.end()) return false;
    Picture& p = it->second;
    if (p.shown == shown && p.window == window && p.visible == visible) return false;
    if (p.shown != shown) {
      m_byShown.erase(p.shown);
      m_byShown[shown] = key;
      left = p.shown;
    }
    newWindow = p.window != window;
    newTree = p.shown != shown || p.visible != visible;
    p.shown = shown;
    p.window = window;
    p.visible = visible;
    // What was drawn meanwhile is in the whole picture.
    p.whole = true;
    p.changed.clear();
    p.exposed.clear();
    m_due.insert(key);
  }
  if (newWindow) ListenTo(window);
  if (left) kyplat::ShowWindowPictures(left, false);
  if (newTree) kyplat::ShowWindowPictures(shown, visible);
  Wake();
  return newTree && visible;
}

void Presenter::Repaint(int key) {
  {
    std::lock_guard lock(m_mutex);
    auto it = m_pictures.find(key);
    if (it == m_pictures.end()) return;
    it->second.whole = true;
    m_due.insert(key);
  }
  Wake();
}

void Presenter::Remove(int key) {
  std::lock_guard lock(m_mutex);
  auto it = m_pictures.find(key);
  if (it == m_pictures.end()) return;
  auto byShown = m_byShown.find(it->second.shown);
  if (byShown != m_byShown.end() && byShown->second == key) m_byShown.erase(byShown);
  m_pictures.erase(it);
  m_due.erase(key);
}

void Presenter::Changed(HWND window) {
  const HWND root = ::GetAncestor(window, GA_ROOT);
  const std::int64_t now = NowUs();
  {
    std::lock_guard lock(m_mutex);
    auto key = m_byShown.find(root);
    if (key == m_byShown.end()) return;
    Picture& p = m_pictures.at(key->second);
    if (!p.visible) return;
    auto seen = std::find_if(p.changed.begin(), p.changed.end(),
                             [window](const auto& c) { return c.first == window; });
    if (seen == p.changed.end()) p.changed.emplace_back(window, now);
    m_due.insert(key->second);
  }
  {
    std::lock_guard lock(m_statsMutex);
    ++m_stats.changes;
  }
  Wake();
}

bool Presenter::Flush(unsigned timeoutMs) {
  std::unique_lock lock(m_roundMutex);
  if (!m_running) return false;
  const std::uint64_t wanted = m_roundsBegun + 1;
  lock.unlock();
  m_pending = false;  // a wake that is surely heard
  Wake();
  lock.lock();
  m_roundDone.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                       [&] { return !m_running || m_roundsDone >= wanted; });
  return m_running && m_roundsDone >= wanted;
}

void Presenter::Wake() {
  if (!m_running || m_pending.exchange(true)) return;
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t n = ::write(m_wake, &one, sizeof one);
}

void Presenter::Run() {
  ::pthread_setname_np(::pthread_self(), "ky-presenter");
  xcb_connection_t* c = m_display.Get();
  pollfd fds[2] = {{xcb_get_file_descriptor(c), POLLIN, 0}, {m_wake, POLLIN, 0}};
  for (;;) {
    while (xcb_generic_event_t* event = xcb_poll_for_event(c)) HandleEvent(event);
    if (!m_display.Usable()) {
      Lose();
      return;
    }
    try {
      Round();
    } catch (...) {
      kyplat::LogCaught("web-picture");
    }
    xcb_flush(c);
    // Events that a reply's wait read are queued already: no sleep then.
    if (xcb_generic_event_t* event = xcb_poll_for_queued_event(c)) {
      HandleEvent(event);
      continue;
    }
    if (m_pending.load()) continue;
    ::poll(fds, 2, -1);
    std::uint64_t count = 0;
    [[maybe_unused]] const ssize_t n = ::read(m_wake, &count, sizeof count);
  }
}

void Presenter::HandleEvent(xcb_generic_event_t* event) {
  if ((event->response_type & 0x7F) == XCB_EXPOSE) {
    const auto& e = *reinterpret_cast<const xcb_expose_event_t*>(event);
    const RECT part{e.x, e.y, e.x + e.width, e.y + e.height};
    std::lock_guard lock(m_mutex);
    for (auto& [key, p] : m_pictures) {
      if (p.window == e.window && p.visible) {
        p.exposed.push_back(part);
        m_due.insert(key);
      }
    }
    m_pending = true;
  }
  std::free(event);  // errors too: a window that went meanwhile
}

// The display went, or closed our connection: nothing shows from here on,
// and nobody waits for a round that will not come. The pictures' windows
// were the display's: a presenter started again shows only pictures added
// to it then.
void Presenter::Lose() {
  if (::getppid() != m_program) {
    // The program that started this process ended first (its window closed,
    // or it was stopped), and a display of its own went after it: nothing
    // is wrong, the process is on its way out.
    KY_LOG(kInfo, "web-picture", "the display went after the program that showed the page ended");
  } else {
    std::fprintf(stderr,
                 "kyvideo: the presenter lost its display connection; the controls' windows show "
                 "no new pictures\n");
    KY_LOG(kError, "web-picture", "the presenter lost its display connection");
  }
  {
    std::lock_guard lock(m_mutex);
    m_pictures.clear();
    m_byShown.clear();
    m_due.clear();
  }
  {
    // Nothing is to wait for this thread, which ends now; a Start that
    // comes before the presenter counts as stopped answers that it runs.
    std::lock_guard start(m_startMutex);
    m_thread.detach();
  }
  {
    std::lock_guard lock(m_roundMutex);
    m_running = false;
  }
  m_roundDone.notify_all();
}

Presenter::RoundMark::RoundMark(Presenter& p) : m_presenter(p) {
  std::lock_guard lock(p.m_roundMutex);
  m_round = ++p.m_roundsBegun;
}

Presenter::RoundMark::~RoundMark() {
  {
    std::lock_guard lock(m_presenter.m_roundMutex);
    m_presenter.m_roundsDone = m_round;
  }
  m_presenter.m_roundDone.notify_all();
}

void Presenter::Round() {
  m_pending = false;
  const RoundMark mark(*this);
  const std::int64_t cpuStart = ThreadCpuUs();
  std::vector<Work> work = TakeWork();
  if (work.empty()) return;
  std::size_t puts = 0;
  for (Work& w : work) puts += PutPicture(w);
  if (puts > 0) m_display.Sync();  // the display has put them: they are on the screen
  Count(work, puts, cpuStart);
  for (Work& w : work) PutBack(w);
}

std::vector<Work> Presenter::TakeWork() {
  std::vector<Work> work;
  std::lock_guard lock(m_mutex);
  for (const int key : m_due) {
    auto it = m_pictures.find(key);
    if (it == m_pictures.end()) continue;
    Picture& p = it->second;
    if (!p.visible || !p.window || !p.shown) continue;
    if (!p.whole && p.changed.empty() && p.exposed.empty()) continue;
    work.push_back(
        Work{p.shown, p.window, p.whole, std::move(p.changed), std::move(p.exposed), {}, {}});
    p.whole = false;
    p.changed.clear();
    p.exposed.clear();
  }
  // A picture not taken (hidden, or without a window yet) comes back with
  // the Show that makes it ready.
  m_due.clear();
  return work;
}

// What a round left of a picture, still being painted, waits in it for the
// paint hook that tells the paint ended (which makes the picture due): the
// parts, and the changes of the windows being painted, with the time they
// were first marked. The changes put are gone from `w` by now.
void Presenter::PutBack(Work& w) {
  if (w.painting.empty()) return;
  std::lock_guard lock(m_mutex);
  auto key = m_byShown.find(w.shown);
  if (key == m_byShown.end()) return;
  Picture& p = m_pictures.at(key->second);
  if (p.window != w.window) return;  // shown elsewhere since: put whole there
  for (auto& change : w.changed) {
    auto seen = std::find_if(p.changed.begin(), p.changed.end(),
                             [&](const auto& c) { return c.first == change.first; });
    if (seen == p.changed.end())
      p.changed.push_back(change);
    else
      seen->second = std::min(seen->second, change.second);
  }
  for (const kyplat::WindowPart& part : w.painting) p.exposed.push_back(part.part);
}

// The parts of the picture (all of it, bounded to the layer's screen) to
// compose and put: the windows drawn and the parts the display lost.
kyplat::Region Presenter::PartsOf(const Work& w, const RECT& all) const {
  kyplat::Region parts;
  if (w.whole) return kyplat::Region(all);
  POINT origin{0, 0};
  ::ClientToScreen(w.shown, &origin);
  for (const auto& [window, when] : w.changed) {
    RECT r;
    POINT at{0, 0};
    if (!::GetClientRect(window, &r) || !::ClientToScreen(window, &at)) continue;
    OffsetRect(&r, at.x - origin.x, at.y - origin.y);
    parts.Union(r);
  }
  for (const RECT& r : w.exposed) parts.Union(r);
  parts.Intersect(all);
  if (parts.Count() > kMaxParts) parts = kyplat::Region(parts.Bounds());
  return parts;
}

// Puts what of the picture's parts is not being painted, and keeps in
// w.painting what is, for later: one rule for all of it, whatever holds a
// part (a window that waits to paint, a paint under way on any thread),
// and a part held leaves every other part alone. Nothing here waits.
std::size_t Presenter::PutPicture(Work& w) {
  RECT client;
  if (!::GetClientRect(w.shown, &client)) return 0;
  const RECT screen{0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
  RECT all;
  if (!IntersectRect(&all, &client, &screen)) return 0;
  kyplat::Region parts = PartsOf(w, all);
  // Windows that wait to paint (all of a tree half-way through a resize, a
  // pane whose title changed) have their own parts not drawn yet.
  for (const kyplat::WindowPart& waiting : kyplat::WindowsAwaitingPaint(w.shown)) {
    if (!parts.Overlaps(waiting.part)) continue;
    kyplat::Region held = parts;
    held.Intersect(waiting.part);
    held.ForEach([&](const RECT& r) {
      w.painting.push_back(kyplat::WindowPart{waiting.window, r});
    });
    parts.Subtract(waiting.part);
  }
  std::size_t puts = 0;
  parts.ForEach([&](const RECT& part) {
    puts +=
        m_display.Put(w.window, part,
                      [&w](const RECT& band, std::uint32_t* out, int stride, kyplat::Region* left) {
                        const std::size_t before = w.painting.size();
                        kyplat::RenderWindowPart(w.shown, band, out, stride, &w.painting);
                        for (std::size_t i = before; i < w.painting.size(); ++i)
                          left->Union(w.painting[i].part);
                      });
  });
  // A window's change is put unless the window itself is being painted.
  const auto painted = [&w](HWND window) {
    return std::any_of(w.painting.begin(), w.painting.end(),
                       [window](const kyplat::WindowPart& p) { return p.window == window; });
  };
  Changes kept;
  for (auto& change : w.changed) (painted(change.first) ? kept : w.put).push_back(change);
  w.changed = std::move(kept);
  return puts;
}

void Presenter::Count(const std::vector<Work>& work, std::size_t puts, std::int64_t cpuStart) {
  const std::int64_t done = NowUs();
  const std::int64_t cpu = ThreadCpuUs() - cpuStart;
  std::lock_guard lock(m_statsMutex);
  m_stats.puts += puts;
  m_stats.busyUs += static_cast<std::uint64_t>(std::max<std::int64_t>(0, cpu));
  for (const Work& w : work) {
    m_stats.shown += w.put.size();
    for (const auto& [window, when] : w.put) {
      const auto latency = static_cast<std::uint64_t>(std::max<std::int64_t>(0, done - when));
      m_stats.latencyUs += latency;
      m_stats.latencyMaxUs = std::max(m_stats.latencyMaxUs, latency);
      ++m_stats.latencyCounts[std::min<std::size_t>(latency / PresenterStats::kLatencyBucketUs,
                                                    PresenterStats::kLatencyBuckets - 1)];
    }
  }
}

}  // namespace

bool StartPresenter(const std::string& display) { return ThePresenter().Start(display); }

int AddPicture(HWND shown, NativeWindow window, bool visible) {
  return ThePresenter().Add(shown, window, visible);
}

bool ShowPicture(int key, HWND shown, NativeWindow window, bool visible) {
  return ThePresenter().Show(key, shown, window, visible);
}

void RepaintPicture(int key) { ThePresenter().Repaint(key); }

void RemovePicture(int key) { ThePresenter().Remove(key); }

bool FlushPictures(unsigned timeoutMs) { return ThePresenter().Flush(timeoutMs); }

PresenterStats GetPresenterStats() { return ThePresenter().Stats(); }

}  // namespace kywebext
