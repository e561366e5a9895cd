// The control's PTZ command queue: the page's thread packs MainType 30
// requests into records and appends them; the control's PTZ worker hands them
// one by one to DaDedPTZControl, so a slow device never blocks the page.
#pragma once

#include <json/value.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "base/event_path.h"
#include "base/request.h"
#include "base/work_queue.h"
#include "platform/daded/DaDed.h"

class CDeviceConnection;

class PtzQueue {
 public:
  // A new command that finds more than this many waiting drops them first.
  static constexpr std::size_t kMaxWaiting = 20;
  // The PTZ type whose answer is posted back as a MainType 14 event.
  static constexpr uint32_t kPresetReadBack = 52;

  PtzQueue() = default;
  // Stops the worker if it still runs; waiting commands are dropped.
  ~PtzQueue();
  PtzQueue(const PtzQueue&) = delete;
  PtzQueue& operator=(const PtzQueue&) = delete;

  // Starts the worker (ThreadProc); preset read-backs are posted to events.
  // A thread that cannot be started leaves the control without PTZ, as the
  // constructor tests nothing.
  void Start(const EventTarget* events);
  // Sets the stop flag, wakes the worker and waits for it to end. The worker
  // finishes at most the command it is running.
  void Stop();
  bool StopRequested() const { return m_commands.Closed(); }

  // MainType 30: {"Code":0,"Data":"null"} when queued, Code 3 when "ID"
  // names no connection.
  std::u16string PostCommand(const Json::Value& data, int32_t subType);

  static uint32_t ThreadProc(PtzQueue* queue, const EventTarget* events);
  void WorkerLoop(const EventTarget* events);

  std::size_t WaitingCount() const;
  // Tests: true once nothing waits and no command runs (false on timeout).
  bool WaitUntilIdle(std::chrono::milliseconds timeout);

 private:
  struct Command {
    DaDedPtzInfo record;
    // Never a plain pointer: the connection may be logged out and deleted
    // while the command waits.
    std::weak_ptr<CDeviceConnection> connection;
  };

  void Run(const EventTarget* events, Command& command) noexcept;

  WorkQueue<Command> m_commands{kMaxWaiting};
  std::thread m_thread;
};

// MainType 30, to the control's queue (null once the control is released).
std::u16string PtzRequest(PtzQueue* queue, const Request& request);
