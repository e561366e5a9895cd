/*
 * Reads and writes the camera image settings of each channel (type 587) and the three image
 * profiles of each channel (type 712), turning the raw records into JSON and back through the
 * field tables below. GetAll and GetChannel fill m_records, and GetByJson fills m_profiles. SetAll
 * edits those cached records in place and sends them, so a get must have filled the matching list
 * first, or its bounds checks return 0. A profile set sends one profile record, and a channel set
 * sends either one record or the whole list.
 */
#include "params/channel/img_ctrl.h"

#include "base/json_read.h"
#include "params/core/list_page.h"
#include "params/core/param_calls.h"
#include "params/core/param_json.h"

namespace {

using namespace fields;

constexpr FieldDesc kImgCtrlTimeFields[] = {U8("Hour", 0), U8("Minute", 1), U8("Second", 2)};
// Three bytes wide, so StartTime at 38 covers 38 to 40 and EndTime at 42 covers 42 to 44, leaving
// 41 and 45 outside both.
constexpr RecordTable kImgCtrlTime = StructOf(kImgCtrlTimeFields, 3);
// A profile's times have no seconds (their bytes go back as received).
constexpr FieldDesc kProfileTimeFields[] = {U8("Hour", 0), U8("Minute", 1)};
constexpr RecordTable kProfileTime = StructOf(kProfileTimeFields, 3);

// The image keys shared by a channel record and a profile, "eShutterSpeed"
// being signed; a profile lacks "HideRotate" and "AgcMode".
constexpr std::array<FieldDesc, 32> ImageFields(const RecordTable& time) {
  // Takes the time struct as a parameter so the same 32 offsets serve both a channel record and
  // each profile item, measured from the start of that record or item.
  return {
      U8("IRCutMode", 8),
      U8("IRCutDelay", 9),
      U8("IRCutSensitive", 10),
      U8("Mirror", 11),
      U8("Flip", 12),
      U8("Rotate", 13),
      U8("BackLightMode", 14),
      U8("BackLightLevel", 15),
      U8("R3dnrMode", 16),
      U8("R3dnrThreshTarget", 17),
      U8("DwdrMode", 18),
      U8("DwdrStrength", 19),
      U8("GainControlMode", 20),
      U8("WBMode", 21),
      U8("Rgain", 22),
      U8("Ggain", 23),
      U8("Bgain", 24),
      U8("ShutterMode", 25),
      I32("eShutterSpeed", 28),
      U8("FlickerCtrl", 32),
      U8("DefogMode", 33),
      U8("DefogStrength", 34),
      U8("IRISMode", 35),
      U8("autoFocus", 36),
      U8("LEDEnable", 37),
      Object("StartTime", 38, time),
      Object("EndTime", 42, time),
      U8("GainSwitch", 47),
      U8("ColorGain", 48),
      U8("BrightGain", 49),
      U8("R2dnrMode", 50),
      U8("DefogFakeLottery", 51),
  };
}

// 26, 41, 45, 52, 53 and 55 to 103 are reserved; the channel word at 4 is
// the device's and never written.
constexpr auto kImageFields =
    JoinFields(ImageFields(kImgCtrlTime),
               std::array<FieldDesc, 3>{U8("AgcMode", 27).GetOnly(), U8("HideRotate", 46),
                                        U8("BackLightZone", 54)});
// The whole 104-byte channel record with 35 fields: the 32 shared ones plus AgcMode, HideRotate
// and BackLightZone.
constexpr RecordTable kImage = RecordOf(kImageFields, ImgCtrl::kRecordSize);

// A profile: its own first eight bytes go back as received.
constexpr auto kProfileItemFields =
    JoinFields(ImageFields(kProfileTime), std::array<FieldDesc, 1>{U8("BackLightZone", 54)});
// Three items at 24 with a stride of 104 end at 24 + 3 * 104 = 336, exactly kProfileRecordSize.
constexpr RecordTable kProfileItem = StructOf(kProfileItemFields, ImgCtrl::kRecordSize);
// 4 to 7 and 9 to 23 are reserved.
constexpr FieldDesc kProfileFields[] = {
    U8("mode", 8),
    Object("item", 24, kProfileItem).Array(3, ImgCtrl::kRecordSize),
};
constexpr RecordTable kProfile = RecordOf(kProfileFields, ImgCtrl::kProfileRecordSize);

// "ch" of a set element, read as asInt and taken unsigned.
bool ReadImgIndex(const Json::Value& element, size_t& index) {
  uint32_t bits = 0;
  if (!ReadFieldNumber(JsonMember(element, "ch"), FieldRead::kAsInt, bits)) return false;
  // Widening from uint32_t means index is never negative, so callers need only the upper check
  // against Count().
  index = bits;
  return true;
}

}  // namespace

