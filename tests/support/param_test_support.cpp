/*
 * Implements the test login and the probe page. SimLogin starts a DaDed connection whose status
 * callback stores each reported code in the object, then waits for the connection to settle before
 * checking for the logged-in status. Every ProbePage operation goes through Enter, which counts
 * concurrent calls, records the call under the lock and wakes waiters, and then through Leave.
 * GetAll also blocks at a gate that the test closes and opens, and WaitAtGate and WaitForCall let
 * the test thread observe progress.
 */
#include "tests/support/param_test_support.h"

#include <json/value.h>

#include <stdexcept>

#include "params/core/param_json.h"
#include "platform/daded/DaDedTestControl.h"

namespace param_test {

// A zero handle means Start never got a connection, so there is nothing to stop.
SimLogin::~SimLogin() {
  if (m_handle != 0) DaDedConnectionStop(&m_handle);
}

// `user` is the SimLogin that Start placed in info.user, so the callback writes the code into that
// object's atomic status.
void SimLogin::OnStatus(int code, void* user) { static_cast<SimLogin*>(user)->m_status = code; }

bool SimLogin::Start(const char* address, uint32_t port, const char* user, const char* password) {
  DaDedConnectionStartInfo info{};
  info.address = address;
  info.port = port;
  info.userName = user;
  info.password = password;
  info.user = this;
  info.statusCallbackOn = 1;
  info.statusCallback = OnStatus;
  m_handle = DaDedConnectionStartEx(&info);
  // A zero handle means the start itself failed.
  if (m_handle == 0) return false;
  // The wait's result is not checked, so a timeout shows up only as a status other than logged-in.
  DaDedTestWaitIdle(m_handle, 10000);
  return m_status.load() == DADED_STATUS_LOGGED_IN;
}

ProbePage::~ProbePage() {
  if (m_destroyed) *m_destroyed = true;
}

std::string ProbePage::Enter(const char* op, int arg, const std::string& text) {
  const int active = ++m_active;
  // Raises m_maxActive to at least `active`. A failed compare-exchange reloads `seen`, so the loop
  // stops once another thread stored a value at least as large. For example, with active 3 and
  // seen 2 it stores 3, while with seen 4 it stops.
  int seen = m_maxActive.load();
  while (active > seen && !m_maxActive.compare_exchange_weak(seen, active)) {
  }
  std::unique_lock<std::mutex> lock(m_lock);
  // Each call is recorded with the connection the page reports at that moment.
  m_calls.push_back(Call{op, arg, text, Connection()});
  m_changed.notify_all();
  // With no canned answer it echoes the request, so GetChannel(3) answers an object with op
  // "GetChannel" and arg 3.
  if (getAnswer.empty()) {
    Json::Value answer(Json::objectValue);
    answer["op"] = op;
    answer["arg"] = arg;
    return WriteParamJson(answer);
  }
  return getAnswer;
}

void ProbePage::Leave() { --m_active; }

std::string ProbePage::GetByJson(const ParamText& text) {
  std::string r = Enter("GetByJson", 0, text);
  Leave();
  return r;
}

std::string ProbePage::GetAll(bool defaults) {
  std::string r = Enter("GetAll", defaults ? 1 : 0, "");
  {
    std::unique_lock<std::mutex> lock(m_lock);
    // m_atGate turns true only when the gate is closed, so WaitAtGate succeeds only for a call
    // that is actually held. The call stays counted as active while it waits, which lets MaxActive
    // see overlapping calls.
    m_atGate = m_gateClosed;
    m_changed.notify_all();
    m_changed.wait(lock, [this] { return !m_gateClosed; });
    m_atGate = false;
  }
  Leave();
  return r;
}

std::string ProbePage::GetExtra() {
  std::string r = Enter("GetExtra", 0, "");
  Leave();
  return r;
}

std::string ProbePage::GetChannel(int channel) {
  std::string r = Enter("GetChannel", channel, "");
  Leave();
  return r;
}

std::string ProbePage::GetChannel2(int operationCode) {
  std::string r = Enter("GetChannel2", operationCode, "");
  Leave();
  return r;
}

std::string ProbePage::GetAux() {
  std::string r = Enter("GetAux", 0, "");
  Leave();
  return r;
}

int ProbePage::SetAll(const ParamText& text) {
  // The call is recorded and no longer counted as active before the result is chosen.
  Enter("SetAll", 0, text);
  Leave();
  // What a page's JSON code does with a bad conversion.
  if (throwInSet) return Json::Value("x").asInt();
  return setResult;
}

int ProbePage::SetChannel(int channel, const ParamText& text) {
  Enter("SetChannel", channel, text);
  Leave();
  return setResult;
}

int ProbePage::SetByJson2(const ParamText& text) {
  Enter("SetByJson2", 0, text);
  Leave();
  // Unlike SetAll, this failure is a thrown exception rather than a failed conversion.
  if (throwInSet) throw std::runtime_error("page failure");
  return setResult;
}

std::vector<ProbePage::Call> ProbePage::Calls() const {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_calls;
}

void ProbePage::CloseGate() {
  std::lock_guard<std::mutex> lock(m_lock);
  m_gateClosed = true;
}

void ProbePage::OpenGate() {
  std::lock_guard<std::mutex> lock(m_lock);
  m_gateClosed = false;
  m_changed.notify_all();
}

bool ProbePage::WaitAtGate() {
  std::unique_lock<std::mutex> lock(m_lock);
  // Gives up after kWait if no GetAll reaches a closed gate.
  return m_changed.wait_for(lock, kWait, [this] { return m_atGate; });
}

// The whole history is searched, so a call made before the wait began also counts.
bool ProbePage::WaitForCall(const std::string& op, std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(m_lock);
  return m_changed.wait_for(lock, timeout, [&] {
    for (const Call& c : m_calls) {
      if (c.op == op) return true;
    }
    return false;
  });
}

Json::Value Parse(const std::string& text) {
  Json::Value value;
  if (!ParseParamJson(text, value)) return Json::Value();
  return value;
}

std::string TreeResultData(const std::string& answer) {
  Json::Value value;
  // "err" and "suc" are kept as strings, and any other answer that fails to parse becomes "err".
  // For example, "{bad" gives ParamData "err".
  if (answer == "err" || answer == "suc") {
    value = answer;
  } else if (!ParseParamJson(answer, value)) {
    value = "err";
  }
  Json::Value data(Json::objectValue);
  data["ParamData"] = value;
  std::string text = WriteParamJson(data);
  text.pop_back();  // the writer's line feed
  return text;
}

}  // namespace param_test
