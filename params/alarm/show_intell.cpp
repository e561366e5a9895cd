/*
 * Serves the read-only analytics display page. Every field in its table is get only, and the class
 * overrides only GetAll, which answers through ListGetAll with the page's own record list.
 */
#include "params/alarm/show_intell.h"

#include "params/core/page_patterns.h"

namespace {

using namespace fields;

// 4 to 7 and 37 on are reserved. The page never sets, so every field is read only.
constexpr FieldDesc kFields[] = {
    U32("FunSwitchDisplay", 8).GetOnly(), U32("RecordDisplay", 12).GetOnly(),
    U32("EmailDisplay", 16).GetOnly(),    U32("AlarmOutDisplay", 20).GetOnly(),
    U32("AlramDisplay", 24).GetOnly(),    U32("InCountDisplay", 28).GetOnly(),
    U32("OutCountDisplay", 32).GetOnly(), U8("SceneDisplay", 36).GetOnly(),
};
constexpr RecordTable kRecord = RecordOf(kFields, ShowIntell::kRecordSize);
// DefaultsRule::kIgnore is what makes a defaults request answer the current values.
constexpr ListPageLayout kLayout{.type = ShowIntell::kPageCode,
                                 .table = kRecord,
                                 .nullRule = NullTextRule::kExactNullOnly,
                                 .channelKey = ChannelKey::kWrite,
                                 .defaults = DefaultsRule::kIgnore};

}  // namespace

ShowIntell::ShowIntell() : m_records(kRecordSize) {}

std::string ShowIntell::GetAll(bool defaults) {
  // m_records is the list the query fills; the constructor gave it 288-byte records.
  return ListGetAll(LoginHandle(), kLayout, m_records, defaults);
}
