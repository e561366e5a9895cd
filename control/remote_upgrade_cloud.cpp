#include "control/remote_upgrade_cloud.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string_view>

#include "base/device_connection_table.h"
#include "base/globals.h"
#include "base/json_text.h"
#include "base/protocol.h"
#include "base/request_fields.h"
#include "control/cloud_cert_record.h"
#include "params/system/param_remote_test.h"
#include "params/system/param_remote_upgrade.h"
#include "platform/daded/DaDed.h"
#include "platform/sys/path_walk.h"
#include "platform/sys/regular_file.h"
#include "platform/win/shell_dialogs.h"

namespace {

// A line of the activation file keeps at most this many characters, and no
// more than the file's first bytes are read for its two lines.
constexpr size_t kMaxActivationLine = 255;
constexpr size_t kMaxActivationBytes = 4096;

std::u16string CodeOnly(int code) {
  Json::Value reply(Json::objectValue);
  reply["Code"] = code;
  return JsonWriteW(reply);
}

std::u16string TextOf(const Json::Value& data, const char* key) {
  return JsonValueToWString(JsonMember(data, key));
}

std::u16string DialogFilterFor(const std::u16string& requested) {
  if (g_clientName == u"PAVIO") return u"Ky Update File (*.sw;*.bin)|*.sw; *.bin|";
  if (requested == u"csv") return u"Activate File (*.csv)|*.csv|";
  if (!requested.empty()) return requested;
  return u"Ky Update File (*.sw)|*.sw|";
}

std::u16string FileChoiceReply(const std::u16string& requestedFilter) {
  std::u16string path;
  Json::Value reply(Json::objectValue);
  reply["Code"] = kReplyOk;
  if (ChooseUpgradeFile(requestedFilter, &path) == 0) reply["Data"] = WideToUtf8(path);
  return JsonWriteW(reply);
}

std::u16string StartUpgrade(CParamRemoteUpgrade* upgradePart, const Json::Value& data) {
  int32_t id = 0;
  if (!upgradePart || !NeedInt(data, "ID", &id) || !NeedKey(data, "FilePath", FieldType::kText))
    return CodeOnly(kReplyFailed);
  const std::u16string path = JsonPathText(JsonMember(data, "FilePath"));
  // Only a file inside the drives goes to the device.
  if (!kyplat::LandsInsideItsDrive(path)) return CodeOnly(kReplyFailed);
  // A start that did not happen (no connection, an upgrade not stopped yet,
  // the device refused) changes nothing and sends no status event: the
  // reply tells.
  const int started =
      upgradePart->Start(MakeRemoteDevice(GetDeviceConnectionTable().FindById(id)),
                         WideToUtf8(path), JsonReadInt(data, "Filetype", 0),
                         JsonReadInt(data, "Channelmask", 0), JsonReadInt(data, "time_sleep", 0));
  return CodeOnly(started == 0 ? kReplyOk : kReplyFailed);
}

std::u16string StopUpgrade(CParamRemoteUpgrade* upgradePart) {
  if (!upgradePart) return CodeOnly(kReplyFailed);
  CParamRemoteUpgrade& upgrade = *upgradePart;
  if (upgrade.m_upgradeHandle != 0) {
    DaDedStopRemoteUpgrade(&upgrade.m_upgradeHandle);
    upgrade.m_upgradeHandle = 0;
  }
  return CodeOnly(kReplyOk);
}

// The next line of text (from *at on) without its line end, cut at the line
// limit; the rest of a longer line is skipped so that the next read starts
// on the next line. False at the end of the text with nothing read.
bool ReadLine(std::string_view text, size_t* at, std::string* line) {
  line->clear();
  if (*at >= text.size()) return false;
  size_t end = text.find('\n', *at);
  if (end == std::string_view::npos) end = text.size();
  *line = text.substr(*at, std::min(end - *at, kMaxActivationLine));
  *at = end + 1;
  if (!line->empty() && line->back() == '\r') line->pop_back();
  return true;
}

// The text between the first "=" and the next one (or the line end).
std::string ActivationValue(const std::string& line) {
  const size_t start = line.find('=');
  if (start == std::string::npos) return {};
  const size_t end = line.find('=', start + 1);
  return line.substr(start + 1, end == std::string::npos ? std::string::npos : end - start - 1);
}

std::u16string ReadActivationFile(const Json::Value& data) {
  if (!NeedKey(data, "FilePath", FieldType::kText) || !NeedKey(data, "Data", FieldType::kObject))
    return CodeOnly(kReplyFailed);
  const std::u16string path = JsonPathText(JsonMember(data, "FilePath"));
  if (path.empty()) return CodeOnly(kReplyOk);
  // A file inside the drives (not behind a link leading out of one), and
  // only a regular one: a FIFO, a device or a folder answers at once.
  kyplat::RegularFile file = kyplat::RegularFile::OpenWindowsPath(path);
  std::string text;
  if (!file.Read(kMaxActivationBytes, &text)) return CodeOnly(kReplyFailed);

  size_t at = 0;
  std::string line;
  Json::Value values(Json::objectValue);
  values["AWSAccessKeyId"] = ReadLine(text, &at, &line) ? ActivationValue(line) : std::string();
  values["AWSSecretKey"] = ReadLine(text, &at, &line) ? ActivationValue(line) : std::string();

  Json::Value reply(Json::objectValue);
  reply["Code"] = kReplyOk;
  reply["Data"] = values;
  return JsonWriteW(reply);
}

std::u16string SendCloudCertificate(const Json::Value& data) {
  int32_t id = 0;
  if (!NeedInt(data, "ID", &id) || !NeedKey(data, "Data", FieldType::kObject))
    return CodeOnly(kReplyFailed);
  const CloudCertRecord record = MakeCloudCertRecord(JsonMember(data, "Data"));
  const std::shared_ptr<CDeviceConnection> connection = GetDeviceConnectionTable().FindById(id);
  if (!connection) return CodeOnly(kReplyFailed);
  DaDedSetParamRequest request{};
  request.type = kCloudCertParamType;
  request.block = &record;
  request.items = nullptr;
  request.itemCount = 0;
  return CodeOnly(DaDedSetParam(connection->LoginHandle(), &request) != 0 ? kReplyOk
                                                                          : kReplyFailed);
}

}  // namespace

