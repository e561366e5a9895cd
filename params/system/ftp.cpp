/*
 * Reads and writes the FTP page. A get queries the 8800-byte main record and the per-channel
 * records, keeps the main record and the last channel record, and answers both as one JSON object.
 * A set needs a successful earlier get: it applies the object onto copies of those two cached
 * records and stores and sends them only when both convert.
 */
#include "params/system/ftp.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "base/record_fields.h"
#include "base/record_list.h"
#include "params/core/list_page.h"
#include "params/core/param_calls.h"
#include "params/core/param_json.h"

namespace {

using namespace fields;

// The size word goes back as the device sent it; 154, 256 to 287 and 8774 on
// are reserved.
constexpr FieldDesc kFtpPageFields[] = {
    Text("FtpIpAddr", 4, 16),
    Text("FtpLoginName", 20, 64),
    Text("FtpLoginPwd", 84, 64),
    U32("FtpPort", 148),
    U8("UseFtp", 152),
    U8("VideoSwitch", 153),
    U8("useFtpIpAddr2", 155).GetOnly(),
    U32("SendFileSize", 156),
    Text("FilePath", 160, 96),
    Text("FtpServer2", 288, 64),
    Text("FtpIpAddr2", 352, 64),
    Text("CertPem", 416, 4096),
    Text("CertPwd", 4512, 64),
    Text("PrivateKey", 4576, 4096),
    Text("PrivateKeyPwd", 8672, 64),
    U8("EncMode", 8736),
    U8("PicResolution", 8737),
    U8("PicQulity", 8738),
    U8("VideoStreamType", 8739),
    U8("EnNormalVideo", 8740),
    U8("MaxPackInterval", 8741),
    U8("NormalVideoSwitch", 8742).Array(32),
};
constexpr RecordTable kFtpPageRecord = StructOf(kFtpPageFields, FTP::kRecordSize);

// The other bytes of the channel record go back as the device sent them.
constexpr FieldDesc kFtpChannelFields[] = {U8("ReqTypeMask", 9)};
constexpr RecordTable kChannel = StructOf(kFtpChannelFields, FTP::kChannelRecordSize);

}  // namespace

FTP::FTP() : m_record(kRecordSize, 0) {}

std::string FTP::GetAll(bool defaults) {
  m_loaded = false;
  // Cleared before the query so that no bytes from an earlier get remain.
  std::fill(m_record.begin(), m_record.end(), uint8_t{0});
  RecordList channels(kChannelRecordSize);
  const ParamValues values = defaults ? ParamValues::kFactoryDefaults : ParamValues::kCurrent;
  if (!QueryParamRecords(LoginHandle(), static_cast<int32_t>(kPageCode), channels, m_record,
                         values)) {
    std::fill(m_record.begin(), m_record.end(), uint8_t{0});
    return "err";
  }
  // Only the record delivered last is kept (and sent back).
  if (!channels.Empty()) {
    // When three channel records arrive, for example, only the one at index 2 is copied into
    // m_channel.
    std::memcpy(m_channel, channels.At(channels.Count() - 1).data(), kChannelRecordSize);
    m_channelArrived = true;
  }
  Json::Value object(Json::objectValue);
  if (!FieldsToJson(kFtpPageRecord, m_record, object) ||
      !FieldsToJson(kChannel, m_channel, object)) {
    return "err";
  }
  // Set only after both conversions succeed, so SetAll refuses after any failed get.
  m_loaded = true;
  return WriteParamJson(object);
}

int FTP::SetAll(const ParamText& text) {
  Json::Value object;
  if (!m_loaded || !ParseSetText(text, NullTextRule::kAnyNull, object) || !object.isObject()) {
    return 0;
  }
  // Edited on copies: if either conversion fails, 0 is returned and the cache stays as the last
  // get left it.
  std::vector<uint8_t> record = m_record;
  std::array<uint8_t, kChannelRecordSize> channel;
  std::memcpy(channel.data(), m_channel, kChannelRecordSize);
  // In place: keys absent from the text leave the bytes from the get unchanged.
  if (!JsonToFieldsInPlace(kFtpPageRecord, object, record, {}) ||
      !JsonToFieldsInPlace(kChannel, object, channel, {})) {
    return 0;
  }
  m_record = std::move(record);
  std::memcpy(m_channel, channel.data(), kChannelRecordSize);
  // A device that delivered no channel record gets none back.
  const std::span<const uint8_t> channelRecord(m_channel,
                                               m_channelArrived ? kChannelRecordSize : 0);
  return SendParamSet(LoginHandle(), static_cast<int32_t>(kPageCode), m_record, channelRecord,
                      kChannelRecordSize)
             ? 1
             : 0;
}
