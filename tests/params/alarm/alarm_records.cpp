/*
 * Builds golden byte records for the alarm pages with Rec, a builder whose setters chain and write
 * at byte offsets. Records made with kReserved start fully reserved, so only the bytes a builder
 * writes hold field values. DetectionBase lays out the fields that motion and PIR records share.
 * The block, rectangle and plain variants then set the mode byte at 52 and the area from 72.
 * Flood, sound and lens records follow their own layouts. AllAlarmRecords puts them on one device
 * keyed by page number, with current records first and default records second; only the sound page
 * has defaults.
 */
#include "tests/params/alarm/alarm_records.h"

namespace alarm_test {
namespace {

// The PIR record is 32 bytes longer, room for eight pairs of 16-bit points starting at 440.
constexpr size_t kMotionSize = 440;
constexpr size_t kPirSize = 472;

size_t SizeOf(Detector kind) { return kind == Detector::kMotion ? kMotionSize : kPirSize; }

// Everything but the area and the mode bytes.
Rec DetectionBase(Detector kind) {
  // Byte 52 (mode) and the area from 72 are left reserved for the callers to fill.
  Rec r(SizeOf(kind), kReserved);
  r.U8(8, 4).U8(9, 1).U8(10, 1).U8(11, 20).U32(12, 0x80000001u);
  r.U8(16, 30).U8(17, 1).U8(18, 1).U8(19, 0);
  // Bytes 20 to 51 hold 224 to 255, one distinct value each.
  for (int k = 0; k < 32; ++k) r.U8(20 + k, static_cast<uint8_t>(224 + k));
  r.U8(53, 22).U8(54, 1).U8(55, 10).U8(56, 1).U8(57, 0).Fill(58, 14, 0x77);
  // Bytes 272 to 279 hold 1 to 8.
  for (int k = 0; k < 8; ++k) r.U8(272 + k, static_cast<uint8_t>(1 + k));
  if (kind == Detector::kMotion) {
    // Motion carries the count on: byte 280 gets 9 and byte 288 gets 17.
    for (int k = 8; k <= 16; ++k) r.U8(272 + k, static_cast<uint8_t>(1 + k));  // 280 to 288
  } else {
    // PIR writes only these four of the same bytes, with motion's values (offset − 271). Bytes
    // 281, 282 and 286 to 288 stay reserved.
    r.U8(280, 9).U8(283, 12).U8(284, 13).U8(285, 14);
    const uint16_t points[8][2] = {{0, 0},     {704, 0}, {704, 576}, {0, 576},
                                   {352, 288}, {1, 2},   {65535, 7}, {9, 9}};
    // Point n has x at 440 + 4n and y at 442 + 4n. Point 2 is (704, 576), and 65535 exercises the
    // full unsigned 16-bit range.
    for (int n = 0; n < 8; ++n) r.U16(440 + 4 * n, points[n][0]).U16(442 + 4 * n, points[n][1]);
  }
  // An all-ones first word and a top-bit-only last word catch any signed reading of these words.
  const uint32_t ex[8] = {0xFFFFFFFFu, 2, 0, 0, 0, 0, 0, 0x80000000u};
  for (int k = 0; k < 8; ++k) r.U32(312 + 4 * k, ex[k]);
  // Bytes 344 to 439 hold 0 to 95 and end exactly where PIR's points begin.
  for (int k = 0; k < 96; ++k) r.U8(344 + k, static_cast<uint8_t>(k));
  return r;
}

// Writes 200 cells from the offset: cells 0 and 1 hold 1 and 2, cells 2 to 39 hold 0, and cell k
// from 40 on holds k.
void BlockCells(Rec& r, size_t at) {
  r.Fill(at, 40, 0).U8(at, 1).U8(at + 1, 2);
  for (int k = 40; k < 200; ++k) r.U8(at + k, static_cast<uint8_t>(k));
}

}  // namespace

// Builds the same 200 cells as BlockCells does, as the page's JSON array.
std::string BlockJson() {
  std::vector<long long> cells(200, 0);
  cells[0] = 1;
  cells[1] = 2;
  for (int k = 40; k < 200; ++k) cells[k] = k;
  return Numbers(cells, 200);
}

Rec DetectionBlockRecord(Detector kind) {
  Rec r = DetectionBase(kind);
  r.U8(52, 18);
  BlockCells(r, 72);
  return r;
}

Rec DetectionRectRecord(Detector kind) {
  Rec r = DetectionBase(kind);
  // Byte 53 is cleared here, overriding the 22 that DetectionBase wrote.
  r.U8(52, 201).U8(53, 0);
  r.U8(72, 1).U8(73, 1).U8(74, 0).U8(75, 0);
  const int16_t rects[4][4] = {
      {-5, 20, 300, 200}, {400, 300, 200, 150}, {0, 0, 0, 0}, {0, 0, 0, 0}};
  for (int j = 0; j < 4; ++j) {
    // Each rectangle takes 8 bytes as x, y, w, h from 76. Negative values are stored as their
    // 16-bit pattern, so -5 becomes 0xFFFB.
    for (int f = 0; f < 4; ++f) r.U16(76 + 8 * j + 2 * f, static_cast<uint16_t>(rects[j][f]));
  }
  // Bytes 108 to 111 give the four rectangle sensitivities, so rectangle 1 has 5.
  r.U8(108, 3).U8(109, 5).U8(110, 0).U8(111, 0).Fill(112, 160, 0x5A);
  return r;
}

Rec DetectionPlainRecord(Detector kind, int i) {
  // Plain records start without the reserved fill. Byte 8 is 10 + i, so channel 2 holds 12.
  Rec r(SizeOf(kind));
  r.U8(8, static_cast<uint8_t>(10 + i)).U8(52, 18).U8(53, 22);
  return r;
}

std::vector<Bytes> DetectionRecords(Detector kind) {
  std::vector<Bytes> out{DetectionBlockRecord(kind), DetectionRectRecord(kind)};
  for (int i = 2; i < 8; ++i) out.push_back(DetectionPlainRecord(kind, i));
  return out;
}

Rec FloodBlockRecord() {
  Rec r(624, kReserved);
  r.U8(8, 60).U8(9, 1).U8(10, 80).U8(11, 1).U8(12, 2).U8(13, 18).U8(14, 22).U8(15, 4);
  // The schedule is 7 days × 48 cells from byte 16. Day 1 marks only cells 0 and 47, which gives
  // FloodLo 1 and FloodHi 32768.
  r.Fill(16, 336, 0)
      .Cells(16, 0, 36, 47)
      .Cells(16, 1, 0, 0)
      .Cells(16, 1, 47, 47)
      .Cells(16, 2, 0, 47);
  // The block area takes bytes 400 to 599.
  BlockCells(r, 400);
  r.U8(600, 10).U8(601, 30).U8(602, 1).U8(603, 1).U8(604, 1).U8(605, 6).U8(606, 1);
  return r;
}

Rec FloodRectRecord() {
  Rec r(624, kReserved);
  // Byte 13 = 202 selects rectangles. Bytes 9, 11, 12 and 14 are not written and stay reserved.
  r.U8(8, 30).U8(10, 50).U8(13, 202).U8(15, 3);
  r.Fill(16, 336, 0).Cells(16, 6, 16, 39);
  // The area is pre-filled with 0x5A, so area cell 199 (byte 599) still reads 0x5A after the
  // rectangle fields are written.
  r.Fill(400, 200, 0x5A).U8(400, 1).U8(401, 1).U8(402, 0).U8(403, 0);
  const int16_t rects[4][4] = {{100, 50, 200, 150}, {-1, -2, 3, 4}, {0, 0, 0, 0}, {0, 0, 0, 0}};
  for (int j = 0; j < 4; ++j) {
    for (int f = 0; f < 4; ++f) r.U16(404 + 8 * j + 2 * f, static_cast<uint16_t>(rects[j][f]));
  }
  // Bytes 436 to 439 are the four rectangle sensitivities.
  r.U8(436, 4).U8(437, 2).U8(438, 0).U8(439, 0);
  r.U8(600, 5).U8(601, 0).U8(602, 0).U8(603, 1).U8(604, 0).U8(605, 0).U8(606, 0);
  return r;
}

std::vector<Bytes> FloodRecords() {
  std::vector<Bytes> out{FloodBlockRecord(), FloodRectRecord()};
  for (int i = 2; i < 8; ++i)
    out.push_back(Rec(624).U8(13, 18).U8(14, 22).U8(15, static_cast<uint8_t>(i)));
  return out;
}

Rec SoundRecord(uint8_t intensity) {
  Rec r(664, kReserved);
  for (int k = 0; k < 13; ++k) r.U8(8 + k, static_cast<uint8_t>(k + 1));
  // Bytes 8 to 20 first hold 1 to 13, and then byte 10 is replaced by the intensity.
  r.U8(10, intensity);
  r.Fill(24, 336, 0);
  // Every day is active in cells 16 to 39, from a table at 24 that ends at 359.
  for (int d = 0; d < 7; ++d) r.Cells(24, d, 16, 39);
  const uint32_t channels[8] = {0xFFFFFFFFu, 1, 0, 0, 0, 0, 0, 0x80000000u};
  for (int k = 0; k < 8; ++k) r.U32(408 + 4 * k, channels[k]);
  r.U8(440, 1).U8(441, 1);
  return r;
}

std::vector<Bytes> SoundRecords(uint8_t intensity) {
  std::vector<Bytes> out;
  // Channel i gets intensity + i, so SoundRecords(50) gives 57 on channel 7. The cast wraps modulo
  // 256.
  for (int i = 0; i < 8; ++i) out.push_back(SoundRecord(static_cast<uint8_t>(intensity + i)));
  return out;
}

Rec LensRecord(int i) {
  Rec r(72, kReserved);
  // Record i holds 10i + 1 to 10i + 10, so record 2 holds 21 to 30.
  for (int k = 0; k < 10; ++k) r.U8(8 + k, static_cast<uint8_t>(10 * i + k + 1));
  for (int k = 0; k < 8; ++k)
    r.U32(24 + 4 * k, k == 0 ? 0xFFFFFFFFu : static_cast<uint32_t>(k * i));
  return r;
}

std::vector<Bytes> LensRecords(int count) {
  std::vector<Bytes> out;
  for (int i = 0; i < count; ++i) out.push_back(LensRecord(i));
  return out;
}

std::map<int, TypeRecords> AllAlarmRecords() {
  // The lens page gets four records; every other page gets eight.
  return {{kMotion, {DetectionRecords(Detector::kMotion), {}}},
          {kPir, {DetectionRecords(Detector::kPir), {}}},
          {kFlood, {FloodRecords(), {}}},
          {kSound, {SoundRecords(50), SoundRecords(20)}},
          {kLens, {LensRecords(4), {}}}};
}

// Range(2, 5) gives "[2,3,4]", and from ≥ to gives "[]".
std::string Range(int from, int to) {
  std::string out = "[";
  for (int k = from; k < to; ++k) {
    if (k != from) out += ",";
    out += std::to_string(k);
  }
  return out + "]";
}

}  // namespace alarm_test
