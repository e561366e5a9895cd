#include "platform/browser/webext/presenter.h"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <unistd.h>
#include <xcb/shm.h>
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
#include <thread>
#include <utility>

#include "platform/win/diag_log.h"
#include "platform/win/input.h"

namespace kywebext {
namespace {

// More changed parts than this in one picture are put as their bounds.
constexpr std::size_t kMaxParts = 16;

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

HWND RootOf(HWND hwnd) {
  for (HWND parent = ::GetParent(hwnd); parent; parent = ::GetParent(hwnd)) hwnd = parent;
  return hwnd;
}

bool Empty(const RECT& r) { return r.left >= r.right || r.top >= r.bottom; }

RECT Intersect(const RECT& a, const RECT& b) {
  return RECT{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
              std::min(a.bottom, b.bottom)};
}

RECT Bounds(const RECT& a, const RECT& b) {
  return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
              std::max(a.bottom, b.bottom)};
}

// The pixels of one picture, shared with the display when it can.
struct Image {
  int width = 0;
  int height = 0;
  std::uint32_t* pixels = nullptr;
  std::size_t bytes = 0;
  xcb_shm_seg_t segment = 0;
};

struct Picture {
  HWND shown = nullptr;
  NativeWindow window = 0;
  bool visible = false;
  bool whole = true;
  // Windows drawn since the last put, each with when it first was.
  std::vector<std::pair<HWND, std::int64_t>> changed;
  std::vector<RECT> exposed;  // parts the display lost, to put again as they are
  // Presenter's thread only:
  Image image;
  NativeWindow listening = 0;  // the window whose exposures it hears
};

class Presenter {
 public:
  bool Start(const std::string& name);
  int Add(HWND shown, NativeWindow window, bool visible);
  void Show(int key, HWND shown, NativeWindow window, bool visible);
  void Repaint(int key);
  void Remove(int key);
  void Changed(HWND window);
  void Flush(unsigned timeoutMs);
  PresenterStats Stats() {
    std::lock_guard lock(m_statsMutex);
    return m_stats;
  }

 private:
  void Run();
  void Wake();
  void Round();
  void Exposed(const xcb_expose_event_t& event);
  bool Allocate(Image& image, int width, int height);
  void Free(Image& image);
  void Put(const Image& image, NativeWindow window, const RECT& part);
  void Sync() {
    std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
  }

  std::once_flag m_started;
  std::atomic<bool> m_running{false};
  xcb_connection_t* m_connection = nullptr;
  xcb_screen_t* m_screen = nullptr;
  xcb_gcontext_t m_gc = 0;
  bool m_shared = false;  // the display maps our memory
  bool m_byteSwap = false;
  int m_wake = -1;
  std::atomic<bool> m_pending{false};

  std::mutex m_mutex;  // the pictures, except their images
  std::map<int, std::shared_ptr<Picture>> m_pictures;
  std::map<HWND, int> m_byShown;
  std::vector<std::shared_ptr<Picture>> m_retired;  // their images go on the thread
  int m_nextKey = 1;

  std::mutex m_statsMutex;
  PresenterStats m_stats;

