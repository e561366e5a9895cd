// Channel pages run through a parameter manager against a simulated device
// whose records a test lays down byte by byte (the alarm pages' fixture),
// plus the device-information words these pages read.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "tests/support/alarm_page_fixture.h"

namespace channel_test {

using alarm_test::Bytes;
using alarm_test::Compact;
using alarm_test::Le16;
using alarm_test::Le32;
using alarm_test::Parse;
using alarm_test::Rec;
using alarm_test::TypeRecords;

// [{"item":a},{"item":b},...] of `count` entries, the rest 0.
std::string Items(std::initializer_list<long long> given, size_t count = 8);

// An encoding record with every field distinct from its neighbours, reserved
// bytes included; `tag` changes the set fields so records can be told apart.
Rec GoldenEncode(uint8_t tag = 0);
// Its JSON keys shared by every encoding page (no "ch").
std::string GoldenEncodeCommonJson(uint8_t tag = 0);

// Merges the members of `extra` (an object text) into `base` (an object text).
Json::Value Merge(const std::string& base, const std::string& extra);

class ChannelPageTest : public alarm_test::AlarmPageTest {
 protected:
  void SetDeviceWords(uint32_t pageControl, uint8_t videoFormat);
  // The text of a set that was refused must leave the device untouched.
  void ExpectRefused(uint32_t page, const std::string& text, int type, int operation = 2000);
};

}  // namespace channel_test
