// The analytics rule records laid out again from their field lists, so that a
// test can build a golden record and the JSON a page must answer for it, and
// tell which bytes a set may touch.
#pragma once

#include <json/value.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/alarm_page_fixture.h"

namespace rule_test {

using alarm_test::Bytes;
using alarm_test::Rec;

constexpr int kHuman = 705;
constexpr int kFace = 706;
constexpr int kCounting = 707;
constexpr int kLine = 566;
constexpr int kZone = 703;
constexpr int kGoodsLost = 568;
constexpr int kShowIntell = 708;

constexpr uint8_t kReserved = 0xEE;

// How a get answers a line entry with negative coordinates.
enum class Negatives {
  kZeroEntryIfX1Negative,
  kZeroEachNegative,
};

struct Layout {
  size_t size;
  std::vector<std::pair<std::string, size_t>> bytes;  // byte-kind scalars
  std::pair<std::string, size_t> signedByte;          // empty key: none
  std::string linesKey;
  size_t linesAt;
  Negatives negatives;
  size_t exAt;       // "RecordChannel_EX"
  size_t matrixAt;   // "AlarmOutManagerEx"
  size_t enablesAt;  // "RuleRectEnable"; 0: none
};

// The layout of a rule page's record.
const Layout& LayoutOf(int page);
// The six rule pages.
const std::vector<int>& RulePages();

struct Line {
  int16_t x1, y1, x2, y2;
};

// Every field of its own value, reserved bytes kReserved, no negative
// coordinate: a get answers each field and a set of that answer sends back
// every byte. `variant` shifts the values so that records differ.
Rec GoldenRuleRecord(const Layout& layout, int variant = 0);
// The object a page answers for GoldenRuleRecord (without "ch").
Json::Value GoldenRuleJson(const Layout& layout, int variant = 0);
// Four golden records, variants 0 to 3.
std::vector<Bytes> GoldenRuleRecords(const Layout& layout);
// The page's answer for those four records.
std::string GoldenRuleText(const Layout& layout);

Rec& PutLine(Rec& r, const Layout& layout, int j, Line line);
Line LineAt(const Bytes& r, const Layout& layout, int j);

// Show intell: eight display values of their own.
Rec ShowIntellRecord(int variant);

// Every rule type (four golden records each) and the display options.
std::map<int, alarm_test::TypeRecords> AllRuleRecords();

}  // namespace rule_test