  // Rounds begun and done, for those who wait for one that begins after them.
  std::mutex m_roundMutex;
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
  std::call_once(m_started, [&] {
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(name.c_str(), &screenNumber);
    if (xcb_connection_has_error(connection)) {
      xcb_disconnect(connection);
      return;
    }
    const xcb_setup_t* setup = xcb_get_setup(connection);
    auto screens = xcb_setup_roots_iterator(setup);
    for (int i = 0; i < screenNumber && screens.rem; ++i) xcb_screen_next(&screens);
    m_screen = screens.data;
    bool words = false;
    for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem; xcb_format_next(&it)) {
      if (it.data->depth == m_screen->root_depth) words = it.data->bits_per_pixel == 32;
    }
    if (!words) {
      std::fprintf(stderr, "kyvideo: the display takes no 32-bit pixels; no pictures\n");
      xcb_disconnect(connection);
      return;
    }
    m_connection = connection;
    m_byteSwap = setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST;
    // Shared memory handed over as a descriptor: nothing for others to find.
    if (const xcb_query_extension_reply_t* shm = xcb_get_extension_data(connection, &xcb_shm_id);
        shm && shm->present) {
      xcb_shm_query_version_reply_t* version =
          xcb_shm_query_version_reply(connection, xcb_shm_query_version(connection), nullptr);
      m_shared = version && (version->major_version > 1 ||
                             (version->major_version == 1 && version->minor_version >= 2));
      std::free(version);
    }
    m_gc = xcb_generate_id(connection);
    const std::uint32_t noExposures = 0;
    xcb_create_gc(connection, m_gc, m_screen->root, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
    m_wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    m_running = true;
    std::thread([this] { Run(); }).detach();
    kyplat::AddWindowPaintHook(&OnWindowPainted);
  });
  return m_running;
}

int Presenter::Add(HWND shown, NativeWindow window, bool visible) {
  auto picture = std::make_shared<Picture>();
  picture->shown = shown;
  picture->window = window;
  picture->visible = visible;
  int key = 0;
  {
    std::lock_guard lock(m_mutex);
    key = m_nextKey++;
    m_pictures.emplace(key, picture);
    m_byShown[shown] = key;
  }
  Wake();
  return key;
}

void Presenter::Show(int key, HWND shown, NativeWindow window, bool visible) {
  {
    std::lock_guard lock(m_mutex);
    auto it = m_pictures.find(key);
    if (it == m_pictures.end()) return;
    Picture& p = *it->second;
    if (p.shown == shown && p.window == window && p.visible == visible) return;
    if (p.shown != shown) {
      m_byShown.erase(p.shown);
      m_byShown[shown] = key;
    }
    p.shown = shown;
    p.window = window;
    p.visible = visible;
    // What was drawn meanwhile is in the whole picture.
    p.whole = true;
    p.changed.clear();
  }
  Wake();
}

void Presenter::Repaint(int key) {
  {
    std::lock_guard lock(m_mutex);
    auto it = m_pictures.find(key);
    if (it == m_pictures.end()) return;
    it->second->whole = true;
  }
  Wake();
}

void Presenter::Remove(int key) {
  {
    std::lock_guard lock(m_mutex);
    auto it = m_pictures.find(key);
    if (it == m_pictures.end()) return;
    auto byShown = m_byShown.find(it->second->shown);
    if (byShown != m_byShown.end() && byShown->second == key) m_byShown.erase(byShown);
    m_retired.push_back(std::move(it->second));
    m_pictures.erase(it);
  }
  Wake();
}

void Presenter::Changed(HWND window) {
  const HWND root = RootOf(window);
  const std::int64_t now = NowUs();
  {
    std::lock_guard lock(m_mutex);
    auto key = m_byShown.find(root);
    if (key == m_byShown.end()) return;
    Picture& p = *m_pictures.at(key->second);
    auto seen = std::find_if(p.changed.begin(), p.changed.end(),
                             [window](const auto& c) { return c.first == window; });
    if (seen == p.changed.end()) p.changed.emplace_back(window, now);
  }
  {
    std::lock_guard lock(m_statsMutex);
    ++m_stats.changes;
  }
  Wake();
}

void Presenter::Flush(unsigned timeoutMs) {
  if (!m_running) return;
  std::unique_lock lock(m_roundMutex);
  const std::uint64_t wanted = m_roundsBegun + 1;
  lock.unlock();
  m_pending = false;  // a wake that is surely heard
  Wake();
  lock.lock();
  m_roundDone.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                       [&] { return m_roundsDone >= wanted; });
}

void Presenter::Wake() {
  if (!m_running || m_pending.exchange(true)) return;
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t n = ::write(m_wake, &one, sizeof one);
}

void Presenter::Run() {
  ::pthread_setname_np(::pthread_self(), "ky-presenter");
  pollfd fds[2] = {{xcb_get_file_descriptor(m_connection), POLLIN, 0}, {m_wake, POLLIN, 0}};
  for (;;) {
    while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
      if ((event->response_type & 0x7F) == XCB_EXPOSE) {
        Exposed(*reinterpret_cast<const xcb_expose_event_t*>(event));
      }
      std::free(event);  // errors too: a window that went meanwhile
    }
    if (xcb_connection_has_error(m_connection)) return;  // the display went
    try {
      Round();
    } catch (...) {
      kyplat::LogCaught("web-picture");
    }
    xcb_flush(m_connection);
    // Events that a reply's wait read are queued already: no sleep then.
    if (xcb_generic_event_t* event = xcb_poll_for_queued_event(m_connection)) {
      if ((event->response_type & 0x7F) == XCB_EXPOSE) {
        Exposed(*reinterpret_cast<const xcb_expose_event_t*>(event));
      }
      std::free(event);
      continue;
    }
    if (m_pending.load()) continue;
    ::poll(fds, 2, -1);
    std::uint64_t count = 0;
    [[maybe_unused]] const ssize_t n = ::read(m_wake, &count, sizeof count);
  }
}

void Presenter::Exposed(const xcb_expose_event_t& event) {
  const RECT part{event.x, event.y, event.x + event.width, event.y + event.height};
  {
    std::lock_guard lock(m_mutex);
    for (auto& [key, p] : m_pictures) {
      if (p->listening == event.window && p->window == event.window) p->exposed.push_back(part);
    }
  }
  m_pending = true;
}

