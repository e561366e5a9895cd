// A bounded queue of work items for one worker thread: any thread pushes,
// the worker takes the items one by one, oldest first. A push that finds more
// than the queue's bound waiting drops every waiting item first, so the
// newest item is always kept and memory stays bounded. Closing wakes the
// worker and ends its takes; the items still waiting are dropped by Clear or
// with the queue.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <utility>

template <class T>
class WorkQueue {
 public:
  explicit WorkQueue(std::size_t maxWaiting) : m_maxWaiting(maxWaiting) {}
  WorkQueue(const WorkQueue&) = delete;
  WorkQueue& operator=(const WorkQueue&) = delete;

  // False (the item is not kept) once closed.
  bool Push(T item) {
    bool wake = false;
    {
      std::lock_guard<std::mutex> lock(m_lock);
      if (m_closed) return false;
      // Dropped items are neither run nor answered.
      if (m_items.size() > m_maxWaiting) m_items.clear();
      m_items.push_back(std::move(item));
      m_count.store(m_items.size(), std::memory_order_relaxed);
      // A busy worker finds the item when it comes back for the next one.
      wake = m_takerWaiting;
      m_takerWaiting = false;
    }
    if (wake) m_wake.notify_one();
    return true;
  }

  // The worker: moves the oldest item into `item`, waiting for one when none
  // waits; false once the queue is closed, whatever still waits. The item
  // counts as running until Done. `spin`: how long to look for an item
  // before sleeping, for a worker whose items often come back to back.
  bool Take(T& item, std::chrono::microseconds spin = {}) {
    if (spin.count() > 0) SpinFor(spin);
    std::unique_lock<std::mutex> lock(m_lock);
    while (!m_closed && m_items.empty()) {
      m_takerWaiting = true;
      m_wake.wait(lock);
      m_takerWaiting = false;
    }
    if (m_closed) return false;
    item = std::move(m_items.front());
    m_items.pop_front();
    m_count.store(m_items.size(), std::memory_order_relaxed);
    m_running = true;
    return true;
  }

  // The worker is done with the item it took.
  void Done() {
    {
      std::lock_guard<std::mutex> lock(m_lock);
      m_running = false;
    }
    m_idle.notify_all();
  }

  // Refuses later pushes, wakes the worker and whoever waits for idle.
  void Close() {
    {
      std::lock_guard<std::mutex> lock(m_lock);
      m_closed = true;
      m_closedFlag.store(true, std::memory_order_release);
    }
    m_wake.notify_all();
    m_idle.notify_all();
  }
  bool Closed() const { return m_closedFlag.load(std::memory_order_acquire); }

  // Drops every waiting item.
  void Clear() {
    {
      std::lock_guard<std::mutex> lock(m_lock);
      m_items.clear();
      m_count.store(0, std::memory_order_relaxed);
    }
    m_idle.notify_all();
  }

  std::size_t Waiting() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_items.size();
  }

  // True once nothing runs and nothing waits (or the queue is closed); false
  // when the timeout passed first.
  bool WaitIdle(std::chrono::milliseconds timeout) const {
    std::unique_lock<std::mutex> lock(m_lock);
    return m_idle.wait_for(lock, timeout,
                           [this] { return (m_items.empty() || m_closed) && !m_running; });
  }

 private:
  // Bounded, so an idle worker costs nothing once it sleeps.
  void SpinFor(std::chrono::microseconds spin) const {
    const auto until = std::chrono::steady_clock::now() + spin;
    for (int i = 1;; ++i) {
      if (m_count.load(std::memory_order_relaxed) != 0) return;
      if (i % 64 == 0 && std::chrono::steady_clock::now() >= until) return;
#if defined(__x86_64__) || defined(__i386__)
      __builtin_ia32_pause();
#endif
    }
  }

  const std::size_t m_maxWaiting;
  mutable std::mutex m_lock;
  std::condition_variable m_wake;
  mutable std::condition_variable m_idle;
  std::deque<T> m_items;
  bool m_closed = false;
  bool m_running = false;       // an item is between its take and its Done
  bool m_takerWaiting = false;  // the worker sleeps on m_wake
  std::atomic<bool> m_closedFlag{false};
  // m_items.size(), for the worker's look before it sleeps.
  std::atomic<std::size_t> m_count{0};
};
