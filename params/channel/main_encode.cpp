#include "params/channel/main_encode.h"

#include "params/channel/encode_fields.h"

namespace {

// 4 to 7 and 124 to 131 are reserved and go back as they came.
constexpr auto kFields = encode_fields::MainStreamFields();
constexpr RecordTable kRecord = RecordOf(kFields, encode_fields::kEncodeRecordSize);
constexpr ListPageLayout kLayout{
    .type = MainEncode::kPageCode, .table = kRecord, .nullRule = NullTextRule::kAnyNull};

}  // namespace

MainEncode::MainEncode() : ListPageBase(kLayout) {}
