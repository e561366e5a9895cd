/*
 * Queues the page's parameter requests and runs them one at a time on a worker thread, with a
 * direct path for the synchronous save. PostParamRequest reads the request's fields and hands its
 * "Param" to PostRequest. WorkerLoop takes each request, and RunQueued snapshots the current
 * connection, runs the page through RunGetWith or RunSetWith and sends the formatted result as an
 * event. SaveParamSync reaches RunSetWith through RunSetResult on the calling thread, and
 * m_pageLock keeps it from running a page alongside the worker.
 */
#include "params/core/param_manager.h"

#include <utility>

#include "base/device_connection.h"
#include "base/json_text.h"
#include "base/protocol.h"
#include "base/request_fields.h"
#include "params/core/param_base.h"
#include "params/core/param_json.h"
#include "params/core/param_operations.h"
#include "platform/sys/diag_log.h"

namespace {

// Drops one trailing line feed so a written text can sit inside the event object: "{\"a\":1}\n"
// appends {"a":1}, and an empty text appends nothing.
void AppendWritten(std::string& out, std::string_view written) {
  if (!written.empty() && written.back() == '\n') written.remove_suffix(1);
  out += written;
}

Json::Value SetResultValue(int n) {
  Json::Value value(Json::objectValue);
  value["result"] = n;
  return value;
}

// A set's event data: {"ParamData":SetResultValue(n)} as the writer writes it.
std::string SetResultData(int n) {
  return "{\"ParamData\":{\"result\":" + std::to_string(n) + "}}";
}

}  // namespace

std::string GetResultData(std::string_view answer) {
  std::string data;
  // Room for the answer plus the 13-byte prefix, two quotes and the closing brace.
  data.reserve(answer.size() + 16);
  data += "{\"ParamData\":";
  // The page's two fixed words become JSON strings, so "err" gives {"ParamData":"err"}; the early
  // return skips the closing brace below because this branch already added it.
  if (answer == "err" || answer == "suc") {
    data += '"';
    data += answer;
    data += "\"}";
    return data;
  }
  // A text already in the writer's form is copied without parsing. Anything else is parsed and
  // written again, and a text that does not parse still yields data, a quoted "err".
  if (IsWrittenParamJson(answer)) {
    AppendWritten(data, answer);
  } else {
    Json::Value value;
    if (ParseParamJson(answer, value)) {
      AppendWritten(data, WriteParamJson(value));
    } else {
      data += "\"err\"";
    }
  }
  data += '}';
  return data;
}

ParamManager::ParamManager() {
  // The worker only waits until the first request, which cannot arrive
  // before the constructor returned.
  m_worker = std::thread([this] { WorkerLoop(); });
  RegisterPages();
}

ParamManager::~ParamManager() { Stop(); }

void ParamManager::Stop() {
  // Closing first makes PostRequest refuse from here on, so nothing new is queued behind the join.
  m_queue.Close();
  // When a page stops the manager from the worker itself, the join is skipped, since a thread
  // cannot join itself.
  if (m_worker.joinable() && m_worker.get_id() != std::this_thread::get_id()) m_worker.join();
  m_queue.Clear();
  // The lock keeps FindPage, PageCodes and the page calls away from the registry while the pages
  // are deleted.
  std::lock_guard<std::mutex> lock(m_pageLock);
  // Ascending page-code order.
  for (auto it = m_pages.begin(); it != m_pages.end();) it = m_pages.erase(it);
}

bool ParamManager::PostRequest(uint32_t page, int32_t type, int32_t operation, Json::Value param) {
  ParamRequest request;
  request.page = page;
  request.type = type;
  request.operation = operation;
  request.param.swap(param);
  return m_queue.Push(std::move(request));
}

void ParamManager::WorkerLoop() {
  // A page often sends its requests back to back: a worker that looks a
  // little longer before sleeping spares each of them a wake.
  constexpr auto kSpin = std::chrono::microseconds(50);
  ParamRequest request;
  while (m_queue.Take(request, kSpin)) {
    try {
      RunQueued(request);
    } catch (...) {
      kyplat::LogCaught("param-worker");
      // Nothing a page or a device answer does may end the worker.
    }
    // Resetting frees the parameter before the worker waits again, rather than when the next
    // request overwrites it. Done follows every run, even one that threw, since the catch takes
    // every exception.
    request = ParamRequest();
    m_queue.Done();
  }
}

void ParamManager::RunQueued(ParamRequest& request) {
  // One snapshot serves the page and the result event: a connection
  // released meanwhile stays valid (stopped) until this request ends.
  const std::shared_ptr<CDeviceConnection> connection = CurrentConnection();
  const bool isGet = request.type == 0;
  const ParamText param = ParamText::FromValue(std::move(request.param));
  const std::string data =
      isGet ? GetResultData(RunGetWith(connection, request.page, request.operation, param))
            : SetResultData(RunSetWith(connection, request.page, request.operation, param));
  // Without a connection the page was never called, and no event is sent.
  if (!connection) return;
  connection->NotifyWritten(isGet ? kParamGetResult : kParamSetResult, kEventParamResult, data);
}

