#include "base/event_path.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/json_text.h"
#include "platform/win/destroy_hook.h"

namespace {

// Slots and texts beyond these sizes are given back after use, so one burst
// does not pin its memory for the window's life.
constexpr std::size_t kKeptSlots = 4096;
constexpr std::size_t kKeptTextCapacity = 8192;

std::atomic<std::size_t> g_queueCount{0};  // WebEventQueue objects alive

// The event texts of one window. Posters fill `incoming` under the lock; the
// window's thread swaps it with `ready` in one step and fires from `ready`
// without the lock. Slots keep their capacity: posting copies into storage
// that an earlier event left behind.
class WebEventQueue {
 public:
  enum class PostResult { kQueued, kClosed, kWindowGone };

  explicit WebEventQueue(HWND window) : m_window(window) { ++g_queueCount; }
  ~WebEventQueue() { --g_queueCount; }

  PostResult Post(std::u16string_view text) {
    bool wake = false;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      if (m_closed) return PostResult::kClosed;
      if (m_incomingCount == m_incoming.size()) m_incoming.emplace_back();
      m_incoming[m_incomingCount++].assign(text);
      wake = !m_wakePosted;
      m_wakePosted = true;
    }
    // One message per batch: the window's thread is woken only when it has
    // not been told already.
    if (wake && !::PostMessageW(m_window, WM_WEB_EVENT, 0, 0)) {
      // The window is gone; its destroy hook frees what waits.
      std::lock_guard<std::mutex> lock(m_mutex);
      m_wakePosted = false;
      return PostResult::kWindowGone;
    }
    return PostResult::kQueued;
  }

  // On the window's thread.
  void Fire(const WebEventFire& fire) {
    // The outermost firing reuses one buffer; a nested one (the page's
    // handler ran a message loop) needs its own, as the outer text is still
    // in use.
    std::u16string nested;
    std::u16string& text = m_depth == 0 ? m_firing : nested;
    DepthScope scope(*this);
    bool refilled = false;
    for (;;) {
      if (m_readIndex == m_readyCount) {
        // Fire what waited when the message was taken; what comes later has
        // a message of its own.
        if (refilled || !Refill()) break;
        refilled = true;
      }
      std::u16string& slot = m_ready[m_readIndex++];
      text.swap(slot);
      if (slot.capacity() > kKeptTextCapacity) std::u16string().swap(slot);
      m_readyLeft.store(m_readyCount - m_readIndex, std::memory_order_relaxed);
      try {
        fire(text);
      } catch (...) {
        RewakeIfWaiting();
        throw;
      }
      // The page's handler may have destroyed the window: nothing more
      // reaches it.
      if (m_closedFlag.load(std::memory_order_acquire)) break;
    }
  }

  void Close() {
    std::vector<std::u16string> dropped;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_closed = true;
      m_closedFlag.store(true, std::memory_order_release);
      dropped.swap(m_incoming);
      m_incomingCount = 0;
    }
    // The window's thread may be inside Fire (the page's handler destroyed
    // the window): texts of `ready` are freed with the queue, not here.
    m_readyLeft.store(0, std::memory_order_relaxed);
  }

  std::size_t Waiting() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_closed) return 0;
    return m_incomingCount + m_readyLeft.load(std::memory_order_relaxed);
  }

 private:
  struct DepthScope {
    explicit DepthScope(WebEventQueue& q) : queue(q) { ++queue.m_depth; }
    ~DepthScope() {
      if (--queue.m_depth == 0) queue.Trim();
    }
    WebEventQueue& queue;
  };

  // Takes every text waiting into `ready` (whose slots, all fired, become the
  // posters' spare slots). False when nothing waits or the queue is closed.
  bool Refill() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_wakePosted = false;
    if (m_closed || m_incomingCount == 0) return false;
    m_ready.swap(m_incoming);
    m_readyCount = std::exchange(m_incomingCount, 0);
    m_readIndex = 0;
    m_readyLeft.store(m_readyCount, std::memory_order_relaxed);
    return true;
  }

  // A fire that threw leaves texts behind: make sure a message comes for them.
  void RewakeIfWaiting() {
    bool wake = false;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      if (m_closed || m_wakePosted) return;
      wake = m_readIndex < m_readyCount || m_incomingCount > 0;
      m_wakePosted = wake;
    }
    if (wake) ::PostMessageW(m_window, WM_WEB_EVENT, 0, 0);
  }

  // After the outermost firing.
  void Trim() {
    bool closed = false;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      closed = m_closed;
    }
    if (closed) {
      std::vector<std::u16string>().swap(m_ready);
      m_readyCount = m_readIndex = 0;
      std::u16string().swap(m_firing);
      return;
    }
    if (m_firing.capacity() > kKeptTextCapacity) std::u16string().swap(m_firing);
    if (m_readIndex == m_readyCount && m_ready.size() > kKeptSlots) {
      m_ready.resize(kKeptSlots);
      m_ready.shrink_to_fit();
    }
  }

  const HWND m_window;

  std::mutex m_mutex;
  std::vector<std::u16string> m_incoming;  // slots; the first m_incomingCount wait
  std::size_t m_incomingCount = 0;
  bool m_wakePosted = false;  // a WM_WEB_EVENT is on its way
  bool m_closed = false;

  // The window's thread only.
  alignas(64) std::vector<std::u16string> m_ready;
  std::size_t m_readyCount = 0;
  std::size_t m_readIndex = 0;
  std::u16string m_firing;
  int m_depth = 0;
  std::atomic<std::size_t> m_readyLeft{0};
  std::atomic<bool> m_closedFlag{false};  // m_closed, for the firing loop
};

