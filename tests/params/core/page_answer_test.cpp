// Every registered page over records the device answers with a size word
// that is not their size: the page's answer stays JSON, and a set of it sends
// each record with its own size (the library reads records by that word).
#include <gtest/gtest.h>
#include <json/reader.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/device_connection.h"
#include "params/core/param_json.h"
#include "params/core/param_manager.h"
#include "platform/daded/DaDedTestControl.h"
#include "tests/support/param_test_support.h"

namespace {

constexpr uint32_t kWrongSize = 0x4000;

class PageAnswerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DaDedTestReset();
    ASSERT_NE(DaDedInit(), 0);
    ASSERT_TRUE(login.Start());
    connection =
        std::make_shared<CDeviceConnection>("127.0.0.1", 9000, "admin", "admin123", 1, 0, -1);
    connection->SetLoginHandle(login.Handle());
    DeviceInfoRecord info{};
    ASSERT_NE(DaDedGetDevInfo(login.Handle(), &info, sizeof info), 0);
    connection->SetDeviceInfo(info);
    manager = std::make_unique<ParamManager>();
    manager->SetCurrentConnection(connection);
  }
  void TearDown() override {
    manager.reset();
    DaDedTestReset();
  }

  param_test::SimLogin login;
  std::shared_ptr<CDeviceConnection> connection;
  std::unique_ptr<ParamManager> manager;
};

// The sizes of the last query the page made: {block, item}.
std::pair<size_t, size_t> LastQuerySizes() {
  DaDedTestCall call{};
  if (DaDedTestGetCall("DaDedQueryParam", -1, &call) == 1) {
    DaDedQueryParamRequest request;
    std::memcpy(&request, call.record, sizeof request);
    return {static_cast<size_t>(request.blockSize), static_cast<size_t>(request.itemSize)};
  }
  if (DaDedTestGetCall("DaDedQueryParamEx", -1, &call) == 1) {
    DaDedQueryParamExRequest request;
    std::memcpy(&request, call.record, sizeof request);
    return {static_cast<size_t>(request.blockSize), static_cast<size_t>(request.itemSize)};
  }
  return {0, 0};
}

// Zero records of those sizes whose size words all read kWrongSize.
std::vector<uint8_t> WrongSizedRecords(size_t blockSize, size_t itemSize, int items) {
  std::vector<uint8_t> bytes(blockSize + itemSize * static_cast<size_t>(items));
  if (blockSize >= 4) std::memcpy(bytes.data(), &kWrongSize, 4);
  for (int i = 0; itemSize >= 4 && i < items; ++i) {
    std::memcpy(bytes.data() + blockSize + itemSize * static_cast<size_t>(i), &kWrongSize, 4);
  }
  return bytes;
}

TEST_F(PageAnswerTest, RecordsGoBackWithTheirOwnSizes) {
  int setsTaken = 0;
  for (uint32_t page : manager->PageCodes()) {
    SCOPED_TRACE(page);
    DaDedTestSetParamAnswer(nullptr, 0, -1);
    DaDedTestClearCalls();
    manager->RunGet(page, 1000, "null\n");
    const auto [blockSize, itemSize] = LastQuerySizes();
    if (blockSize == 0 && itemSize == 0) continue;  // a page that queries nothing
    const std::vector<uint8_t> answer = WrongSizedRecords(blockSize, itemSize, 1);
    DaDedTestSetParamAnswer(answer.data(), static_cast<unsigned>(answer.size()), 1);
    const std::string text = manager->RunGet(page, 1000, "null\n");
    Json::Value parsed;
    ASSERT_TRUE(text == "err" || Json::Reader().parse(text, parsed, false)) << text;
    DaDedTestClearCalls();
    DaDedTestCall call{};
    if (text == "err" || manager->RunSetResult(page, 2000, text) != 1 ||
        DaDedTestGetCall("DaDedSetParam", -1, &call) != 1) {
      continue;  // refused, or a page whose set sends nothing
    }
    DaDedSetParamRequest request;
    std::memcpy(&request, call.record, sizeof request);
    DaDedTestParamRecords taken{};
    ASSERT_EQ(DaDedTestLastParamSet(request.type, &taken, nullptr, 0, nullptr, 0), 1);
    EXPECT_NE(taken.blockSize, kWrongSize);
    EXPECT_NE(taken.itemSize, kWrongSize);
    ++setsTaken;
  }
  EXPECT_GE(setsTaken, 10);  // the sets above did reach the device
}

// Every page's answers go to the page as they were written: each is the
// writer's own text, so the worker posts it without parsing it again, and
// the event carries the bytes a parse and a new writing would give.
TEST_F(PageAnswerTest, EveryAnswerIsPostedAsItWasWritten) {
  int answers = 0;
  for (uint32_t page : manager->PageCodes()) {
    for (int operation : {0, 300, 1000, 1100, 1200, 1300}) {
      SCOPED_TRACE(std::to_string(page) + " " + std::to_string(operation));
      const std::string text = manager->RunGet(page, operation, "null\n");
      if (text == "err" || text == "suc") continue;
      EXPECT_TRUE(IsWrittenParamJson(text)) << text;
      EXPECT_EQ(GetResultData(text), param_test::TreeResultData(text));
      ++answers;
    }
  }
  EXPECT_GE(answers, 50);
}

}  // namespace
