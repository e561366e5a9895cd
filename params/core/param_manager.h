// The per-control parameter manager: queues the page's parameter requests
// (MainType 33), runs them one at a time on its own worker thread against the
// registered page objects and sends each result as a MainType 5 event through
// the control's current device connection. MainType 106 runs a set at once
// on the calling thread.
#pragma once

#include <json/value.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/request.h"
#include "base/work_queue.h"
#include "params/core/param_request.h"
#include "params/core/param_text.h"

class CDeviceConnection;
class CParamBase;

class ParamManager {
 public:
  // At most this many requests wait; one more empties the queue first.
  static constexpr size_t kMaxWaiting = 10;

  // Starts the worker, then registers every page.
  ParamManager();
  ~ParamManager();
  ParamManager(const ParamManager&) = delete;
  ParamManager& operator=(const ParamManager&) = delete;

  // Teardown: a request already taken runs to its end (event included), the
  // worker is joined, waiting requests are freed unrun and the pages deleted
  // in ascending page-code order. Later calls do nothing.
  void Stop();

  // Queues a request, its parameter as it is, and wakes the worker if it
  // waits. False (nothing queued) once stopped.
  bool PostRequest(uint32_t page, int32_t type, int32_t operation, Json::Value param);

  // One request run directly, without an event. Each takes its own snapshot
  // of the current connection: no page or no connection gives "err" / 0.
  std::string RunGet(uint32_t page, int32_t operation, const ParamText& text);
  // {"result":n} with a line feed.
  std::string RunSet(uint32_t page, int32_t operation, const ParamText& text);
  int RunSetResult(uint32_t page, int32_t operation, const ParamText& text);

  // Written by the login path on a DaDed thread; a released connection is
  // unreachable through it.
  void SetCurrentConnection(std::weak_ptr<CDeviceConnection> connection) {
    std::lock_guard<std::mutex> lock(m_connectionLock);
    m_current = std::move(connection);
  }
  std::shared_ptr<CDeviceConnection> CurrentConnection() const {
    std::lock_guard<std::mutex> lock(m_connectionLock);
    return m_current.lock();
  }

  // The registry.
  CParamBase* FindPage(uint32_t code) const;
  std::vector<uint32_t> PageCodes() const;
  // Files a page under a code, replacing (and deleting) the one there. Used
  // by tests to put pages of their own into a live manager.
  void RegisterPage(uint32_t code, std::unique_ptr<CParamBase> page);

  size_t WaitingCount() const;
  // Blocks until no request waits or runs (true), or the timeout passed.
  bool WaitIdle(std::chrono::milliseconds timeout) const;

 private:
  using Registry = std::map<uint32_t, std::unique_ptr<CParamBase>>;

  void RegisterPages();
  void WorkerLoop();
  void RunQueued(ParamRequest& request);
  std::string RunGetWith(const std::shared_ptr<CDeviceConnection>& connection, uint32_t page,
                         int32_t operation, const ParamText& text);
  int RunSetWith(const std::shared_ptr<CDeviceConnection>& connection, uint32_t page,
                 int32_t operation, const ParamText& text);

  WorkQueue<ParamRequest> m_queue{kMaxWaiting};
  std::thread m_worker;

  // Held around every page lookup and page operation: the worker and the
  // synchronous save never run a page at the same time.
  mutable std::mutex m_pageLock;
  Registry m_pages;

  mutable std::mutex m_connectionLock;
  std::weak_ptr<CDeviceConnection> m_current;
};

// The "Data" of a get's MainType 5 event, {"ParamData":answer}: "err" and
// "suc" as JSON strings, a text the page wrote as it is, any other JSON text
// parsed and written again, and a text that does not parse as "err" (the
// page is never left waiting).
std::string GetResultData(std::string_view answer);

// The control's manager is null once the control is released.
// MainType 33: "0" queued, "-1" refused ("Page", "Type" or "SubType" missing,
// null or not convertible; no manager).
std::u16string PostParamRequest(ParamManager* manager, const Request& request);
// MainType 106: Code 0 when the set answered 1, else Code 1.
std::u16string SaveParamSync(ParamManager* manager, const Request& request);
