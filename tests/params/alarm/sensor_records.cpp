/*
 * Builds the golden records the sensor page tests compare against. Each record type is filled from
 * its index by a formula, so fields differ from one another and from record to record, while
 * reserved bytes keep the kReserved fill the Rec was made with. Many gathers a run of such records
 * into plain byte vectors for the device and for comparison.
 */
#include "tests/params/alarm/sensor_records.h"

namespace alarm_test {
namespace {

// Only the low eight bits are kept, so formula values past 255 wrap: 250 + 6 gives 0.
uint8_t Byte(int v) { return static_cast<uint8_t>(v & 0xFF); }

template <class Make>
std::vector<Bytes> Many(int count, Make make) {
  std::vector<Bytes> out;
  for (int i = 0; i < count; ++i) out.push_back(make(i));
  return out;
}

}  // namespace

Rec IoRecord(int i) {
  Rec r(kIoSize, kReserved);
  r.U8(8, Byte(1 + i)).U8(9, Byte(2 + i)).U8(10, Byte(3 + i)).U8(11, Byte(4 + i));
  r.U32(12, 0x80000005u + static_cast<uint32_t>(i));
  r.U8(16, Byte(6 + i)).U8(17, Byte(7 + i)).U8(18, Byte(8 + i)).U8(19, Byte(9 + i));
  for (int j = 0; j < 16; ++j) r.U8(20 + j, Byte(100 + i + j));
  r.U8(36, Byte(130 + i)).U8(37, Byte(140 + i)).U8(38, Byte(150 + i)).U8(39, Byte(160 + i));
  // Each word has bit 31 set and counts 8 i + k, so record 1 word 3 holds 0x8000000B.
  for (int k = 0; k < 8; ++k) r.U32(40 + 4 * k, 0x80000000u + static_cast<uint32_t>(8 * i + k));
  r.U8(72, Byte(170 + i)).U8(73, Byte(180 + i)).U8(74, Byte(250 + i));
  return r;
}

std::vector<Bytes> IoRecords(int count) {
  return Many(count, [](int i) { return Bytes(IoRecord(i)); });
}

Rec NewIoRecord(int r) {
  Rec rec(kNewIoSize);
  // Bytes 0 to 3 are not written here; byte 4 of record 1 holds 7 * 4 + 3 = 31.
  for (size_t o = 4; o < kNewIoSize; ++o) rec.U8(o, Byte(static_cast<int>(7 * o) + 3 * r));
  return rec;
}

std::vector<Bytes> NewIoRecords(int count) {
  return Many(count, [](int r) { return Bytes(NewIoRecord(r)); });
}

Rec AbnormityItem(int i) {
  Rec r(kAbnormitySize, kReserved);
  r.U8(8, Byte(i));
  for (int k = 1; k < 6; ++k) r.U8(8 + k, Byte(10 * k + i));
  for (int j = 0; j < 16; ++j) r.U8(16 + j, Byte(60 + 16 * i + j));
  for (int k = 0; k < 96; ++k) r.U8(32 + k, Byte(100 + i + k));
  return r;
}

std::vector<Bytes> AbnormityItems() {
  return Many(5, [](int i) { return Bytes(AbnormityItem(i)); });
}

Bytes PtzBlock() {
  Bytes b(kPtzBlockSize, kReserved);
  for (int r = 0; r < 256; ++r) {
    // Row r column c sits at 8 + 256 r + c after the 8-byte head; row 1 column 2 holds 1 + 4 = 5.
    for (int c = 0; c < 256; ++c) b[8 + 256 * static_cast<size_t>(r) + c] = Byte(r + 2 * c);
  }
  return b;
}

Rec PtzItem(int i) {
  Rec r(kPtzItemSize, kReserved);
  for (int k = 0; k < 5; ++k) r.U8(8 + k, Byte(1 + i + k));
  for (int j = 0; j < 32; ++j) {
    // Three runs of 32 bytes, at 16, 48 and 80; only the first depends on the whole item index.
    r.U8(16 + j, Byte(32 * i + j)).U8(48 + j, Byte(200 + j)).U8(80 + j, Byte((i + j) % 2));
  }
  return r;
}

std::vector<Bytes> PtzItems(int count) {
  return Many(count, [](int i) { return Bytes(PtzItem(i)); });
}

}  // namespace alarm_test
