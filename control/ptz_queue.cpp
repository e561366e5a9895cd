#include "control/ptz_queue.h"

#include <system_error>
#include <utility>

#include "base/device_connection_table.h"
#include "base/event_path.h"
#include "base/json_text.h"
#include "base/protocol.h"
#include "base/request_fields.h"
#include "control/ptz_record.h"
#include "platform/sys/diag_log.h"
#include "platform/sys/said_once.h"

PtzQueue::~PtzQueue() { Stop(); }

void PtzQueue::Start(const EventTarget* events) {
  if (m_thread.joinable()) return;
  try {
    m_thread = std::thread(&PtzQueue::ThreadProc, this, events);
  } catch (const std::system_error&) {
    kyplat::LogCaught("ptz-worker-start");
    // No worker: commands are queued and never run, as with a failed start.
  }
}

void PtzQueue::Stop() {
  m_commands.Close();
  if (m_thread.joinable()) m_thread.join();
}

std::u16string PtzQueue::PostCommand(const Json::Value& data, int32_t subType) {
  const auto id = NeedConnectionId(data);
  std::shared_ptr<CDeviceConnection> connection = GetDeviceConnectionTable().FindById(id);
  if (!connection) return MakeResultCode(kReplyFailed);

  Command command{BuildPtzRecord(data, subType), connection};
  command.record.loginHandle = connection->LoginHandle();

  // Refused only once stopped, when the control is going: nothing would run it.
  m_commands.Push(std::move(command));
  return MakeResultCode(kReplyOk);
}

uint32_t PtzQueue::ThreadProc(PtzQueue* queue, const EventTarget* events) {
  try {
    queue->WorkerLoop(events);
  } catch (...) {
    kyplat::LogCaught("ptz-worker");
    // Nothing may escape a thread's entry (it would end the process).
  }
  return 0;
}

void PtzQueue::WorkerLoop(const EventTarget* events) {
  Command command{};
  while (m_commands.Take(command)) {
    Run(events, command);
    command = Command();
    m_commands.Done();
  }
}

void PtzQueue::Run(const EventTarget* events, Command& command) noexcept {
  try {
    DaDedPtzInfo& record = command.record;
    // Never started successfully: nothing to send it to.
    if (record.loginHandle == 0) return;
    // A connection released (or stopped) since the command was queued is
    // gone for good: its handle must not reach DaDed again.
    std::shared_ptr<CDeviceConnection> connection = command.connection.lock();
    if (!connection || connection->LoginHandle() != record.loginHandle) return;
    const int result = DaDedPTZControl(record.loginHandle, record.ptzType, &record);
    if (result == 0 &&
        kyplat::FirstTimeSaid("DaDedPTZControl " + std::to_string(record.loginHandle) + " " +
                              std::to_string(record.ptzType)))
      KY_LOG(kWarn, "device", "DaDedPTZControl type %u failed (said once)", record.ptzType);
    if (result != 1 || record.ptzType != kPresetReadBack) return;
    Json::Value event(Json::objectValue);
    event["MainType"] = kEventPtzPreset;
    event["SubType"] = kPtzPresetNumber;
    event["Data"]["PresetNum"] = static_cast<int32_t>(record.param[0]);
    PostJsonToWeb(events, std::move(event));
  } catch (...) {
    kyplat::LogCaught("ptz-command");
    // One bad command must not end the worker.
  }
}

std::size_t PtzQueue::WaitingCount() const { return m_commands.Waiting(); }

bool PtzQueue::WaitUntilIdle(std::chrono::milliseconds timeout) {
  return m_commands.WaitIdle(timeout);
}

std::u16string PtzRequest(PtzQueue* queue, const Request& request) {
  if (!queue) return MakeResultCode(kReplyFailed);
  return queue->PostCommand(request.data, request.subType);
}
