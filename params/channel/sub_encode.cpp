/*
 * Describes the sub stream encoding record as the common encoding fields plus a "VideoSwitch" byte
 * at 116, and hands that layout to the shared list page.
 */
#include "params/channel/sub_encode.h"

#include "params/channel/encode_fields.h"

namespace {

using namespace fields;

constexpr auto kFields = JoinFields(encode_fields::CommonEncodeFields(0),
                                    std::array<FieldDesc, 1>{U8("VideoSwitch", 116)});
constexpr RecordTable kRecord = RecordOf(kFields, encode_fields::kEncodeRecordSize);
constexpr ListPageLayout kLayout{
    .type = SubEncode::kPageCode, .table = kRecord, .nullRule = NullTextRule::kAnyNull};

}  // namespace

SubEncode::SubEncode() : ListPageBase(kLayout) {}
