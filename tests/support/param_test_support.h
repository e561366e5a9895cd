// Shared pieces of the parameter-service tests: a login to a simulated
// device without a control, and a page that records what it is asked.
#pragma once

#include <json/value.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "params/core/param_base.h"
#include "platform/daded/DaDed.h"

namespace param_test {

constexpr std::chrono::seconds kWait{10};

// A DaDed login of the test thread itself; stopped by the destructor.
class SimLogin {
 public:
  SimLogin() = default;
  ~SimLogin();
  SimLogin(const SimLogin&) = delete;
  SimLogin& operator=(const SimLogin&) = delete;

  // True once the device answered 101.
  bool Start(const char* address = "127.0.0.1", uint32_t port = 9000, const char* user = "admin",
             const char* password = "admin123");
  DaDedHandle Handle() const { return m_handle; }

 private:
  static void OnStatus(int code, void* user);
  std::atomic<int> m_status{0};
  DaDedHandle m_handle = 0;
};

// A page that answers every operation with what it was asked, optionally
// holding GetAll until released.
class ProbePage : public CParamBase {
 public:
  struct Call {
    std::string op;
    int arg = 0;
    std::string text;
    CDeviceConnection* connection = nullptr;
  };

  explicit ProbePage(std::atomic<bool>* destroyed = nullptr) : m_destroyed(destroyed) {}
  ~ProbePage() override;

  std::string GetByJson(const ParamText& text) override;
  std::string GetAll(bool defaults) override;
  std::string GetExtra() override;
  std::string GetChannel(int channel) override;
  std::string GetChannel2(int operationCode) override;
  std::string GetAux() override;
  int SetAll(const ParamText& text) override;
  int SetChannel(int channel, const ParamText& text) override;
  int SetByJson2(const ParamText& text) override;

  std::vector<Call> Calls() const;
  // GetAll waits while the gate is closed.
  void CloseGate();
  void OpenGate();
  // True once a call waits at the gate.
  bool WaitAtGate();
  // True once a call of that operation has started.
  bool WaitForCall(const std::string& op, std::chrono::milliseconds timeout);
  int MaxActive() const { return m_maxActive.load(); }

  std::atomic<int> setResult{1};
  std::atomic<bool> throwInSet{false};
  std::string getAnswer;  // when set, every get answers this text

 private:
  std::string Enter(const char* op, int arg, const std::string& text);
  void Leave();

  std::atomic<bool>* m_destroyed;
  mutable std::mutex m_lock;
  std::condition_variable m_changed;
  std::vector<Call> m_calls;
  bool m_gateClosed = false;
  bool m_atGate = false;
  std::atomic<int> m_active{0};
  std::atomic<int> m_maxActive{0};
};

// Parses an event or result text; null when it does not parse.
Json::Value Parse(const std::string& text);

// The "Data" of a get's event as the worker once made it: the answer parsed
// into a tree and written again ("err" and "suc", and an answer that does not
// parse, as JSON strings).
std::string TreeResultData(const std::string& answer);

}  // namespace param_test
