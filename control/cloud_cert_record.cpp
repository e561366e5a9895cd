/*
 * Builds the fixed-layout certificate record from page JSON: it is zeroed and sized first, then
 * each text field is copied in as UTF-8.
 */
#include "control/cloud_cert_record.h"

#include <cstring>
#include <string>

#include "base/json_text.h"

namespace {

template <size_t N>
void CopyField(char (&field)[N], const Json::Value& data, const char* key) {
  const std::string text = WideToUtf8(JsonValueToWString(JsonMember(data, key)));
  // Copies at most N bytes, so a longer text is cut, and a text of N bytes or more leaves no zero
  // terminator.
  std::memcpy(field, text.data(), text.size() < N ? text.size() : N);
}

}  // namespace

CloudCertRecord MakeCloudCertRecord(const Json::Value& data) {
  CloudCertRecord record;
  std::memset(&record, 0, sizeof record);
  record.size = sizeof record;
  CopyField(record.endpoint, data, "EndPoint");
  CopyField(record.certPem, data, "CertPem");
  CopyField(record.privateKey, data, "PrivateKey");
  CopyField(record.thingName, data, "ThingName");
  return record;
}
