// The records of the remote tests: the request record of each test code,
// built from the page's "RemoteTestData", and the JSON of each answer.
#pragma once

#include <json/value.h>

#include <cstdint>
#include <vector>

// What StartTest hands to the library for one test code.
struct RemoteTestPlan {
  enum class Call : uint8_t {
    kTest,      // DaDedRemoteTest
    kLongTest,  // DaDedRemoteTestEx: a test that keeps its handle
    kStopLong,  // DaDedRemoteTestStopEx of the kept handle
  };
  // 0 for a code that is not a test: the command goes out all zero.
  uint16_t code = 0;
  uint32_t timeoutMs = 0;
  Call call = Call::kTest;
  std::vector<uint8_t> data;  // the request record; empty without one
};

// False when a value cannot be read as its field's kind (a text where a
// number is needed, a negative number for an unsigned field, test data that
// is neither an object nor null): nothing may be sent then.
bool BuildRemoteTestPlan(int32_t testCode, const Json::Value& testData, RemoteTestPlan& plan);

// The "Data" of a test's answer. `data` and `size` are what the library
// delivered; bytes past the code's record are ignored and fields past a
// shorter answer read 0. False when the answer is dropped: no data, or an
// empty answer of a code that does not accept one.
bool RemoteTestResultJson(int32_t code, const uint8_t* data, uint32_t size, Json::Value& result);
