/*
 * Reads every user account record from the device into a cache of 272-byte records, shows each as
 * a JSON object, and writes edited JSON back onto a copy of that cache before sending all records
 * with the shared block. GetAll fills m_users and m_block through the query callbacks, and SetAll
 * and SetByJson2 both send that cache back. So a set needs a successful get first, and an empty
 * cache refuses the set. GetByJson stores the client code before getting, and that code decides
 * whether passwords are shown masked and whether the short passwords are accepted back. SetByJson2
 * refreshes the cache, then overwrites only the first user's password fields.
 */
#include "params/system/sys_param_user.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <vector>

#include "base/json_read.h"
#include "base/record_fields.h"
#include "params/core/list_page.h"
#include "params/core/param_calls.h"
#include "params/core/param_json.h"

namespace {

using namespace fields;

// There are two short 8-byte password texts at 8 and 16, and one 32-byte long password at 80, all
// inside each 272-byte user record.
constexpr uint32_t kPasswordOffset = 8;
constexpr uint32_t kPassword2Offset = 16;
constexpr uint32_t kShortPasswordSize = 8;
constexpr uint32_t kLongPasswordOffset = 80;
constexpr uint32_t kLongPasswordSize = 32;

// Written for every user. "UserStatus" and the reserved bytes never are.
constexpr FieldDesc kSysParamUserCommonFields[] = {
    Text("UserName", 24, 10),
    U8("HaveSwitch", 34).Read(FieldRead::kAsUInt),
    U8("HaveUser", 35).Read(FieldRead::kAsUInt),
    U8("UserStatus", 36).GetOnly(),
    Text("UserName2", 112, 32),
};
constexpr RecordTable kSysParamUserCommon =
    StructOf(kSysParamUserCommonFields, SysParamUSer::kUserRecordSize);

// Never written for the first user.
constexpr FieldDesc kRightsFields[] = {
    U32("UserSetRight", 40).Read(FieldRead::kAsUInt),
    U32("PreviewChannel", 44).Read(FieldRead::kAsUInt),
    U32("PlayBackChannel", 48).Read(FieldRead::kAsUInt),
    U32("BackupChannel", 52).Read(FieldRead::kAsUInt),
    U32("PtzControlChannel", 56).Read(FieldRead::kAsUInt),
    U8("UserPreview", 60).Read(FieldRead::kAsUInt),
    U8("UserPlayBack", 61).Read(FieldRead::kAsUInt),
    U8("UserBackup", 62).Read(FieldRead::kAsUInt),
    U8("UserPtzControl", 63).Read(FieldRead::kAsUInt),
    Bits("UserRtsp", 64, 1, 0x10),
    U32("PreviewChannel_EX", 144).Array(8).Items().Read(FieldRead::kLow32OfReal),
    U32("PlayBackChannel_EX", 176).Array(8).Items().Read(FieldRead::kLow32OfReal),
    U32("BackupChannel_EX", 208).Array(8).Items().Read(FieldRead::kLow32OfReal),
    U32("PtzControlChannel_EX", 240).Array(8).Items().Read(FieldRead::kLow32OfReal),
};
constexpr RecordTable kRights = StructOf(kRightsFields, SysParamUSer::kUserRecordSize);

// Not written for the masked client, which never sees them.
constexpr FieldDesc kShortPasswordFields[] = {
    Text("Password", kPasswordOffset, kShortPasswordSize),
    Text("Password2", kPassword2Offset, kShortPasswordSize),
};
constexpr RecordTable kShortPasswords =
    StructOf(kShortPasswordFields, SysParamUSer::kUserRecordSize);

// This table is kept apart from the others so that SetAll can write it only when the element marks
// the password as changed.
constexpr FieldDesc kLongPasswordFields[] = {
    Text("c32Password", kLongPasswordOffset, kLongPasswordSize),
};
constexpr RecordTable kLongPassword = StructOf(kLongPasswordFields, SysParamUSer::kUserRecordSize);

// This reads up to the first zero byte, or the whole field when it has none, so 32 non-zero bytes
// give a 32-character string. The offset plus the size must fit in the record.
std::string FieldText(std::span<const uint8_t> record, uint32_t offset, uint32_t size) {
  const auto field = record.subspan(offset, size);
  const auto end = std::find(field.begin(), field.end(), uint8_t{0});
  return std::string(field.begin(), end);
}

// The field is zeroed first, so a shorter text leaves zero padding. A text of exactly `size` bytes
// has no terminator, and a longer one keeps only its first `size` bytes, so a 10-character text in
// an 8-byte field keeps 8.
void WriteFieldText(std::span<uint8_t> record, uint32_t offset, uint32_t size,
                    const std::string& text) {
  const auto field = record.subspan(offset, size);
  std::fill(field.begin(), field.end(), uint8_t{0});
  std::memcpy(field.data(), text.data(), std::min<size_t>(text.size(), size));
}

// "bChangedPsw" as a non-zero unsigned integer; absent reads 0.
bool ReadChanged(const Json::Value& element, bool& changed) {
  uint32_t bits = 0;
  if (!ReadFieldNumber(JsonMember(element, "bChangedPsw"), FieldRead::kAsUInt, bits)) return false;
  changed = bits != 0;
  return true;
}

enum class CheckResult : uint8_t { kDistinct, kSame, kUnreadable };

// Whether a changed long password equals another user's (its new one when
// that user changes it too, else the stored one).
CheckResult CheckSamePasswords(const Json::Value& elements, const RecordList& users) {
  // Each element's password is its new text when it is marked changed, and the stored one
  // otherwise. `users.At(i)` relies on SetAll having checked that there are no more elements than
  // cached users.
  const Json::Value::ArrayIndex n = elements.size();
  std::vector<std::string> passwords(n);
  std::vector<bool> changed(n, false);
  for (Json::Value::ArrayIndex i = 0; i < n; ++i) {
    bool c = false;
    if (!ReadChanged(elements[i], c)) return CheckResult::kUnreadable;
    changed[i] = c;
    if (c) {
      if (!ReadFieldText(JsonMember(elements[i], "c32Password"), passwords[i])) {
        return CheckResult::kUnreadable;
      }
    } else {
      passwords[i] = FieldText(users.At(i), kLongPasswordOffset, kLongPasswordSize);
    }
  }
  // Only changed passwords are compared, against every other user. For example, user 0 changed to
  // "a" while user 2 stores "a" gives kSame, but two unchanged users with equal stored passwords
  // never do.
  for (Json::Value::ArrayIndex i = 0; i < n; ++i) {
    if (!changed[i]) continue;
    for (Json::Value::ArrayIndex j = 0; j < n; ++j) {
      if (j != i && passwords[i] == passwords[j]) return CheckResult::kSame;
    }
  }
  return CheckResult::kDistinct;
}

}  // namespace

