#include "params/system/param_remote_test.h"

#include <mutex>
#include <utility>

#include "base/protocol.h"
#include "params/system/callback_tokens.h"
#include "params/system/remote_test_records.h"
#include "platform/sys/diag_log.h"

struct CParamRemoteTest::Shared {
  mutable std::mutex lock;
  RemoteDevice device;

  RemoteDevice Device() const {
    std::lock_guard<std::mutex> guard(lock);
    return device;
  }
  int OnTestResult(int32_t code, const void* data, uint32_t size) const;
};

namespace {

CallbackTokens<const CParamRemoteTest::Shared>& Tokens() {
  // Never destroyed: library threads may call back during static destruction.
  static auto* tokens = new CallbackTokens<const CParamRemoteTest::Shared>;
  return *tokens;
}

// On a library thread.
void RemoteTestCallback(int code, const void* data, unsigned int size, void* user) {
  try {
    if (const auto shared = Tokens().Find(user)) shared->OnTestResult(code & 0xFFFF, data, size);
  } catch (...) {
    kyplat::LogCaught("remote-test-callback");
    // Nothing may unwind into the library.
  }
}

}  // namespace

int CParamRemoteTest::Shared::OnTestResult(int32_t code, const void* data, uint32_t size) const {
  Json::Value result;
  if (!RemoteTestResultJson(code, static_cast<const uint8_t*>(data), size, result)) return 0;
  // The connection named now: a later MainType 41 may have changed it.
  const RemoteDevice target = Device();
  if (target.Alive() && target.notify) target.notify(code, kEventRemoteTest, result);
  return 1;
}

CParamRemoteTest::CParamRemoteTest() : m_shared(std::make_shared<Shared>()) {
  m_token = Tokens().Add(m_shared);
}

CParamRemoteTest::~CParamRemoteTest() { Tokens().Remove(m_token); }

void CParamRemoteTest::SetConnection(RemoteDevice device) {
  std::lock_guard<std::mutex> guard(m_shared->lock);
  m_shared->device = std::move(device);
}

bool CParamRemoteTest::HasConnection() const { return m_shared->Device().Alive(); }

int CParamRemoteTest::OnTestResult(int32_t code, const void* data, uint32_t size) {
  return m_shared->OnTestResult(code, data, size);
}

int CParamRemoteTest::StartTest(RemoteDevice device, const Json::Value& testData,
                                int32_t testCode) {
  RemoteTestPlan plan;
  if (!BuildRemoteTestPlan(testCode, testData, plan)) return -1;
  if (!device.Alive()) return -1;
  const DaDedHandle login = device.loginHandle;
  // Named before the call: the answer may come before it returns.
  SetConnection(std::move(device));

  DaDedRemoteTestCommand command{};
  if (plan.code != 0) {
    command.code = plan.code;
    command.data = plan.data.empty() ? nullptr : plan.data.data();
    command.dataSize = static_cast<uint32_t>(plan.data.size());
    command.user = m_token;
    command.callback = RemoteTestCallback;
    command.timeoutMs = plan.timeoutMs;
  }
  switch (plan.call) {
    case RemoteTestPlan::Call::kLongTest:
      m_emailTestHandle = DaDedRemoteTestEx(login, &command);
      // A test the library did not start never answers: the page hears the
      // failure now, as it does from the other tests, instead of waiting.
      return m_emailTestHandle != 0 ? 1 : 0;
    case RemoteTestPlan::Call::kStopLong:
      DaDedRemoteTestStopEx(login, &command, m_emailTestHandle);
      return 1;
    case RemoteTestPlan::Call::kTest:
      break;
  }
  return DaDedRemoteTest(login, &command);
}
