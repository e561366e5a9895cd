// User values for library callbacks that name an object without pointing at
// it. The library may call back after the object is gone (a late answer, an
// upgrade report after release): the token then finds nothing, and what it
// found stays alive while the callback uses it.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>

template <class T>
class CallbackTokens {
 public:
  // A token never handed out before.
  void* Add(std::shared_ptr<T> target) {
    std::lock_guard<std::mutex> lock(m_lock);
    const uintptr_t token = ++m_next;
    m_targets.emplace(token, std::move(target));
    return reinterpret_cast<void*>(token);
  }
  std::shared_ptr<T> Find(void* token) const {
    std::lock_guard<std::mutex> lock(m_lock);
    auto it = m_targets.find(reinterpret_cast<uintptr_t>(token));
    return it == m_targets.end() ? nullptr : it->second;
  }
  void Remove(void* token) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_targets.erase(reinterpret_cast<uintptr_t>(token));
  }

 private:
  mutable std::mutex m_lock;
  uintptr_t m_next = 0;
  std::unordered_map<uintptr_t, std::shared_ptr<T>> m_targets;
};