ImgCtrl::ImgCtrl() : m_records(kRecordSize), m_profiles(kProfileRecordSize) {}

std::string ImgCtrl::GetAll(bool defaults) {
  // The defaults flag only chooses factory or current values; on a failed query nothing is
  // rendered.
  if (!QueryParamRecords(LoginHandle(), static_cast<int32_t>(kPageCode), m_records, {},
                         defaults ? ParamValues::kFactoryDefaults : ParamValues::kCurrent)) {
    return "err";
  }
  Json::Value all;
  // Renders every cached record with kImage into one JSON array.
  if (!RecordsToJsonArray(kImage, m_records, {}, all)) return "err";
  return WriteParamJson(all);
}

std::string ImgCtrl::GetByJson(const ParamText& text) {
  // Cleared before anything can fail, so a parse or isDefault error leaves no profiles from an
  // earlier call for SetAll's profile branch to edit.
  m_profiles.Clear();
  Json::Value request;
  if (!ParseParamJson(text, request)) return "err";
  // A null request passes this check; only values that are not objects are refused here.
  if (!request.isNull() && !request.isObject()) return "err";
  bool defaults = false;
  // asBool refuses texts, arrays and objects.
  if (!ReadFieldBool(JsonMember(request, "isDefault"), defaults)) return "err";
  if (!QueryParamRecords(LoginHandle(), kProfileType, m_profiles, {},
                         defaults ? ParamValues::kFactoryDefaults : ParamValues::kCurrent)) {
    return "err";
  }
  Json::Value all;
  if (!RecordsToJsonArray(kProfile, m_profiles, {}, all)) return "err";
  return WriteParamJson(all);
}

std::string ImgCtrl::GetChannel(int channel) {
  if (channel < 0 ||
      !QueryParamChannel(LoginHandle(), static_cast<int32_t>(kPageCode), channel, m_records)) {
    return "err";
  }
  const auto record = m_records.At(static_cast<size_t>(channel));
  // An empty view from At is reported as "err" rather than rendered.
  if (record.empty()) return "err";
  // A fresh object each time, so keys from an earlier channel do not carry over; "ch" is set
  // before the fields.
  m_scratch = Json::Value(Json::objectValue);
  m_scratch["ch"] = channel;
  if (!FieldsToJson(kImage, record, m_scratch)) return "err";
  return WriteParamJson(m_scratch);
}

int ImgCtrl::SetAll(const ParamText& text) {
  Json::Value value;
  // A non-array, an empty array or unparsable text returns 0 before any record is touched.
  if (!ParseParamJson(text, value) || !value.isArray() || value.empty()) return 0;
  const Json::Value& first = value[0u];
  if (!first.isNull() && !first.isObject()) return 0;

  // Any "mode" key in the first element selects the profile branch; later elements are then
  // ignored.
  if (!JsonMember(first, "mode").isNull()) {
    // One channel's profiles: only that record is sent.
    size_t b = 0;
    // The bound is the cached profile count, so GetByJson must have filled m_profiles first.
    if (!ReadImgIndex(first, b) || b >= m_profiles.Count()) return 0;
    if (!JsonToFields(kProfile, first, m_profiles.At(b))) return 0;
    return SetParamItems(LoginHandle(), kProfileType, m_profiles.At(b), m_profiles.RecordSize())
               ? 1
               : 0;
  }
  // Several elements are applied across the cached list, and the whole list is sent; an empty
  // cache refuses the set.
  if (value.size() > 1) {
    if (m_records.Empty() || !ApplyJsonArray(kImage, value, m_records)) return 0;
    return SetParamRecords(LoginHandle(), static_cast<int32_t>(kPageCode), {}, &m_records) ? 1 : 0;
  }
  size_t b = 0;
  // A single element needs a "ch" inside the cached records; only that record is sent.
  if (!ReadImgIndex(first, b) || b >= m_records.Count()) return 0;
  if (!JsonToFields(kImage, first, m_records.At(b))) return 0;
  return SetParamItems(LoginHandle(), static_cast<int32_t>(kPageCode), m_records.At(b),
                       m_records.RecordSize())
             ? 1
             : 0;
}
