// Golden records of the alarm pages: every field holds a value of its own,
// reserved bytes hold 0xEE, so a get shows each field and a set that sends
// back the answered JSON must reproduce every byte.
#pragma once

#include <string>

#include "tests/support/alarm_page_fixture.h"

namespace alarm_test {

constexpr int kMotion = 516;
constexpr int kPir = 723;
constexpr int kFlood = 838;
constexpr int kSound = 861;
constexpr int kLens = 592;

enum class Detector { kMotion, kPir };

// Block mode ("MbRow" 18): cells 0 and 1 are 1 and 2, cells 2 to 39 are 0,
// cell k from 40 on is k. AlarmOutManager bytes past the first two are 0x77.
Rec DetectionBlockRecord(Detector kind);
// The area of the block mode record as the page gives it.
std::string BlockJson();
// Rectangle mode ("MbRow" 201); bytes 112 to 271 of the area are 0x5A.
Rec DetectionRectRecord(Detector kind);
// A plain record of channel i.
Rec DetectionPlainRecord(Detector kind, int i);
// Channels 0 (block), 1 (rectangles) and 2 to 7 (plain).
std::vector<Bytes> DetectionRecords(Detector kind);

// "MbRow" 18, schedule of day 0 18:00 to 24:00, day 1 cells 0 and 47, day 2
// all day, and block cells as the detection record's.
Rec FloodBlockRecord();
// "MbRow" 202 with two rectangles; day 6 08:00 to 20:00.
Rec FloodRectRecord();
std::vector<Bytes> FloodRecords();

// Armed 08:00 to 20:00 every day.
Rec SoundRecord(uint8_t intensity);
std::vector<Bytes> SoundRecords(uint8_t intensity);

Rec LensRecord(int i);
std::vector<Bytes> LensRecords(int count);

// Every alarm type on one device.
std::map<int, TypeRecords> AllAlarmRecords();

// "[from, ..., to - 1]".
std::string Range(int from, int to);

}  // namespace alarm_test