int ChooseUpgradeFile(const std::u16string& requestedFilter, std::u16string* path) {
  // The dialog's form: each "|" ends one text, an empty text ends the list.
  std::u16string filter = DialogFilterFor(requestedFilter);
  std::replace(filter.begin(), filter.end(), u'|', u'\0');
  filter.append(2, u'\0');

  char16_t file[MAX_PATH] = {};
  OPENFILENAMEW info;
  info.lpstrFilter = filter.c_str();
  info.lpstrFile = file;
  info.nMaxFile = MAX_PATH;
  info.lpstrTitle = u"Please select the upgrade file";
  info.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST;
  if (!GetOpenFileNameW(&info)) {
    *path = u"-1";
    return -1;
  }
  file[MAX_PATH - 1] = u'\0';
  *path = file;
  return 0;
}

std::u16string RemoteUpgradeAndCloud(CParamRemoteUpgrade* upgrade, const Request& request) {
  const Json::Value& data = request.data;
  switch (request.subType) {
    case kUpgradeChooseFile:
      return FileChoiceReply(TextOf(data, "FilePath"));
    case kUpgradeStart:
      return StartUpgrade(upgrade, data);
    case kUpgradeStop:
      return StopUpgrade(upgrade);
    case kCloudChooseFile:
      return FileChoiceReply(TextOf(data, "Filetype"));
    case kCloudReadActivation:
      return ReadActivationFile(data);
    case kCloudSendCertificate:
      return SendCloudCertificate(data);
    default:
      return CodeOnly(kReplyOk);
  }
}

std::u16string RemoteTestRequest(CParamRemoteTest* test, const Request& request) {
  int32_t id = 0;
  if (!NeedInt(request.data, "ID", &id) || !test) return IntReply(-1);
  return IntReply(test->StartTest(MakeRemoteDevice(GetDeviceConnectionTable().FindById(id)),
                                  JsonMember(request.data, "RemoteTestData"), request.subType));
}

RemoteDevice MakeRemoteDevice(const std::shared_ptr<CDeviceConnection>& connection) {
  RemoteDevice device;
  if (!connection) return device;
  device.owner = connection;
  device.loginHandle = connection->LoginHandle();
  device.upgradeType = connection->DeviceInfo().upgradeType;
  std::weak_ptr<CDeviceConnection> weak = connection;
  device.notify = [weak](int32_t subType, int32_t mainType, const Json::Value& data) {
    if (const auto target = weak.lock()) target->Notify(subType, mainType, data);
  };
  return device;
}
