// The records of the analytics rule pages, each described once: the line
// entry that places a rule in the 704 x 576 picture, and the 424- and
// 432-byte rule records with their linkage. Coordinates pass between record
// and JSON unscaled and unchecked; the overlay editors work in the same space.
#pragma once

#include <cstdint>

#include "base/record_fields.h"

// One line (or pair of points) of a rule.
struct RuleLineEntry {
  int16_t x1;
  int16_t y1;
  int16_t x2;
  int16_t y2;
};
static_assert(sizeof(RuleLineEntry) == 8);

// Human and face detection (705, 706): the rule's lines under "RuleRect".
extern const RecordTable kDetectionRuleRecord;
// People counting (707): the detection record with a second rule type, its
// lines under "RuleLine".
extern const RecordTable kPeopleCountingRuleRecord;
// Line crossing and zone intrusion (566, 703).
extern const RecordTable kPerimeterRuleRecord;
// Object left and lost (568): up to 8 areas with an enable byte each, and
// the alarm trigger time.
extern const RecordTable kGoodsLostRuleRecord;
