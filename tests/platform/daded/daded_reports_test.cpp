// Report subscriptions and injected statuses and reports reach the
// connection's callbacks, in order, with the profile's values.
#include <cstring>

#include "tests/platform/daded/daded_test_support.h"

namespace daded_test {
namespace {

// Subscription goes through the generic command call: the main command selects it and the sub
// command carries the report type; the tests expect 1 when it is taken and 0 when not.
int Subscribe(DaDedHandle handle, std::uint32_t report) {
  DaDedSimpleCmdRequest cmd{};
  cmd.mainCmd = DADED_CMD_REPORT_SUBSCRIBE;
  cmd.subCmd = report;
  return DaDedSimpleCmd(handle, &cmd);
}

// Copies record index out of a message whose records lie end to end, record i starting at i *
// sizeof(T); memcpy avoids reading a struct straight from the vector's bytes, which need not be
// aligned for it.
template <class T>
T RecordAt(const std::vector<std::uint8_t>& bytes, std::size_t index = 0) {
  T record;
  EXPECT_GE(bytes.size(), (index + 1) * sizeof record);
  std::memcpy(&record, bytes.data() + index * sizeof record, sizeof record);
  return record;
}

TEST_F(DaDedTest, SubscriptionsSendTheProfilesReportsInOrder) {
  const DaDedHandle handle = Login(&rec);
  ASSERT_TRUE(rec.WaitStatuses(1));
  // Subscribed as 611, 610, 612, 613; the messages must come in this same order, not sorted by
  // type.
  for (std::uint32_t report : {611u, 610u, 612u, 613u}) EXPECT_EQ(Subscribe(handle, report), 1);
  ASSERT_TRUE(rec.WaitMessages(4));
  ASSERT_EQ(DaDedTestWaitIdle(handle, kWaitMs), 1);
  // The lock is held from here on because messages is read directly; the idle wait above has let
  // any extra message arrive, so the count of 4 is exact.
  std::lock_guard lock(rec.mu);
  ASSERT_EQ(rec.messages.size(), 4u);

  const auto& [channelType, channels] = rec.messages[0];
  EXPECT_EQ(channelType, 611);
  // The built-in profile's channel report: eight records laid end to end.
  ASSERT_EQ(channels.size(), 8 * sizeof(DaDedChannelReportRecord));
  const auto first = RecordAt<DaDedChannelReportRecord>(channels, 0);
  EXPECT_EQ(first.size, sizeof(DaDedChannelReportRecord));  // the stride
  EXPECT_STREQ(first.curChnName, "Front door");
  EXPECT_STREQ(RecordAt<DaDedChannelReportRecord>(channels, 7).curChnName, "CH8");
  EXPECT_EQ(RecordAt<DaDedChannelReportRecord>(channels, 1).mdState, 1);

  const auto& [statusType, statusBytes] = rec.messages[1];
  EXPECT_EQ(statusType, 610);
  const auto status = RecordAt<DaDedStatusReportRecord>(statusBytes);
  EXPECT_EQ(statusBytes.size(), sizeof status);
  EXPECT_EQ(status.alarmTime.year, 2024);
  EXPECT_EQ(status.alarmTime.minute, 30);
  EXPECT_EQ(status.recordEnable, 255u);
  EXPECT_EQ(status.vLossStatus, 128u);
  EXPECT_EQ(status.hddStatus[0], 1);
  EXPECT_EQ(status.outputNum[1], 1);
  EXPECT_EQ(status.outputNum[2], 0);

  EXPECT_EQ(rec.messages[2].first, 612);
  EXPECT_EQ(rec.messages[3].first, 613);
}

// This profile has no ChannelNum, so its channel report holds nothing.
TEST_F(DaDedTest, DeviceWithoutAnalyticsIgnoresAnalyticsSubscriptions) {
  ASSERT_EQ(DaDedTestAddProfile(R"({"name":"plain","address":"plain","port":1,"userName":"u",
      "password":"p","deviceInfo":{"HighType":"0x400"}})",
                                nullptr, 0),
            1);
  const DaDedHandle handle = Login(&rec, {"plain", 1, "u", "p"});
  ASSERT_TRUE(rec.WaitStatuses(1));
  EXPECT_EQ(Subscribe(handle, 612), 1);
  EXPECT_EQ(Subscribe(handle, 611), 1);  // no channels: nothing to send
  EXPECT_EQ(Subscribe(handle, 610), 1);
  // The idle wait after the first message gives 612 and 611 their chance to send, so exactly one
  // message shows that neither did.
  ASSERT_TRUE(rec.WaitMessages(1));
  ASSERT_EQ(DaDedTestWaitIdle(handle, kWaitMs), 1);
  std::lock_guard lock(rec.mu);
  ASSERT_EQ(rec.messages.size(), 1u);
  EXPECT_EQ(rec.messages[0].first, 610);
}

