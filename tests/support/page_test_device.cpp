/*
 * Builds and reads device parameter records for page tests against the simulated device library.
 * Rec writes little-endian fields into a byte record, and DeviceProfile turns a device's records
 * into the JSON profile that DaDedTestAddProfile loads. PageDeviceTest connects a ParamManager to
 * that profile, runs page gets and sets, and reads back what the device stored or last received.
 * During a test, CheckDirectText is the record-text observer: it compares each direct JSON text
 * with the tree writer, on the record itself and on randomised copies.
 */
#include "tests/support/page_test_device.h"

#include <json/json.h>

#include <atomic>
#include <cstring>
#include <random>
#include <utility>

#include "base/record_text.h"
#include "params/core/param_json.h"
#include "platform/daded/DaDedTestControl.h"

namespace page_test {
namespace {

// all holds itemCount records of itemSize bytes back to back; itemSize 8 and itemCount 3 give the
// slices [0,8), [8,16) and [16,24).
std::vector<Bytes> Split(const DaDedTestParamRecords& info, const Bytes& all) {
  std::vector<Bytes> out;
  for (uint32_t i = 0; i < info.itemCount; ++i) {
    out.emplace_back(all.begin() + i * info.itemSize, all.begin() + (i + 1) * info.itemSize);
  }
  return out;
}

}  // namespace

// The first four bytes hold the record's own size; Rec(12) starts with 0c 00 00 00.
Rec::Rec(size_t size, uint8_t fill) : m_bytes(size, fill) { U32(0, static_cast<uint32_t>(size)); }

Rec& Rec::U8(size_t at, uint8_t v) {
  // at() throws std::out_of_range for a write past the record's end.
  m_bytes.at(at) = v;
  return *this;
}

// Low byte first, and U32 builds on this, so every field is little-endian.
Rec& Rec::U16(size_t at, uint16_t v) {
  U8(at, static_cast<uint8_t>(v));
  return U8(at + 1, static_cast<uint8_t>(v >> 8));
}

Rec& Rec::U32(size_t at, uint32_t v) {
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

Rec& Rec::Cells(size_t table, int day, int first, int last, uint8_t v) {
  // Each day has 48 cells and last is inclusive: day 2 with cells 4 to 5 writes table+100 and
  // table+101.
  for (int k = first; k <= last; ++k) U8(table + static_cast<size_t>(day * 48 + k), v);
  return *this;
}

uint32_t Le32(const Bytes& r, size_t at) {
  uint32_t v = 0;
  // There is no bounds check, so at+4 must not exceed the record's size.
  std::memcpy(&v, r.data() + at, 4);
  return v;
}

uint16_t Le16(const Bytes& r, size_t at) {
  uint16_t v = 0;
  std::memcpy(&v, r.data() + at, 2);
  return v;
}

std::string Hex(const Bytes& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (uint8_t b : bytes) {
    // High nibble first: 0x3A becomes "3a".
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

Json::Value HexItems(const std::vector<Bytes>& records) {
  Json::Value items(Json::arrayValue);
  for (const Bytes& r : records) items.append(Hex(r));
  return items;
}

std::string Repeat(const std::string& text, size_t length) {
  std::string out;
  while (out.size() < length) out += text;
  return out.substr(0, length);
}

std::string Compact(const Json::Value& value) {
  Json::StreamWriterBuilder builder;
  // Empty indentation makes the writer put the whole value on one line.
  builder["indentation"] = "";
  return Json::writeString(builder, value);
}

Json::Value Parse(const std::string& text) {
  Json::Value value;
  // On failure the text goes into the test's message, and whatever was parsed is still returned.
  EXPECT_TRUE(ParseParamJson(text, value)) << text;
  return value;
}

DeviceProfile::DeviceProfile(std::string name, std::string address, uint32_t port, int channels)
    : name(std::move(name)), address(std::move(address)), port(port) {
  deviceInfo["ChannelNum"] = channels;
}

Json::Value DeviceProfile::ToJson() const {
  Json::Value profile(Json::objectValue);
  profile["name"] = name;
  profile["address"] = address;
  profile["port"] = port;
  // These match the "u" and "p" that Connect logs in with.
  profile["userName"] = "u";
  profile["password"] = "p";
  profile["deviceInfo"] = deviceInfo;
  for (const auto& [type, data] : params) {
    Json::Value& t = profile["params"][std::to_string(type)];
    if (!data.block.empty()) t["block"] = Hex(data.block);
    // listItems lets an empty list be sent as an empty array instead of being left out.
    if (!data.items.empty() || data.listItems) t["items"] = HexItems(data.items);
    if (!data.defaultBlock.empty()) t["defaults"]["block"] = Hex(data.defaultBlock);
    if (!data.defaultItems.empty()) t["defaults"]["items"] = HexItems(data.defaultItems);
  }
  // Members of extra come last, so they replace any key written above.
  for (const std::string& key : extra.getMemberNames()) profile[key] = extra[key];
  return profile;
}

namespace {

// What the tree gives for the same object: the writer the direct text must
// match byte for byte.
std::string TreeText(const RecordTable& table, std::span<const uint8_t> record,
                     const FieldContext& ctx, std::span<const ExtraMember> leading,
                     std::span<const ExtraMember> trailing) {
  Json::Value object(Json::objectValue);
  for (const ExtraMember& m : leading) object[m.key] = static_cast<Json::Int64>(m.value);
  // "<failed>" never equals a real JSON text, so a failure of the tree writer shows up as a
  // mismatch.
  if (!FieldsToJson(table, record, object, ctx)) return "<failed>";
  for (const ExtraMember& m : trailing) object[m.key] = static_cast<Json::Int64>(m.value);
  std::string text = WriteParamJson(object);
  text.pop_back();
  return text;
}

// Every record a page answers through the direct writer is checked against
// the tree, and so are random records of the same table: texts with quotes,
// control and non-ASCII bytes, any numbers, any run-time counts.
void CheckDirectText(const RecordTable& table, std::span<const uint8_t> record,
                     const FieldContext& ctx, std::span<const ExtraMember> leading,
                     std::span<const ExtraMember> trailing, std::string_view text) {
  EXPECT_EQ(text, TreeText(table, record, ctx, leading, trailing));
  // Each call takes the next seed, so the data is the same on every run but different for each
  // checked record.
  static std::atomic<unsigned> seed{1};
  std::mt19937 random(seed++);
  constexpr uint8_t kOdd[] = {'"', '\\', '/', '\n', 0x01, 0x1F, 0x7F, 0x80, 0xC3, 0xA9, 0xFF, 0xE4};
  Bytes bytes(record.begin(), record.end());
  for (int round = 0; round < 8; ++round) {
    for (uint8_t& b : bytes) {
      // Three in ten bytes are zero, four in ten are printable ASCII (0x20 to 0x7E), two in ten
      // come from kOdd and one in ten is any byte.
      const unsigned pick = random() % 10;
      b = pick < 3   ? 0
          : pick < 7 ? static_cast<uint8_t>(0x20 + random() % 0x5F)
          : pick < 9 ? kOdd[random() % std::size(kOdd)]
                     : static_cast<uint8_t>(random());
    }
    FieldContext mixed = ctx;
    // Each run-time count keeps its value one time in three; otherwise it becomes a count from 0
    // to 39.
    for (uint32_t& count : mixed.counts) count = random() % 3 == 0 ? count : random() % 40;
    std::string direct;
    // ASSERT in a void function returns from it, so the first failing round ends the check.
    ASSERT_TRUE(FieldsToJsonText(table, bytes, mixed, direct, leading, trailing));
    ASSERT_EQ(direct, TreeText(table, bytes, mixed, leading, trailing)) << "round " << round;
  }
}

}  // namespace

void PageDeviceTest::SetUp() {
  // The observer is installed before the device library starts and is removed only after it is
  // released in TearDown.
  SetRecordTextObserver(&CheckDirectText);
  DaDedTestReset();
  ASSERT_NE(DaDedInit(), 0);
}

void PageDeviceTest::TearDown() {
  // The manager and the connection are released before DaDedRelease.
  manager.reset();
  connection.reset();
  DaDedRelease();
  SetRecordTextObserver(nullptr);
}

void PageDeviceTest::Connect(const DeviceProfile& profile, bool readInfo) {
  char error[256] = {};
  // The profile must be loaded into the simulated library before the login can find its address
  // and port.
  ASSERT_EQ(DaDedTestAddProfile(Compact(profile.ToJson()).c_str(), error, sizeof error), 1)
      << error;
  const char* address = profile.address.c_str();
  ASSERT_TRUE(login.Start(address, profile.port, "u", "p"));
  connection = std::make_shared<CDeviceConnection>(address, profile.port, "u", "p", 1, 0, -1);
  connection->SetLoginHandle(login.Handle());
  // Without readInfo the connection has no device info set.
  if (readInfo) {
    DeviceInfoRecord info{};
    ASSERT_NE(DaDedGetDevInfo(login.Handle(), &info, sizeof info), 0);
    connection->SetDeviceInfo(info);
  }
  manager = std::make_unique<ParamManager>();
  manager->SetCurrentConnection(connection);
}

std::string PageDeviceTest::Get(uint32_t page, int operation, const std::string& param) {
  return manager->RunGet(page, operation, param);
}

Json::Value PageDeviceTest::GetJson(uint32_t page, int operation) {
  const std::string text = Get(page, operation);
  // An answer of "err" fails the test but is still handed to Parse.
  EXPECT_NE(text, "err");
  return Parse(text);
}

int PageDeviceTest::Set(uint32_t page, const std::string& text, int operation) {
  return manager->RunSetResult(page, operation, text);
}

bool PageDeviceTest::LastSetOf(int type, Sent& sent) {
  DaDedTestParamRecords info{};
  // The first call, with no buffers, only fills in the sizes; the second copies into buffers of
  // exactly those sizes.
  if (DaDedTestLastParamSet(type, &info, nullptr, 0, nullptr, 0) != 1) return false;
  sent.block.assign(info.blockSize, 0);
  // size_t{} makes the product of size and count in size_t width instead of 32 bits.
  Bytes all(size_t{info.itemSize} * info.itemCount);
  DaDedTestLastParamSet(type, &info, sent.block.data(), static_cast<unsigned>(sent.block.size()),
                        all.data(), static_cast<unsigned>(all.size()));
  sent.items = Split(info, all);
  return true;
}

Sent PageDeviceTest::StoredOf(const char* profile, int type) {
  DaDedTestParamRecords info{};
  // An unknown profile or type gives an empty Sent, with no block and no items.
  if (DaDedTestGetParamRecords(profile, type, 0, &info, nullptr, 0, nullptr, 0) != 1) return {};
  Sent stored;
  stored.block.assign(info.blockSize, 0);
  Bytes all(size_t{info.itemSize} * info.itemCount);
  DaDedTestGetParamRecords(profile, type, 0, &info, stored.block.data(),
                           static_cast<unsigned>(stored.block.size()), all.data(),
                           static_cast<unsigned>(all.size()));
  stored.items = Split(info, all);
  return stored;
}

uint32_t PageDeviceTest::SetCountOf(const char* profile, int type) {
  DaDedTestParamRecords info{};
  // 0 both when the device has no records of that type and when it never received a set.
  if (DaDedTestGetParamRecords(profile, type, 0, &info, nullptr, 0, nullptr, 0) != 1) return 0;
  return info.setCount;
}

}  // namespace page_test