SysParamUSer::SysParamUSer() : m_users(kUserRecordSize) {}

std::string SysParamUSer::GetAll(bool defaults) {
  // The cache is cleared before the query and again on failure, so a failed get leaves it empty
  // and a later SetAll returns 0.
  m_users.Clear();
  ParamSink sink{&m_users, m_block, false};
  QueryParamRequest request{};
  request.type = static_cast<int32_t>(kPageCode);
  request.channelMask = nullptr;
  request.blockSize = static_cast<int32_t>(kBlockSize);
  request.blockCallback = ParamBlockCallback;
  request.itemSize = static_cast<int32_t>(kUserRecordSize);
  request.itemCallback = ParamItemCallback;
  request.user = &sink;
  // A default query passes the magic value, and a normal query reads the current values.
  const bool ok = defaults
                      ? DaDedQueryDefaultParam(LoginHandle(), &request, kDefaultParamMagic) != 0
                      : DaDedQueryParam(LoginHandle(), &request) != 0;
  if (!ok) {
    m_users.Clear();
    return "err";
  }
  Json::Value array(Json::arrayValue);
  for (size_t i = 0; i < m_users.Count(); ++i) array.append(RecordToJson(i));
  return WriteParamJson(array);
}

Json::Value SysParamUSer::RecordToJson(size_t index) const {
  const std::span<const uint8_t> record = m_users.At(index);
  Json::Value object(Json::objectValue);
  // "ch" is the record's position in the cache, which SetAll takes back as the element's index.
  object["ch"] = Json::UInt(index);
  const std::string longPassword = FieldText(record, kLongPasswordOffset, kLongPasswordSize);
  // The masked client never sees real passwords. "IsHavePsw" is 1 only when the stored long
  // password is non-empty, and "bChangedPsw" of 0 makes its unedited set keep the stored long
  // password.
  if (m_clientCode == kMaskedClient) {
    object["Password"] = "********";
    object["Password2"] = "********";
    object["IsHavePsw"] = longPassword.empty() ? 0 : 1;
    object["c32Password"] = longPassword.empty() ? "" : "*************";
    object["bChangedPsw"] = 0;
  } else {
    FieldsToJson(kShortPasswords, record, object);
    object["c32Password"] = longPassword;
  }
  FieldsToJson(kSysParamUserCommon, record, object);
  FieldsToJson(kRights, record, object);
  return object;
}

