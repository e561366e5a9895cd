// Remote tests of a device (MainType 41): the request record of each test
// code goes to the device, and its answer comes back later, on a library
// thread, as a MainType 7 event with the test code as SubType.
#pragma once

#include <json/value.h>

#include <cstdint>
#include <memory>

#include "params/system/remote_device.h"
#include "platform/daded/DaDed.h"

class CParamRemoteTest {
 public:
  CParamRemoteTest();
  // Answers that arrive afterwards find nothing and are dropped.
  virtual ~CParamRemoteTest();
  CParamRemoteTest(const CParamRemoteTest&) = delete;
  CParamRemoteTest& operator=(const CParamRemoteTest&) = delete;

  // The answers go to the connection named at the time they arrive: the one
  // of the last test that was sent.
  void SetConnection(RemoteDevice device);
  // A connection is named and not released.
  bool HasConnection() const;

  // Runs the test on the device of `device`. -1 without a connection or when
  // a value of the test data cannot be read: nothing is sent and nothing
  // changes, so the answer of a running test still goes where it went.
  // Otherwise the answers go to `device` from now on; 1 for the e-mail tests
  // that keep a handle (301, 413) and their stop (412), else what
  // DaDedRemoteTest answered.
  int StartTest(RemoteDevice device, const Json::Value& testData, int32_t testCode);

  // An answer: 1 when an event was built, 0 when the answer was dropped.
  int OnTestResult(int32_t code, const void* data, uint32_t size);

  // The user value of the library's callback: a token, never this object.
  void* CallbackUser() const { return m_token; }
  DaDedHandle EmailTestHandle() const { return m_emailTestHandle; }

  struct Shared;  // what the callbacks reach

 private:
  std::shared_ptr<Shared> m_shared;
  void* m_token = nullptr;
  // Of the last 301 or 413; the UI thread's own.
  DaDedHandle m_emailTestHandle = 0;
};