void Presenter::Round() {
  m_pending = false;
  std::uint64_t round = 0;
  {
    std::lock_guard lock(m_roundMutex);
    round = ++m_roundsBegun;
  }
  // Whatever way the round ends, those waiting for it hear of it.
  struct Done {
    Presenter* self;
    std::uint64_t round;
    ~Done() {
      {
        std::lock_guard lock(self->m_roundMutex);
        self->m_roundsDone = round;
      }
      self->m_roundDone.notify_all();
    }
  } roundDone{this, round};
  const std::int64_t cpuStart = ThreadCpuUs();
  struct Work {
    std::shared_ptr<Picture> picture;
    HWND shown;
    NativeWindow window;
    bool whole;
    std::vector<std::pair<HWND, std::int64_t>> changed;
    std::vector<RECT> exposed;
  };
  std::vector<Work> work;
  std::vector<std::shared_ptr<Picture>> retired;
  {
    std::lock_guard lock(m_mutex);
    retired.swap(m_retired);
    for (auto& [key, p] : m_pictures) {
      if (!p->visible || !p->window || !p->shown) continue;
      if (!p->whole && p->changed.empty() && p->exposed.empty()) continue;
      work.push_back(
          Work{p, p->shown, p->window, p->whole, std::move(p->changed), std::move(p->exposed)});
      p->whole = false;
      p->changed.clear();
      p->exposed.clear();
    }
  }
  for (auto& p : retired) Free(p->image);
  if (work.empty()) return;

  const int screenWidth = ::GetSystemMetrics(SM_CXSCREEN);
  const int screenHeight = ::GetSystemMetrics(SM_CYSCREEN);
  std::uint64_t shown = 0;
  std::uint64_t puts = 0;
  std::vector<std::int64_t> since;
  for (Work& w : work) {
    Picture& p = *w.picture;
    RECT client;
    if (!::GetClientRect(w.shown, &client)) continue;
    const int width = std::min<int>(client.right, screenWidth);
    const int height = std::min<int>(client.bottom, screenHeight);
    if (width <= 0 || height <= 0) continue;
    if (p.image.width != width || p.image.height != height || !p.image.pixels) {
      if (!Allocate(p.image, width, height)) continue;
      w.whole = true;
    }
    if (p.listening != w.window) {
      const std::uint32_t exposures = XCB_EVENT_MASK_EXPOSURE;
      xcb_change_window_attributes(m_connection, w.window, XCB_CW_EVENT_MASK, &exposures);
      {
        std::lock_guard lock(m_mutex);
        p.listening = w.window;
      }
      w.whole = true;
    }
    const RECT all{0, 0, width, height};
    std::vector<RECT> parts;
    if (w.whole) {
      parts.push_back(all);
    } else {
      POINT origin{0, 0};
      ::ClientToScreen(w.shown, &origin);
      for (const auto& [window, when] : w.changed) {
        RECT r;
        POINT at{0, 0};
        if (!::GetClientRect(window, &r) || !::ClientToScreen(window, &at)) continue;
        r = Intersect(RECT{at.x - origin.x, at.y - origin.y, at.x - origin.x + r.right,
                           at.y - origin.y + r.bottom},
                      all);
        if (!Empty(r)) parts.push_back(r);
      }
      if (parts.size() > kMaxParts) {
        RECT bounds = parts[0];
        for (const RECT& r : parts) bounds = Bounds(bounds, r);
        parts.assign(1, bounds);
      }
    }
    for (const RECT& r : parts) {
      kyplat::RenderWindowInto(w.shown, p.image.pixels, width, height, width * 4, &r);
      if (m_byteSwap) {
        for (LONG y = r.top; y < r.bottom; ++y) {
          std::uint32_t* row = p.image.pixels + static_cast<std::size_t>(y) * width;
          for (LONG x = r.left; x < r.right; ++x) row[x] = __builtin_bswap32(row[x]);
        }
      }
      Put(p.image, w.window, r);
      ++puts;
    }
    if (!w.whole) {
      for (const RECT& r : w.exposed) {
        const RECT part = Intersect(r, all);
        if (!Empty(part)) {
          Put(p.image, w.window, part);
          ++puts;
        }
      }
    }
    for (const auto& [window, when] : w.changed) since.push_back(when);
    shown += w.changed.size();
  }
  if (puts > 0) Sync();  // the display has put them: they are on the screen
  const std::int64_t done = NowUs();
  const std::int64_t cpu = ThreadCpuUs() - cpuStart;
  std::lock_guard lock(m_statsMutex);
  m_stats.shown += shown;
  m_stats.puts += puts;
  m_stats.busyUs += static_cast<std::uint64_t>(std::max<std::int64_t>(0, cpu));
  for (const std::int64_t when : since) {
    const auto latency = static_cast<std::uint64_t>(std::max<std::int64_t>(0, done - when));
    m_stats.latencyUs += latency;
    m_stats.latencyMaxUs = std::max(m_stats.latencyMaxUs, latency);
    ++m_stats.latencyCounts[std::min<std::size_t>(latency / PresenterStats::kLatencyBucketUs,
                                                  PresenterStats::kLatencyBuckets - 1)];
  }
}