std::string ParamManager::RunGetWith(const std::shared_ptr<CDeviceConnection>& connection,
                                     uint32_t page, int32_t operation, const ParamText& text) {
  if (!connection) return "err";
  // The lock covers both the lookup and the page call, so a page never runs on two threads at once
  // and is not deleted by RegisterPage or Stop while it runs.
  std::lock_guard<std::mutex> lock(m_pageLock);
  auto it = m_pages.find(page);
  if (it == m_pages.end() || !it->second) {
    KY_LOG(kInfo, "param-get", "page %u refused: no such page", page);
    return "err";
  }
  try {
    PageConnectionScope scope(*it->second, connection);
    // An unknown operation code answers "err" without calling the page.
    std::string answer = CallGetOperation(*it->second, operation, text);
    if (answer == "err") KY_LOG(kInfo, "param-get", "page %u operation %d failed", page, operation);
    return answer;
  } catch (...) {
    kyplat::LogCaught("param-get");
    return "err";
  }
}

int ParamManager::RunSetWith(const std::shared_ptr<CDeviceConnection>& connection, uint32_t page,
                             int32_t operation, const ParamText& text) {
  if (!connection) return 0;
  std::lock_guard<std::mutex> lock(m_pageLock);
  auto it = m_pages.find(page);
  if (it == m_pages.end() || !it->second) {
    KY_LOG(kInfo, "param-set", "page %u refused: no such page", page);
    return 0;
  }
  try {
    PageConnectionScope scope(*it->second, connection);
    // Only 1 counts as success; 0 also stands for an unknown code.
    const int result = CallSetOperation(*it->second, operation, text);
    if (result != 1) KY_LOG(kInfo, "param-set", "page %u operation %d failed", page, operation);
    return result;
  } catch (...) {
    kyplat::LogCaught("param-set");
    return 0;
  }
}

std::string ParamManager::RunGet(uint32_t page, int32_t operation, const ParamText& text) {
  return RunGetWith(CurrentConnection(), page, operation, text);
}

std::string ParamManager::RunSet(uint32_t page, int32_t operation, const ParamText& text) {
  // A result of 1 gives {"result":1} and a line feed.
  return WriteParamJson(SetResultValue(RunSetResult(page, operation, text)));
}

int ParamManager::RunSetResult(uint32_t page, int32_t operation, const ParamText& text) {
  return RunSetWith(CurrentConnection(), page, operation, text);
}

CParamBase* ParamManager::FindPage(uint32_t code) const {
  std::lock_guard<std::mutex> lock(m_pageLock);
  auto it = m_pages.find(code);
  return it == m_pages.end() ? nullptr : it->second.get();
}

std::vector<uint32_t> ParamManager::PageCodes() const {
  std::lock_guard<std::mutex> lock(m_pageLock);
  std::vector<uint32_t> codes;
  codes.reserve(m_pages.size());
  for (const auto& entry : m_pages) codes.push_back(entry.first);
  return codes;
}

void ParamManager::RegisterPage(uint32_t code, std::unique_ptr<CParamBase> page) {
  // Declared before the guard, so the replaced page is deleted after the lock is released.
  std::unique_ptr<CParamBase> old;
  std::lock_guard<std::mutex> lock(m_pageLock);
  // A null page leaves whatever is filed under that code as it was.
  if (!page) return;
  old = std::exchange(m_pages[code], std::move(page));
}

size_t ParamManager::WaitingCount() const { return m_queue.Waiting(); }

bool ParamManager::WaitIdle(std::chrono::milliseconds timeout) const {
  return m_queue.WaitIdle(timeout);
}

std::u16string PostParamRequest(ParamManager* manager, const Request& request) {
  const Json::Value& data = request.data;
  uint32_t page = 0;
  int32_t type = 0;
  int32_t operation = 0;
  if (!NeedUInt(data, "Page", &page) || !NeedInt(data, "Type", &type) ||
      !NeedInt(data, "SubType", &operation))
    return IntReply(-1);
  if (!manager) return IntReply(-1);
  // "Param" goes to the worker as it was parsed: taken out of the router's
  // request where the router allows it, else copied.
  Json::Value param;
  // removeMember moves the member out of the router's object. When that object is absent, is not
  // an object or lacks "Param", the member is read from data instead.
  if (request.ownedData == nullptr || !request.ownedData->isObject() ||
      !request.ownedData->removeMember("Param", &param)) {
    param = JsonMember(data, "Param");
  }
  // Only a stopped manager refuses: a request is never reported as queued
  // and then lost.
  return IntReply(manager->PostRequest(page, type, operation, std::move(param)) ? 0 : -1);
}

std::u16string SaveParamSync(ParamManager* manager, const Request& request) {
  const Json::Value& data = request.data;
  if (!manager) return MakeResultCode(kReplyInvalid);
  // saveType is passed on as the operation code, so 2000 selects SetAll. A value above the int32
  // range turns negative, matches no operation and fails the save.
  uint32_t operation = 0;
  uint32_t page = 0;
  // Absent reads 0; a value of a type that cannot be read fails the save.
  if (JsonIsPresent(data, "saveType") && !NeedUInt(data, "saveType", &operation)) {
    return MakeResultCode(kReplyInvalid);
  }
  if (JsonIsPresent(data, "nPage") && !NeedUInt(data, "nPage", &page)) {
    return MakeResultCode(kReplyInvalid);
  }
  if (!NeedText(data, "pswVal")) return MakeResultCode(kReplyInvalid);
  const Json::Value& text = JsonMember(data, "pswVal");
  int n = 0;
  // RunSetResult already catches what a page throws; this catch covers the rest of the call, such
  // as building the text.
  try {
    n = manager->RunSetResult(page, static_cast<int32_t>(operation), text.asString());
  } catch (...) {
    kyplat::LogCaught("param-save");
    n = 0;
  }
  // Any result but 1 fails the save, including the 0 given for an unknown page or a missing
  // connection.
  return MakeResultCode(n == 1 ? kReplyOk : kReplyInvalid);
}
