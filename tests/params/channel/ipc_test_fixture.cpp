/*
 * Builds the simulated recorder for the IP channel page tests and reads back what the page sent to
 * it. ChannelRecord and Camera make the raw channel record and the network entry that a test
 * passes to IpcPageTest::Start. Start puts them into a device profile and connects. The other
 * methods then drive page 530 through the base fixture's Get and Set and its log of sets.
 */
#include "tests/params/channel/ipc_test_fixture.h"

#include <cstdio>

#include "params/core/channel_mask.h"
#include "params/core/param_json.h"

namespace ipc_test {

Rec ChannelRecord(int channel, Octets address, uint32_t port, uint8_t enable) {
  Rec r(kRecordSize);
  r.U32(4, MakeChannelMaskWord(channel)).U32(12, port).U8(90, enable);
  for (size_t i = 0; i < 4; ++i) r.U8(8 + i, address[i]);
  if (address != Octets{}) {
    char text[16];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", address[0], address[1], address[2], address[3]);
    r.Text(328, text);
  }
  return r;
}

Json::Value Camera(const std::string& address, uint32_t port, const std::string& kind,
                   const std::string& password) {
  Json::Value c(Json::objectValue);
  c["IPAddr"] = address;
  c["port"] = port;
  c["kind"] = kind;
  c["UserName"] = "admin";
  c["UserPW"] = password;
  return c;
}

void IpcPageTest::Start(const std::vector<Bytes>& records, const Json::Value& cameras, int channels,
                        const Json::Value& ipChannels) {
  page_test::DeviceProfile profile(kProfile, "127.0.0.9", 9300, channels);
  profile.deviceInfo["UserKey"] = "0x0BADCAFE";
  // Only a non-empty list replaces the profile's type-530 items.
  if (!records.empty()) {
    page_test::TypeData& data = profile.params[kChannelType];
    data.items = records;
  }
  if (!cameras.isNull()) profile.extra["ipCameras"] = cameras;
  if (!ipChannels.isNull()) profile.extra["ipChannels"] = ipChannels;
  Connect(profile);
}

IPCSet& IpcPageTest::Page() { return *dynamic_cast<IPCSet*>(manager->FindPage(kPage)); }

int IpcPageTest::SetJson(int type, const Json::Value& data) {
  Json::Value set(Json::objectValue);
  set["type"] = type;
  set["data"] = data;
  return Set(kPage, WriteParamJson(set));
}

std::vector<Bytes> IpcPageTest::LastSet(int type) {
  page_test::Sent sent;
  if (!LastSetOf(type, sent)) return {};
  return sent.items;
}

std::vector<std::string> IpcPageTest::SearchAddresses() {
  std::vector<std::string> out;
  const std::string text = Search();
  // A failed search comes back as a single "err" entry instead of being parsed.
  if (text == "err") return {"err"};
  for (const Json::Value& camera : Parse(text)) out.push_back(camera["IPAddr"].asString());
  return out;
}

}  // namespace ipc_test
