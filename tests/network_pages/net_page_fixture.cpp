/*
 * Builds a simulated device from per-type records, drives network pages against it through a
 * ParamManager, and reads back what the device took. StartDevice turns each TypeRecords into hex
 * strings in a JSON profile and registers the profile with the test control layer. It then starts
 * the simulated login and hands its handle to a connection that the manager uses. Get and Set go
 * through that manager. LastSet, StoredBlock and SetCount ask the control layer twice: once for
 * sizes, then again to fill the buffers. StartDevice must run after SetUp and before any Get or
 * Set.
 */
#include "tests/network_pages/net_page_fixture.h"

#include <json/json.h>

#include <cstring>

#include "params/core/param_json.h"
#include "platform/daded/DaDedTestControl.h"

namespace net_test {
namespace {

constexpr char kProfile[] = "netdev";
constexpr char kAddress[] = "127.0.0.9";
constexpr uint32_t kPort = 9300;

// Two lowercase digits per byte, high nibble first, so the byte 0xA5 becomes "a5".
std::string Hex(const Bytes& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (uint8_t b : bytes) {
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

}  // namespace

Rec& Rec::U8(size_t at, uint8_t v) {
  // at() throws std::out_of_range for an offset past the record, so a builder call outside the
  // record fails the test instead of growing the record.
  m_bytes.at(at) = v;
  return *this;
}

Rec& Rec::U16(size_t at, uint16_t v) {
  // Little-endian: 0x1234 written at 4 puts 0x34 at byte 4 and 0x12 at byte 5.
  U8(at, static_cast<uint8_t>(v));
  return U8(at + 1, static_cast<uint8_t>(v >> 8));
}

Rec& Rec::U32(size_t at, uint32_t v) {
  // Built from two U16 writes, so 0x11223344 lands as the bytes 44 33 22 11.
  U16(at, static_cast<uint16_t>(v));
  return U16(at + 2, static_cast<uint16_t>(v >> 16));
}

Rec& Rec::Fill(size_t at, size_t count, uint8_t v) {
  for (size_t i = 0; i < count; ++i) U8(at + i, v);
  return *this;
}

Rec& Rec::Text(size_t at, const std::string& text) {
  for (size_t i = 0; i < text.size(); ++i) U8(at + i, static_cast<uint8_t>(text[i]));
  return *this;
}

uint32_t Le32(const Bytes& r, size_t at) {
  uint32_t v = 0;
  // Reads the four bytes in the host's byte order.
  std::memcpy(&v, r.data() + at, 4);
  return v;
}

std::string Slice(const Bytes& r, size_t at, size_t n) {
  return std::string(r.begin() + static_cast<long>(at), r.begin() + static_cast<long>(at + n));
}

std::string Repeat(char c, size_t n) { return std::string(n, c); }

Json::Value Parse(const std::string& text) {
  Json::Value value;
  EXPECT_TRUE(ParseParamJson(text, value)) << text;
  return value;
}

std::string Compact(const Json::Value& value) {
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "";
  return Json::writeString(builder, value);
}

void NetPageTest::SetUp() {
  DaDedTestReset();
  ASSERT_NE(DaDedInit(), 0);
}

void NetPageTest::TearDown() {
  // The manager goes first, then the connection it shares, and only then is the simulated device
  // released.
  manager.reset();
  connection.reset();
  DaDedRelease();
}

void NetPageTest::StartDevice(const std::map<int, TypeRecords>& records) {
  Json::Value profile(Json::objectValue);
  profile["name"] = kProfile;
  profile["address"] = kAddress;
  profile["port"] = kPort;
  profile["userName"] = "u";
  profile["password"] = "p";
  profile["deviceInfo"]["ChannelNum"] = 4;
  // Each type goes under "params" keyed by its decimal string; an empty block, items list or
  // default block is left out of the profile.
  for (const auto& [type, set] : records) {
    Json::Value& t = profile["params"][std::to_string(type)];
    if (!set.block.empty()) t["block"] = Hex(set.block);
    if (!set.items.empty()) {
      t["items"] = Json::Value(Json::arrayValue);
      for (const Bytes& item : set.items) t["items"].append(Hex(item));
    }
    if (!set.defaultBlock.empty()) t["defaults"]["block"] = Hex(set.defaultBlock);
  }
  char error[256] = {};
  ASSERT_EQ(DaDedTestAddProfile(Compact(profile).c_str(), error, sizeof error), 1) << error;
  ASSERT_TRUE(login.Start(kAddress, kPort, "u", "p"));
  connection = std::make_shared<CDeviceConnection>(kAddress, kPort, "u", "p", 1, 0, -1);
  connection->SetLoginHandle(login.Handle());
  manager = std::make_unique<ParamManager>();
  manager->SetCurrentConnection(connection);
}

std::string NetPageTest::Get(uint32_t page, int operation, const std::string& param) {
  return manager->RunGet(page, operation, param);
}

Json::Value NetPageTest::GetJson(uint32_t page, int operation) {
  const std::string text = Get(page, operation);
  // A non-fatal check, so the text is still parsed and a failed get shows up twice.
  EXPECT_NE(text, "err");
  return Parse(text);
}

int NetPageTest::Set(uint32_t page, const std::string& text) {
  return manager->RunSetResult(page, 2000, text);
}

SetRecords NetPageTest::LastSet(int type) {
  DaDedTestParamRecords info{};
  // This first call only fills in the sizes; no recorded set gives an empty SetRecords.
  if (DaDedTestLastParamSet(type, &info, nullptr, 0, nullptr, 0) != 1) return {};
  SetRecords out;
  out.block.resize(info.blockSize);
  // All items arrive in one buffer; with itemSize 128 and itemCount 5 that is 640 bytes, and item
  // i is the range [128i, 128(i+1)).
  Bytes all(size_t{info.itemSize} * info.itemCount);
  DaDedTestLastParamSet(type, &info, out.block.data(), static_cast<unsigned>(out.block.size()),
                        all.data(), static_cast<unsigned>(all.size()));
  for (uint32_t i = 0; i < info.itemCount; ++i) {
    out.items.emplace_back(all.begin() + i * info.itemSize, all.begin() + (i + 1) * info.itemSize);
  }
  return out;
}

Bytes NetPageTest::StoredBlock(int type) {
  DaDedTestParamRecords info{};
  if (DaDedTestGetParamRecords(kProfile, type, 0, &info, nullptr, 0, nullptr, 0) != 1) return {};
  Bytes block(info.blockSize);
  DaDedTestGetParamRecords(kProfile, type, 0, &info, block.data(),
                           static_cast<unsigned>(block.size()), nullptr, 0);
  return block;
}

uint32_t NetPageTest::SetCount(int type) {
  DaDedTestParamRecords info{};
  // Zero both when the type has no records and when it was never set.
  if (DaDedTestGetParamRecords(kProfile, type, 0, &info, nullptr, 0, nullptr, 0) != 1) return 0;
  return info.setCount;
}

}  // namespace net_test
