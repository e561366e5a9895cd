#include "control/request_router.h"

#include <json/json.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

#include "base/json_text.h"
#include "base/protocol.h"
#include "base/request_note.h"
#include "control/client_settings.h"
#include "control/ddns_lists.h"
#include "control/ky_video_ctrl.h"
#include "control/login.h"
#include "control/password_check.h"
#include "control/ptz_queue.h"
#include "control/remote_upgrade_cloud.h"
#include "control/small_requests.h"
#include "control/spreadsheet_export.h"
#include "control/talk_commands.h"
#include "params/core/param_manager.h"
#include "platform/sys/device_why.h"
#include "platform/sys/diag_log.h"
#include "platform/sys/drives.h"
#include "video/playback_dlg.h"
#include "video/preview_dlg.h"
#include "video/preview_requests.h"
#include "video/timeline.h"

namespace {

// Far beyond the longest request the page sends (a few hundred kilobytes at
// most): a longer text is refused unread, as unreadable text is, instead of
// holding the page's thread while it is converted and parsed.
constexpr size_t kMaxRequestChars = size_t{1} << 20;

// One form for every route: the control that received the request and the
// request; the entry hands the handler the part it works on.
using RouteFn = std::u16string (*)(CKyVideoCtrl& control, const Request& request);

struct Route {
  int32_t mainType;
  RouteFn handler;
};

// Sorted by MainType.
constexpr std::array kRoutes = {
    Route{kReqInitClient, [](CKyVideoCtrl&, const Request& r) { return InitClient(r); }},
    Route{kReqLogin, [](CKyVideoCtrl& c, const Request& r) { return Login(&c, r); }},
    Route{kReqRelease, [](CKyVideoCtrl& c, const Request& r) { return c.ReleaseRequest(r); }},
    Route{kReqPreview,
          [](CKyVideoCtrl& c, const Request& r) { return PreviewRequest(c.PreviewDlg(), r); }},
    Route{kReqLocalSettings,
          [](CKyVideoCtrl&, const Request& r) { return LocalSettingsRequest(r); }},
    Route{kReqOpenPath, [](CKyVideoCtrl&, const Request& r) { return OpenPictureOrFolder(r); }},
    Route{kReqVersion, [](CKyVideoCtrl&, const Request&) { return GetPluginVersion(); }},
    Route{kReqPtz, [](CKyVideoCtrl& c, const Request& r) { return PtzRequest(c.Ptz(), r); }},
    Route{kReqFirstDayOfWeek, [](CKyVideoCtrl&, const Request&) { return GetFirstDayOfWeek(); }},
    Route{kReqShowPage, [](CKyVideoCtrl& c, const Request& r) { return c.ShowPage(r); }},
    Route{kReqParam,
          [](CKyVideoCtrl& c, const Request& r) { return PostParamRequest(c.Params(), r); }},
    Route{kReqUpgradeCloud,
          [](CKyVideoCtrl& c, const Request& r) {
            return RemoteUpgradeAndCloud(c.RemoteUpgrade(), r);
          }},
    Route{kReqRemoteTest,
          [](CKyVideoCtrl& c, const Request& r) { return RemoteTestRequest(c.RemoteTest(), r); }},
    Route{kReqBitrateOsd,
          [](CKyVideoCtrl& c, const Request& r) {
            return PreviewBitrateOsdRequest(c.PreviewDlg(), r);
          }},
    Route{kReqLogout, [](CKyVideoCtrl& c, const Request& r) { return c.LogoutRequest(r); }},
    Route{kReqChooseParamFile,
          [](CKyVideoCtrl&, const Request& r) { return ChooseParamFileRequest(r); }},
    Route{kReqInitPages, [](CKyVideoCtrl& c, const Request& r) { return c.InitPages(r); }},
    Route{kReqPlayback,
          [](CKyVideoCtrl& c, const Request& r) { return PlaybackRequest(c.PlaybackDlg(), r); }},
    Route{kReqEditor, [](CKyVideoCtrl& c, const Request& r) { return c.ParamVideoRequest(r); }},
    Route{kReqTimeline,
          [](CKyVideoCtrl& c, const Request& r) { return TimelineRequest(c.Timeline(), r); }},
    Route{kReqNoOp, [](CKyVideoCtrl&, const Request&) { return NoOpRequest(); }},
    Route{kReqTalk, [](CKyVideoCtrl&, const Request& r) { return TalkRequest(r); }},
    Route{kReqDeviceCommand,
          [](CKyVideoCtrl&, const Request& r) { return DeviceCommandRequest(r); }},
    Route{kReqSaveParam,
          [](CKyVideoCtrl& c, const Request& r) { return SaveParamSync(c.Params(), r); }},
    Route{kReqExport, [](CKyVideoCtrl&, const Request& r) { return ExportExcel(r); }},
    Route{kReqSavePasswordLogin,
          [](CKyVideoCtrl& c, const Request& r) { return SavePasswordLoginRequest(&c, r); }},
    Route{kReqResolutionOsd,
          [](CKyVideoCtrl& c,
             const Request& r) { return PreviewResolutionOsdRequest(c.PreviewDlg(), r); }},
    Route{kReqSimpleCommand,
          [](CKyVideoCtrl&, const Request& r) { return SimpleCommandRequest(r); }},
    Route{kReqCheckPassword, [](CKyVideoCtrl&, const Request& r) { return CheckPassword(r); }},
    Route{kReqDdnsLists, [](CKyVideoCtrl&, const Request& r) { return GetDdnsLists(r); }},
    Route{kReqSupportFull, [](CKyVideoCtrl& c, const Request& r) { return c.SetSupportFull(r); }},
    Route{kReqChannelOsd,
          [](CKyVideoCtrl& c,
             const Request& r) { return PreviewChannelOsdRequest(c.PreviewDlg(), r); }},
};

static_assert(std::is_sorted(kRoutes.begin(), kRoutes.end(), [](const Route& a, const Route& b) {
  return a.mainType < b.mainType;
}));

// The "Code" of a reply object; -1 for any other reply.
int32_t ReplyCodeOf(std::u16string_view reply) {
  constexpr std::u16string_view kPrefix = u"{\"Code\":";
  if (!reply.starts_with(kPrefix)) return -1;
  int32_t code = -1;
  for (const char16_t c : reply.substr(kPrefix.size(), 6)) {
    if (c < u'0' || c > u'9') break;
    code = (code < 0 ? 0 : code * 10) + (c - u'0');
  }
  return code;
}

// A member of the request as the page wrote it: a number as such, anything
// else as its JSON text (a text "5" with its quotes), cut short.
std::string AsSent(const Json::Value& value) {
  if (value.isInt()) return std::to_string(value.asInt());
  Json::FastWriter writer;
  std::string text = writer.write(value);
  while (!text.empty() && text.back() == '\n') text.pop_back();
  constexpr size_t kShown = 40;
  if (text.size() > kShown) text = text.substr(0, kShown) + "...";
  return text;
}

// "MainType 18 SubType 21", as the page sent them (SubType only when sent).
std::string NameOf(const Json::Value& root) {
  std::string name = "MainType " + AsSent(root["MainType"]);
  if (root.isMember("SubType")) name += " SubType " + AsSent(root["SubType"]);
  return name;
}

// Why a request that names no handler names none.
std::string NoSuchRequest(const Json::Value& root) {
  if (!root.isObject()) return "the request is not a JSON object";
  if (!root.isMember("MainType")) return "the request has no MainType";
  const Json::Value& mainType = root["MainType"];
  if (!mainType.isNumeric() && !mainType.isBool() && !mainType.isNull()) {
    return "MainType " + AsSent(mainType) + " is a " +
           (mainType.isString() ? "text"
                                : "JSON " + std::string(mainType.isArray() ? "array" : "object")) +
           ", not a number";
  }
  return "MainType " + AsSent(mainType);
}

// The reply codes that refuse, and what each says when the handler gave no
// reason of its own.
const char* CodeMeaning(int32_t code) {
  switch (code) {
    case kReplyInvalid:
      return "a field it needs is missing or not of its type";
    case kReplyNoPanes:
      return "the panes it names do not exist, or their window is not made yet (MainType 62 "
             "SubType 69, then MainType 32)";
    case kReplyFailed:
      return "it failed: no such device connection, a field it cannot use, or a SubType it does "
             "not know";
    case kReplySettingsFailed:
      return "the local settings could not be prepared";
    default:
      return nullptr;
  }
}

// How a reply that is no object with a "Code" reads, for the log.
std::string AnswerOf(std::u16string_view reply) {
  std::string text;
  for (const char16_t c : reply.substr(0, 24)) {
    if (c == u'\n') break;
    text += c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?';
  }
  return text.empty() ? "it answers nothing" : "it answers " + text;
}

// What became of the request, for the log: done, though the reply reads
// like a refusal, or refused with its reason (the handler's, the path
// rule's, the field it needs, the device library's words or the code's
// meaning). A request whose reply always reads alike (both logins answer
// Code 1, some answer a bare -1 or 0 whatever they did) is refused when a
// reason or a field was noted.
void LogOutcome(int32_t mainType, const Json::Value& root, std::u16string_view reply) {
  const RequestNote note = TakeRequestNote();
  const std::string path = kyplat::TakePathRefusal();
  const std::string device = kyplat::TakeDeviceWhy();
  if (!kyplat::TellOn(kyplat::LogLevel::kInfo)) return;
  const bool login = mainType == kReqLogin || mainType == kReqSavePasswordLogin;
  const int32_t code = ReplyCodeOf(reply);
  const char* meaning = login ? nullptr : CodeMeaning(code);
  const bool noted = !note.reason.empty() || !note.field.empty();
  if (meaning == nullptr && !noted) return;
  const std::string name = NameOf(root);
  if (note.done) {
    if (meaning != nullptr)
      KY_LOG(kInfo, "request", "%s done (it answers Code %d whatever it did)", name.c_str(), code);
    return;
  }
  std::string reason = !note.reason.empty()  ? note.reason
                       : !path.empty()       ? path
                       : !note.field.empty() ? note.field
                       : !device.empty()     ? device
                                             : meaning;
  const Json::Value& subType = root["SubType"];
  if (!subType.isNull() && !subType.isNumeric() && !subType.isBool())
    reason += "; SubType is not a number and counts as 0";
  const std::string answer = code >= 0 ? "Code " + std::to_string(code) : AnswerOf(reply);
  KY_TELL(kInfo, "request", "%s refused (%s): %s", name.c_str(), answer.c_str(), reason.c_str());
}

std::u16string Dispatch(CKyVideoCtrl& control, Json::Value& root) {
  const int32_t mainType = JsonReadInt(root, "MainType", 0);
  const int32_t subType = JsonReadInt(root, "SubType", 0);
  auto it = std::lower_bound(kRoutes.begin(), kRoutes.end(), mainType,
                             [](const Route& r, int32_t m) { return r.mainType < m; });
  if (it == kRoutes.end() || it->mainType != mainType) {
    KY_TELL(kInfo, "request", "no such request: %s", NoSuchRequest(root).c_str());
    return u"-1";
  }
  // "Data" stays in the parsed request: handlers read it there, and may
  // take what they keep out of it.
  Json::Value* data = root.isObject() && root.isMember("Data") ? &root["Data"] : nullptr;
  // Notes made before are not this request's.
  kyplat::TakePathRefusal();
  kyplat::TakeDeviceWhy();
  TakeRequestNote();
  std::u16string reply =
      data == nullptr
          ? it->handler(control, Request{subType, Json::Value::nullSingleton(), &control})
          : it->handler(control, Request{subType, *data, &control, data});
  LogOutcome(mainType, root, reply);
  return reply;
}

}  // namespace

std::u16string NoOpRequest() { return u"0"; }

std::optional<std::u16string> RouteRequest(CKyVideoCtrl& control, std::u16string_view request) {
  try {
    // The text counts up to its first NUL, as the method's string does
    // (the conversion stops there).
    if (request.substr(0, request.find(u'\0')).size() > kMaxRequestChars) {
      KY_TELL(kInfo, "request", "request not read: longer than %zu characters", kMaxRequestChars);
      return std::nullopt;
    }
    Json::Reader reader;
    Json::Value root;
    if (!ParseJsonW(reader, request, root)) {
      KY_TELL(kInfo, "request", "request is not JSON: %s",
              JsonRefusalText(reader, request.substr(0, request.find(u'\0'))).c_str());
      return std::nullopt;
    }
    return Dispatch(control, root);
  } catch (...) {
    kyplat::LogCaught("request");
    // Nothing the page sends may take the host down; answer as unhandled.
    return u"-1";
  }
}
