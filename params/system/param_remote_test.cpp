#include "params/system/param_remote_test.h"

#include "base/device_connection.h"

void CParamRemoteTest::SetConnection(std::weak_ptr<CDeviceConnection> connection) {
  std::lock_guard<std::mutex> lock(m_lock);
  m_connection = std::move(connection);
}

std::shared_ptr<CDeviceConnection> CParamRemoteTest::Connection() const {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_connection.lock();
}

int CParamRemoteTest::StartTest(const Json::Value& /*testData*/, int32_t /*testCode*/) {
  if (!Connection()) return -1;
  return 0;
}
