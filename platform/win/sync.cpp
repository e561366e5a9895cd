// Critical sections, events and threads.
#include "platform/sys/diag_log.h"
#include "platform/win/state.h"

#include <chrono>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>

// Events and threads: a waitable state. Threads are manual-reset events
// signalled when the thread ends.
struct KernelObject {
  // A thread object is created manual-reset and unsignalled, so every waiter wakes once it ends
  // and stays woken.
  KernelObject(bool manual, bool initial, bool thread)
      : manualReset(manual), signaled(initial), isThread(thread) {}

  // Called once, by the thread's own wrapper, after its start routine returns.
  void Finish(DWORD code) {
    std::lock_guard lock(mutex);
    exitCode = code;
    signaled = true;
    changed.notify_all();
  }

  std::mutex mutex;
  std::condition_variable changed;
  const bool manualReset;
  bool signaled;
  const bool isThread;
  // GetExitCodeThread answers STILL_ACTIVE until Finish stores the routine's result.
  DWORD exitCode = STILL_ACTIVE;
};

namespace {

// HANDLE values are ids into this table, never reused, so a closed or bogus
// handle fails cleanly instead of pointing at freed memory.
struct KernelHandleTable {
  std::mutex mutex;
  std::map<std::uintptr_t, std::shared_ptr<KernelObject>> objects;
  // Keys go 4, 8, 12 and so on, never 0, so no valid handle is null.
  std::uintptr_t next = 4;
};

KernelHandleTable& KernelHandles() {
  static KernelHandleTable* table = new KernelHandleTable;  // detached threads may outlive statics
  return *table;
}

HANDLE Register(std::shared_ptr<KernelObject> object) {
  KernelHandleTable& t = KernelHandles();
  std::lock_guard lock(t.mutex);
  // Taking the key and bumping it under the mutex gives each concurrent caller a distinct handle.
  const std::uintptr_t key = t.next;
  t.next += 4;
  t.objects.emplace(key, std::move(object));
  return reinterpret_cast<HANDLE>(key);
}

// Returns a shared owner, so an object stays alive through a wait even if CloseHandle drops its
// table entry meanwhile.
std::shared_ptr<KernelObject> Find(HANDLE handle) {
  KernelHandleTable& t = KernelHandles();
  std::lock_guard lock(t.mutex);
  auto it = t.objects.find(reinterpret_cast<std::uintptr_t>(handle));
  return it == t.objects.end() ? nullptr : it->second;
}

std::recursive_mutex* MutexOf(CRITICAL_SECTION* cs) {
  return static_cast<std::recursive_mutex*>(cs->impl);
}

}  // namespace

// Each initialise allocates a fresh mutex, and DeleteCriticalSection frees it; a section must be
// initialised before Enter, TryEnter or Leave use impl.
void InitializeCriticalSection(CRITICAL_SECTION* cs) { cs->impl = new std::recursive_mutex; }

// The spin count is ignored; initialisation cannot fail here.
BOOL InitializeCriticalSectionAndSpinCount(CRITICAL_SECTION* cs, DWORD) {
  InitializeCriticalSection(cs);
  return TRUE;
}

void DeleteCriticalSection(CRITICAL_SECTION* cs) {
  delete MutexOf(cs);
  cs->impl = nullptr;
}

void EnterCriticalSection(CRITICAL_SECTION* cs) { MutexOf(cs)->lock(); }
// A recursive mutex lets the owning thread succeed again while it already holds the section.
BOOL TryEnterCriticalSection(CRITICAL_SECTION* cs) { return MutexOf(cs)->try_lock(); }
void LeaveCriticalSection(CRITICAL_SECTION* cs) { MutexOf(cs)->unlock(); }

HANDLE CreateEventW(void*, BOOL manualReset, BOOL initialState, LPCWSTR) {
  return Register(
      std::make_shared<KernelObject>(manualReset != FALSE, initialState != FALSE, false));
}

// Thread objects are signalled only by Finish, so SetEvent and ResetEvent refuse them.
BOOL SetEvent(HANDLE event) {
  auto object = Find(event);
  if (!object || object->isThread) return FALSE;
  std::lock_guard lock(object->mutex);
  object->signaled = true;
  object->changed.notify_all();
  return TRUE;
}

BOOL ResetEvent(HANDLE event) {
  auto object = Find(event);
  if (!object || object->isThread) return FALSE;
  std::lock_guard lock(object->mutex);
  // No notify is needed: waiters only wait for the signalled state.
  object->signaled = false;
  return TRUE;
}

HANDLE CreateThread(void*, std::size_t, LPTHREAD_START_ROUTINE start, LPVOID param, DWORD,
                    DWORD* threadId) {
  // A null routine yields a null handle and starts nothing.
  if (!start) return nullptr;
  auto object = std::make_shared<KernelObject>(true, false, true);
  // The queue exists before the thread runs, so posts to its id never fail.
  auto queue = kyplat::detail::CreateQueue();
  try {
    // The lambda holds shared owners of the object and the queue, so closing the handle early does
    // not free what the thread still uses.
    std::thread([object, queue, start, param] {
      kyplat::detail::AdoptQueue(queue);
      const DWORD code = start(param);
      // The queue ends before the handle is signalled, so a thread waking from WaitForSingleObject
      // finds its windows and hooks already gone.
      kyplat::detail::EndCurrentThread();
      object->Finish(code);
    }).detach();
  } catch (const std::system_error&) {
    kyplat::LogCaught("thread-start");
    kyplat::detail::EndQueue(queue);
    return nullptr;
  }
  if (threadId) *threadId = queue->threadId;
  // Registered after the start, so the thread may already have finished; the handle then reads as
  // signalled with the exit code set.
  return Register(std::move(object));
}

BOOL GetExitCodeThread(HANDLE thread, DWORD* exitCode) {
  auto object = Find(thread);
  if (!object || !object->isThread || !exitCode) return FALSE;
  std::lock_guard lock(object->mutex);
  *exitCode = object->exitCode;
  return TRUE;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD ms) {
  auto object = Find(handle);
  if (!object) return WAIT_FAILED;
  std::unique_lock lock(object->mutex);
  // The predicate guards against spurious wake-ups, and it also returns at once when the object is
  // already signalled.
  auto signaled = [&] { return object->signaled; };
  if (ms == INFINITE)
    object->changed.wait(lock, signaled);
  else if (!object->changed.wait_for(lock, std::chrono::milliseconds(ms), signaled))
    return WAIT_TIMEOUT;
  // Only a successful wait resets an auto-reset event; a timeout leaves it as it was.
  if (!object->manualReset) object->signaled = false;
  return WAIT_OBJECT_0;
}

// Closing the handle of a running thread only drops the handle: the thread
// keeps its own reference to its state.
BOOL CloseHandle(HANDLE handle) {
  KernelHandleTable& t = KernelHandles();
  std::lock_guard lock(t.mutex);
  // Erasing an unknown or already closed key removes nothing and answers FALSE.
  return t.objects.erase(reinterpret_cast<std::uintptr_t>(handle)) ? TRUE : FALSE;
}

// Creates the caller's queue when it has none, so every thread, including std::thread ones, gets
// an id from the same counter.
DWORD GetCurrentThreadId() { return kyplat::detail::CurrentQueue().threadId; }
