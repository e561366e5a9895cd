// The IP channel page run through a parameter manager against a simulated
// recorder whose channel records a test lays down byte by byte and whose
// network holds the cameras a test lists.
#pragma once

#include <json/value.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "params/channel/ipc_set.h"
#include "tests/support/page_test_device.h"

namespace ipc_test {

using page_test::Bytes;
using page_test::Compact;
using page_test::Le32;
using page_test::Parse;
using page_test::Rec;
using page_test::Repeat;

constexpr uint32_t kPage = 530;
constexpr int kChannelType = 530;
constexpr int kReaddressType = 848;
constexpr size_t kRecordSize = 456;
constexpr char kProfile[] = "ipcdev";

using Octets = std::array<uint8_t, 4>;

// A channel record as the recorder delivers it: size, the channel word of
// `channel`, the address octets and text, the port and the enable byte.
Rec ChannelRecord(int channel, Octets address = {}, uint32_t port = 0, uint8_t enable = 0);
// One camera of the recorder's network by its profile keys.
Json::Value Camera(const std::string& address, uint32_t port, const std::string& kind = "IPC",
                   const std::string& password = "pw");

class IpcPageTest : public page_test::PageDeviceTest {
 protected:
  // A recorder of `channels` channels holding `records` for type 530 (none:
  // the recorder keeps its own, from `ipChannels`) and `cameras` on its
  // network.
  void Start(const std::vector<Bytes>& records, const Json::Value& cameras = Json::Value(),
             int channels = 4, const Json::Value& ipChannels = Json::Value());

  IPCSet& Page();
  std::string List() { return Get(kPage, 1000); }
  std::string Search() { return Get(kPage, 1100); }
  int SetText(const std::string& text) { return Set(kPage, text); }
  int SetJson(int type, const Json::Value& data);

  // The records of the last set of the type the device took (empty: none).
  std::vector<Bytes> LastSet(int type);
  uint32_t SetCount(int type) { return SetCountOf(kProfile, type); }
  // The channel records the recorder holds now.
  std::vector<Bytes> Stored() { return StoredOf(kProfile, kChannelType).items; }

  // The "IPAddr" of every camera a search answers, in order.
  std::vector<std::string> SearchAddresses();
};

}  // namespace ipc_test