void OnWindowDestroyed(HWND window) { DiscardWebEvents(window); }

struct Registry {
  Registry() { kyplat::AddWindowDestroyHook(&OnWindowDestroyed); }
  std::shared_mutex mutex;
  std::unordered_map<HWND, std::shared_ptr<WebEventQueue>> queues;
};

// Never destroyed: threads and destroy hooks may still post or discard while
// static objects are being torn down.
Registry& TheRegistry() {
  static Registry* registry = new Registry;
  return *registry;
}

std::shared_ptr<WebEventQueue> FindQueue(HWND window) {
  Registry& r = TheRegistry();
  std::shared_lock lock(r.mutex);
  auto it = r.queues.find(window);
  return it == r.queues.end() ? nullptr : it->second;
}

// The window's queue, made on the first post to it; null when the window
// does not exist.
std::shared_ptr<WebEventQueue> QueueFor(HWND window) {
  if (auto queue = FindQueue(window)) return queue;
  if (!::IsWindow(window)) return nullptr;
  std::shared_ptr<WebEventQueue> queue;
  {
    Registry& r = TheRegistry();
    std::unique_lock lock(r.mutex);
    auto [it, inserted] = r.queues.try_emplace(window);
    if (inserted) it->second = std::make_shared<WebEventQueue>(window);
    queue = it->second;
  }
  // The window may have gone between the look and the entry, before its
  // destroy hook could find the queue. Handles are never reused.
  if (!::IsWindow(window)) {
    DiscardWebEvents(window);
    return nullptr;
  }
  return queue;
}

// Each posting thread remembers the queue it used last: a steady stream of
// events to one control needs no look-up. The memory does not own the queue:
// a queue lives as long as its window (and a post or firing in progress),
// not as long as some thread that once posted to it. A remembered queue is
// never stale for another window, as window handles are never reused.
struct PostCache {
  HWND window = nullptr;
  std::weak_ptr<WebEventQueue> queue;
};
thread_local PostCache t_postCache;

}  // namespace

bool PostWebEventText(HWND target, std::u16string_view text) {
  if (!target) return false;
  PostCache& cache = t_postCache;
  for (int attempt = 0; attempt < 2; ++attempt) {
    std::shared_ptr<WebEventQueue> queue;
    if (cache.window == target) queue = cache.queue.lock();
    if (!queue) {
      queue = QueueFor(target);
      if (!queue) {
        cache = PostCache{};
        return false;
      }
      cache.window = target;
      cache.queue = queue;
    }
    switch (queue->Post(text)) {
      case WebEventQueue::PostResult::kQueued:
        return true;
      case WebEventQueue::PostResult::kWindowGone:
        cache = PostCache{};
        return false;
      case WebEventQueue::PostResult::kClosed:
        // Discarded while the window still existed: a fresh queue takes over.
        cache = PostCache{};
        break;
    }
  }
  return false;
}

void PostJsonToWeb(const EventTarget* target, Json::Value event) {
  const HWND window = target ? target->EventWindow() : nullptr;
  if (!window) return;
  PostWebEventText(window, JsonWriteW(event));
}

std::u16string EventTextWithData(uint32_t mainType, uint32_t subType, std::string_view data) {
  std::string text;
  text.reserve(data.size() + 48);
  text += "{\"Data\":";
  text += data;
  text += ",\"MainType\":";
  text += std::to_string(mainType);
  text += ",\"SubType\":";
  text += std::to_string(subType);
  text += "}\n";
  return Utf8ToWString(text);
}

void FireWebEvents(HWND window, const WebEventFire& fire) {
  if (auto queue = FindQueue(window)) queue->Fire(fire);
}

void DiscardWebEvents(HWND target) {
  std::shared_ptr<WebEventQueue> queue;
  {
    Registry& r = TheRegistry();
    std::unique_lock lock(r.mutex);
    auto it = r.queues.find(target);
    if (it == r.queues.end()) return;
    queue = std::move(it->second);
    r.queues.erase(it);
  }
  queue->Close();
}

std::size_t PendingWebEventCount() {
  std::vector<std::shared_ptr<WebEventQueue>> queues;
  {
    Registry& r = TheRegistry();
    std::shared_lock lock(r.mutex);
    for (const auto& entry : r.queues) queues.push_back(entry.second);
  }
  std::size_t count = 0;
  for (const auto& queue : queues) count += queue->Waiting();
  return count;
}

std::size_t WebEventQueueCount() { return g_queueCount.load(); }