bool SysParamUSer::Send() {
  return SetParamRecords(LoginHandle(), static_cast<int32_t>(kPageCode), m_block, &m_users);
}

std::string SysParamUSer::GetByJson(const ParamText& text) {
  Json::Value request;
  // A null request is let through to the "nClient" read, while any other non-object is refused.
  if (!ParseParamJson(text, request) || (!request.isNull() && !request.isObject())) return "err";
  uint32_t client = 0;
  if (!ReadFieldNumber(JsonMember(request, "nClient"), FieldRead::kAsUInt, client)) return "err";
  m_clientCode = static_cast<int32_t>(client);
  return GetAll(false);
}

int SysParamUSer::SetAll(const ParamText& text) {
  Json::Value elements;
  // Fewer elements than cached users are allowed, and the users past the array go back with their
  // cached bytes.
  if (!ParseSetText(text, NullTextRule::kAnyNull, elements) || !elements.isArray() ||
      elements.empty() || m_users.Empty() || elements.size() > m_users.Count()) {
    return 0;
  }
  // The check runs only when the first element carries "needCheckPswSame" with any non-null value.
  if (!JsonMember(elements[0u], "needCheckPswSame").isNull()) {
    switch (CheckSamePasswords(elements, m_users)) {
      case CheckResult::kSame:
        return kSamePassword;
      case CheckResult::kUnreadable:
        return 0;
      case CheckResult::kDistinct:
        break;
    }
  }
  // Every element is applied to a copy first: a value that cannot be
  // converted leaves the cache as it was and sends nothing.
  RecordList edited = m_users;
  for (Json::Value::ArrayIndex i = 0; i < elements.size(); ++i) {
    const Json::Value& element = elements[i];
    const std::span<uint8_t> record = edited.At(i);
    if (!element.isNull() && !element.isObject()) return 0;
    if (!JsonToFieldsInPlace(kSysParamUserCommon, element, record, {})) return 0;
    // The masked client's short passwords are skipped, because it was only shown asterisks.
    if (m_clientCode != kMaskedClient &&
        !JsonToFieldsInPlace(kShortPasswords, element, record, {})) {
      return 0;
    }
    const Json::Value& changedValue = JsonMember(element, "bChangedPsw");
    // An absent "bChangedPsw" counts as changed and writes the long password, while a present 0
    // keeps the stored one.
    bool changed = true;
    if (!changedValue.isNull() && !ReadChanged(element, changed)) return 0;
    if (changed && !JsonToFieldsInPlace(kLongPassword, element, record, {})) return 0;
    // The first user's rights are never written from the text.
    if (i > 0 && !JsonToFieldsInPlace(kRights, element, record, {})) return 0;
  }
  m_users = std::move(edited);
  return Send() ? 1 : 0;
}

int SysParamUSer::SetByJson2(const ParamText& text) {
  // The cache is refreshed first, so every other user goes back exactly as the device holds it.
  if (GetAll(false) == "err" || m_users.Empty()) return 0;
  const std::span<uint8_t> first = m_users.At(0);
  // The same text fills all three fields, so a text longer than 8 bytes is cut in the two short
  // fields but kept up to 32 bytes in the long one.
  WriteFieldText(first, kPasswordOffset, kShortPasswordSize, text);
  WriteFieldText(first, kPassword2Offset, kShortPasswordSize, text);
  WriteFieldText(first, kLongPasswordOffset, kLongPasswordSize, text);
  return Send() ? 1 : 0;
}