bool Presenter::Allocate(Image& image, int width, int height) {
  Free(image);
  const std::size_t bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
  if (m_shared) {
    const int fd = ::memfd_create("kyvideo picture", MFD_CLOEXEC);
    void* memory = MAP_FAILED;
    if (fd >= 0 && ::ftruncate(fd, static_cast<off_t>(bytes)) == 0) {
      memory = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    }
    if (memory != MAP_FAILED) {
      const xcb_shm_seg_t segment = xcb_generate_id(m_connection);
      // The display takes the descriptor over (the connection closes it).
      xcb_generic_error_t* error =
          xcb_request_check(m_connection, xcb_shm_attach_fd_checked(m_connection, segment, fd, 1));
      if (!error) {
        image.pixels = static_cast<std::uint32_t*>(memory);
        image.segment = segment;
      } else {
        std::free(error);
        ::munmap(memory, bytes);
        // A display that cannot map ours gets the pixels sent.
        std::fprintf(stderr, "kyvideo: the display maps no shared memory; pictures are sent\n");
        m_shared = false;
      }
    } else if (fd >= 0) {
      ::close(fd);
    }
  }
  if (!image.pixels) {
    image.pixels = static_cast<std::uint32_t*>(std::calloc(bytes, 1));
    if (!image.pixels) return false;
  }
  image.width = width;
  image.height = height;
  image.bytes = bytes;
  return true;
}

void Presenter::Free(Image& image) {
  if (!image.pixels) return;
  if (image.segment) {
    xcb_shm_detach(m_connection, image.segment);
    ::munmap(image.pixels, image.bytes);
  } else {
    std::free(image.pixels);
  }
  image = Image{};
}

void Presenter::Put(const Image& image, NativeWindow window, const RECT& part) {
  const auto width = static_cast<std::uint16_t>(part.right - part.left);
  const auto height = static_cast<std::uint16_t>(part.bottom - part.top);
  if (image.segment) {
    xcb_shm_put_image(m_connection, window, m_gc, static_cast<std::uint16_t>(image.width),
                      static_cast<std::uint16_t>(image.height),
                      static_cast<std::uint16_t>(part.left), static_cast<std::uint16_t>(part.top),
                      width, height, static_cast<std::int16_t>(part.left),
                      static_cast<std::int16_t>(part.top), m_screen->root_depth,
                      XCB_IMAGE_FORMAT_Z_PIXMAP, 0, image.segment, 0);
    return;
  }
  // Sent row by row as large as a request allows.
  const std::uint32_t room = xcb_get_maximum_request_length(m_connection) * 4 - 64;
  const int rowsPerPut = std::max<int>(1, static_cast<int>(room / (width * 4u)));
  std::vector<std::uint32_t> rows;
  for (int y = part.top; y < part.bottom; y += rowsPerPut) {
    const int count = std::min(rowsPerPut, static_cast<int>(part.bottom) - y);
    rows.resize(static_cast<std::size_t>(count) * width);
    for (int r = 0; r < count; ++r) {
      const std::uint32_t* from =
          image.pixels + static_cast<std::size_t>(y + r) * image.width + part.left;
      std::copy(from, from + width, rows.begin() + static_cast<std::ptrdiff_t>(r) * width);
    }
    xcb_put_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window, m_gc, width,
                  static_cast<std::uint16_t>(count), static_cast<std::int16_t>(part.left),
                  static_cast<std::int16_t>(y), 0, m_screen->root_depth,
                  static_cast<std::uint32_t>(rows.size() * 4),
                  reinterpret_cast<const std::uint8_t*>(rows.data()));
  }
}

}  // namespace

bool StartPresenter(const std::string& display) { return ThePresenter().Start(display); }

int AddPicture(HWND shown, NativeWindow window, bool visible) {
  return ThePresenter().Add(shown, window, visible);
}

void ShowPicture(int key, HWND shown, NativeWindow window, bool visible) {
  ThePresenter().Show(key, shown, window, visible);
}

void RepaintPicture(int key) { ThePresenter().Repaint(key); }

void RemovePicture(int key) { ThePresenter().Remove(key); }

void FlushPictures(unsigned timeoutMs) { ThePresenter().Flush(timeoutMs); }

PresenterStats GetPresenterStats() { return ThePresenter().Stats(); }

}  // namespace kywebext
