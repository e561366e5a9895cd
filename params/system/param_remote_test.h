// Remote tests of a device (MainType 41). Only what the control needs is
// here: the connection the next test goes to and the start of a test.
#pragma once

#include <json/value.h>

#include <cstdint>
#include <memory>
#include <mutex>

class CDeviceConnection;

class CParamRemoteTest {
 public:
  CParamRemoteTest() = default;
  virtual ~CParamRemoteTest() = default;
  CParamRemoteTest(const CParamRemoteTest&) = delete;
  CParamRemoteTest& operator=(const CParamRemoteTest&) = delete;

  // Set before each test; an empty pointer when there is no such connection.
  // Held weakly: a connection released by a logout is no longer reachable.
  void SetConnection(std::weak_ptr<CDeviceConnection> connection);
  std::shared_ptr<CDeviceConnection> Connection() const;

  // -1 without a (live) connection. The command records of the tests are not
  // built yet, so nothing is sent and every test answers 0, a refused test.
  int StartTest(const Json::Value& testData, int32_t testCode);

 private:
  mutable std::mutex m_lock;
  std::weak_ptr<CDeviceConnection> m_connection;
};
