#include "platform/sys/settings_writer.h"

#include <dlfcn.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/sys/diag_log.h"

namespace kyplat {

namespace {

struct Job {
  std::string file;
  std::function<void()> work;
  bool supersedes = false;
};

struct Writer {
  std::mutex mu;
  std::condition_variable changed;
  std::deque<Job> queue;
  std::thread thread;
  bool running = false;  // a thread is in its loop
  bool busy = false;     // a job runs
  std::string current;   // the file of the job that runs
  bool ending = false;   // the thread ends once the queue is empty
  uint64_t ended = 0;    // jobs run so far: the writer's progress
};

Writer& TheWriter() {
  static Writer* writer = new Writer;  // usable during exit as well
  return *writer;
}

void Run() {
  Writer& w = TheWriter();
  std::unique_lock lock(w.mu);
  for (;;) {
    w.changed.wait(lock, [&] { return !w.queue.empty() || w.ending; });
    if (w.queue.empty()) break;
    Job job = std::move(w.queue.front());
    w.queue.pop_front();
    w.busy = true;
    w.current = job.file;
    lock.unlock();
    // Nothing a file holds may end the thread that every later save needs.
    try {
      job.work();
    } catch (const std::exception& e) {
      KY_LOG(kError, "settings", "%s: %s", job.file.c_str(), e.what());
    } catch (...) {
      KY_LOG(kError, "settings", "%s: unknown error", job.file.c_str());
    }
    job = Job{};
    lock.lock();
    w.busy = false;
    ++w.ended;
    w.changed.notify_all();
  }
  w.running = false;
  w.changed.notify_all();
}

// A thread left at a disk that does not answer still runs this code later.
void KeepLibraryLoaded() {
  Dl_info info{};
  if (::dladdr(reinterpret_cast<const void*>(&KeepLibraryLoaded), &info) == 0 || !info.dli_fname)
    return;
  ::dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

}  // namespace

bool QueueSettingsWork(const std::string& file, std::function<void()> work, bool supersedes) {
  Writer& w = TheWriter();
  std::lock_guard lock(w.mu);
  if (supersedes) {
    std::erase_if(w.queue, [&](const Job& job) { return job.supersedes && job.file == file; });
  }
  if (!w.running) {
    try {
      w.thread = std::thread(Run);
    } catch (const std::system_error&) {
      return false;
    }
    w.running = true;
    w.ending = false;
  }
  w.queue.push_back(Job{file, std::move(work), supersedes});
  w.changed.notify_all();
  return true;
}

bool WaitSettingsWork(unsigned stallMs) {
  Writer& w = TheWriter();
  std::unique_lock lock(w.mu);
  uint64_t seen = w.ended;
  auto since = std::chrono::steady_clock::now();
  while (!w.queue.empty() || w.busy) {
    const auto until = since + std::chrono::milliseconds(stallMs);
    if (w.changed.wait_until(lock, until) == std::cv_status::timeout && w.ended == seen) {
      return false;
    }
    if (w.ended != seen) {
      seen = w.ended;
      since = std::chrono::steady_clock::now();
    }
  }
  return true;
}

void EndSettingsWriter(unsigned stallMs) {
  const bool done = WaitSettingsWork(stallMs);
  Writer& w = TheWriter();
  std::thread thread;
  std::string stuck;
  {
    std::lock_guard lock(w.mu);
    if (!w.thread.joinable()) return;
    stuck = w.current;
    w.ending = true;
    thread = std::move(w.thread);
    w.changed.notify_all();
  }
  if (!done) {
    KY_TELL(kWarn, "settings", "%s not written: its disk did not answer in time", stuck.c_str());
    KeepLibraryLoaded();
    thread.detach();
    return;
  }
  thread.join();
  std::lock_guard lock(w.mu);
  if (!w.running) w.ending = false;
}

}  // namespace kyplat