TEST_F(DaDedTest, RefusedLoginTakesNoCommands) {
  const DaDedHandle handle = Login(&rec, {"127.0.0.1", 9000, "admin", "bad"});
  ASSERT_TRUE(rec.WaitStatuses(1));
  // A refused login keeps a nonzero handle, yet it takes no commands.
  EXPECT_EQ(Subscribe(handle, 610), 0);
}

TEST_F(DaDedTest, InjectedStatusesChangeTheLoginState) {
  const DaDedHandle handle = Login(&rec);
  ASSERT_TRUE(rec.WaitStatuses(1));
  DaDedDeviceInfoRecord info{};

  // Status 104 logs the connection out: device info and commands then fail until 101 comes back.
  ASSERT_EQ(DaDedTestInjectStatus(handle, 104), 1);
  ASSERT_EQ(DaDedTestWaitIdle(handle, kWaitMs), 1);
  EXPECT_EQ(DaDedGetDevInfo(handle, &info, sizeof info), 0);
  EXPECT_EQ(Subscribe(handle, 610), 0);

  ASSERT_EQ(DaDedTestInjectStatus(handle, 350), 1);  // neither in nor out
  ASSERT_EQ(DaDedTestInjectStatus(handle, 101), 1);
  ASSERT_EQ(DaDedTestWaitIdle(handle, kWaitMs), 1);
  EXPECT_EQ(DaDedGetDevInfo(handle, &info, sizeof info), 1);
  // Every injected status reaches the callback too, in order, after the login's own 101.
  EXPECT_EQ(rec.Statuses(), (std::vector<int>{101, 104, 350, 101}));
}

TEST_F(DaDedTest, InjectedReportArrivesAsGiven) {
  const DaDedHandle handle = Login(&rec);
  const std::uint8_t data[5] = {1, 2, 3, 4, 5};
  // Type and bytes pass through unchanged; a null pointer of length 0 arrives as an empty vector.
  ASSERT_EQ(DaDedTestInjectReport(handle, 65536 + 113, data, sizeof data), 1);
  ASSERT_EQ(DaDedTestInjectReport(handle, 300, nullptr, 0), 1);
  ASSERT_TRUE(rec.WaitMessages(2));
  std::lock_guard lock(rec.mu);
  EXPECT_EQ(rec.messages[0].first, 65536 + 113);
  EXPECT_EQ(rec.messages[0].second, std::vector<std::uint8_t>(data, data + 5));
  EXPECT_EQ(rec.messages[1].first, 300);
  EXPECT_TRUE(rec.messages[1].second.empty());
  EXPECT_EQ(DaDedTestInjectStatus(0xDEAD, 101), 0);  // unknown handle
}

TEST_F(DaDedTest, SavePasswordConnectionHasNoMessageCallback) {
  DaDedPasswordBlock block{};
  block.size = DADED_PASSWORD_BLOCK_SIZE;
  std::strcpy(block.password, "admin123");
  DaDedSavePasswordStartInfo info{};
  info.address = "127.0.0.1";
  info.port = 9000;
  info.user = &rec;
  info.statusCallback = RecordStatus;
  info.passwordBlock = &block;
  info.passwordBlockSize = sizeof block;
  const DaDedHandle handle = DaDedStartSavePasword(&info);
  ASSERT_TRUE(rec.WaitStatuses(1));
  // The subscription and the report are accepted, but with no message callback in info nothing is
  // recorded.
  EXPECT_EQ(Subscribe(handle, 610), 1);
  ASSERT_EQ(DaDedTestInjectReport(handle, 610, nullptr, 0), 1);
  ASSERT_EQ(DaDedTestWaitIdle(handle, kWaitMs), 1);
  std::lock_guard lock(rec.mu);
  EXPECT_TRUE(rec.messages.empty());
}

}  // namespace
}  // namespace daded_test
