/*
 * Test helpers that shape what the simulated device reports: SetDevice rewrites the device class
 * and analog channel count in the connection's device information, and StoreOnDevice writes one
 * channel's record straight to the device, so the page's cache is left stale.
 */
#include "tests/params/channel/channel_page_fixture.h"

#include <cstring>

#include "params/core/channel_mask.h"
#include "platform/daded/DaDed.h"

namespace chan_test {

Rec& PutText(Rec& r, size_t at, const std::string& text) { return r.Text(at, text); }

void ChannelPageTest::SetDevice(int deviceClass, uint8_t analogChannels) {
  DeviceInfoRecord info = connection->DeviceInfo();
  // The class sits in the high byte of highType; the assertion checks the connection decodes it
  // back.
  info.highType = static_cast<decltype(info.highType)>(deviceClass << 8);
  info.analogChNum = analogChannels;
  connection->SetDeviceInfo(info);
  ASSERT_EQ(connection->DeviceClass(), deviceClass);
}

void ChannelPageTest::StoreOnDevice(int type, Bytes record, int channel) {
  const uint32_t word = MakeChannelMaskWord(channel);
  // Offset 4 carries the channel's mask word, which ties this single record to `channel`.
  std::memcpy(record.data() + 4, &word, 4);
  DaDedSetParamRequest request{};
  request.type = type;
  request.items = record.data();
  request.itemCount = 1;
  ASSERT_NE(DaDedSetParam(login.Handle(), &request), 0);
}

}  // namespace chan_test
