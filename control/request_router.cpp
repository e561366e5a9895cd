#include "control/request_router.h"

#include <json/json.h>

#include <algorithm>
#include <array>
#include <cstdint>

#include "base/protocol.h"
#include "control/client_settings.h"
#include "control/ddns_lists.h"
#include "control/json_text.h"
#include "control/ky_video_ctrl.h"
#include "control/login.h"
#include "control/password_check.h"
#include "control/ptz_queue.h"
#include "control/remote_upgrade_cloud.h"
#include "control/small_requests.h"
#include "control/spreadsheet_export.h"
#include "control/talk_commands.h"
#include "params/core/param_manager.h"
#include "video/playback_dlg.h"
#include "video/preview_dlg.h"
#include "video/preview_requests.h"
#include "video/timeline.h"

namespace {

using Reply = std::optional<std::u16string>;  // nullopt: the handler answers nothing
using RouteFn = Reply (*)(CKyVideoCtrl&, int32_t subType, const Json::Value& data);

struct Route {
  int32_t mainType;
  RouteFn handler;
};

std::u16string IntReply(int value) {
  std::string text = std::to_string(value);
  return std::u16string(text.begin(), text.end());
}

// Sorted by MainType.
constexpr std::array kRoutes = {
    Route{kReqInitClient, [](CKyVideoCtrl&, int32_t, const Json::Value& d) -> Reply { return InitClient(d); }},
    Route{kReqLogin, [](CKyVideoCtrl& c, int32_t, const Json::Value& d) -> Reply { return Login(&c, d); }},
    Route{kReqRelease, [](CKyVideoCtrl& c, int32_t, const Json::Value& d) -> Reply { return c.ReleaseRequest(d); }},
    Route{kReqPreview, [](CKyVideoCtrl& c, int32_t s, const Json::Value& d) -> Reply {
            return PreviewRequest(s, d, &c);
          }},
    Route{kReqLocalSettings, [](CKyVideoCtrl&, int32_t s, const Json::Value& d) -> Reply {
            return LocalSettingsRequest(d, s);
          }},
    Route{kReqOpenPath, [](CKyVideoCtrl&, int32_t s, const Json::Value& d) -> Reply {
            return OpenPictureOrFolder(s, d);
          }},
    Route{kReqVersion, [](CKyVideoCtrl&, int32_t, const Json::Value&) -> Reply { return GetPluginVersion(); }},
    Route{kReqPtz, [](CKyVideoCtrl& c, int32_t s, const Json::Value& d) -> Reply {
            return PtzRequest(s, &c, d);
          }},
    Route{kReqFirstDayOfWeek, [](CKyVideoCtrl&, int32_t, const Json::Value&) -> Reply { return GetFirstDayOfWeek(); }},
    Route{kReqShowPage, [](CKyVideoCtrl& c, int32_t s, const Json::Value& d) -> Reply { return c.ShowPage(s, d); }},
    Route{kReqParam, [](CKyVideoCtrl& c, int32_t, const Json::Value& d) -> Reply {
            return IntReply(PostParamRequest(d, &c));
          }},
    Route{kReqUpgradeCloud, [](CKyVideoCtrl& c, int32_t s, const Json::Value& d) -> Reply {
            return RemoteUpgradeAndCloud(&c, d, s);
          }},
    Route{kReqRemoteTest, [](CKyVideoCtrl& c, int32_t s, const Json::Value& d) -> Reply {
            return IntReply(RemoteTestRequest(d, &c, s));
          }},
    Route{kReqBitrateOsd, [](CKyVideoCtrl& c, int32_t, const Json::Value& d) -> Reply {
            PreviewBitrateOsdRequest(d, &c);
            return std::nullopt;
          }},
    Route{kReqLogout, [](CKyVideoCtrl& c, int32_t, const Json::Value& d) -> Reply {
            return IntReply(Logout(d, &c));
          }},
    Route{kReqChooseParamFile, [](CKyVideoCtrl&, int32_t s, const Json::Value&) -> Reply {
            return ChooseParamFileRequest(s);
          }},
    Route{kReqInitPages, [](CKyVideoCtrl& c, int32_t s, const Json::Value& d) -> Reply { return c.InitPages(s, d); }},
    Route{kReqPlayback, [](CKyVideoCtrl& c, int32_t s, const Json::Value& d) -> Reply {
            return PlaybackRequest(s, d, &c);
          }},
    Route{kReqEditor, [](CKyVideoCtrl& c, int32_t s, const Json::Value& d) -> Reply {
            return c.ParamVideoRequest(d, s);
          }},
    Route{kReqTimeline, [](CKyVideoCtrl& c, int32_t s, const Json::Value& d) -> Reply {
            return TimelineRequest(d, &c, s);
          }},
    Route{kReqNoOp, [](CKyVideoCtrl&, int32_t, const Json::Value&) -> Reply { return NoOpRequest(); }},
    Route{kReqTalk, [](CKyVideoCtrl&, int32_t s, const Json::Value& d) -> Reply { return TalkRequest(d, s); }},
    Route{kReqDeviceCommand, [](CKyVideoCtrl&, int32_t, const Json::Value& d) -> Reply {
            DeviceCommandRequest(d);
            return std::nullopt;
          }},
    Route{kReqSaveParam, [](CKyVideoCtrl& c, int32_t, const Json::Value& d) -> Reply {
            return SaveParamSync(d, &c);
          }},
    Route{kReqExport, [](CKyVideoCtrl&, int32_t, const Json::Value& d) -> Reply { return ExportExcel(d); }},
    Route{kReqSavePasswordLogin, [](CKyVideoCtrl& c, int32_t, const Json::Value& d) -> Reply {
            return SavePasswordLoginRequest(d, &c);
          }},
    Route{kReqResolutionOsd, [](CKyVideoCtrl& c, int32_t, const Json::Value& d) -> Reply {
            PreviewResolutionOsdRequest(&c, d);
            return std::nullopt;
          }},
    Route{kReqSimpleCommand, [](CKyVideoCtrl&, int32_t, const Json::Value& d) -> Reply {
            SimpleCommandRequest(d);
            return std::nullopt;
          }},
    Route{kReqCheckPassword, [](CKyVideoCtrl&, int32_t, const Json::Value& d) -> Reply { return CheckPassword(d); }},
    Route{kReqDdnsLists, [](CKyVideoCtrl&, int32_t s, const Json::Value& d) -> Reply {
            return GetDdnsLists(d, s);
          }},
    Route{kReqSupportFull, [](CKyVideoCtrl& c, int32_t, const Json::Value& d) -> Reply {
            c.SetSupportFull(d);
            return std::nullopt;
          }},
    Route{kReqChannelOsd, [](CKyVideoCtrl& c, int32_t s, const Json::Value& d) -> Reply {
            // After MainType 4 there are no panes: answered as an empty pool.
            if (!c.m_previewDlg) return MakeResultCode(kReplyFailed);
            return c.m_previewDlg->SetChannelOsd(s, d);
          }},
};

static_assert(std::is_sorted(kRoutes.begin(), kRoutes.end(), [](const Route& a, const Route& b) {
  return a.mainType < b.mainType;
}));

std::u16string Dispatch(CKyVideoCtrl& control, const Json::Value& root) {
  const int32_t mainType = JsonReadInt(root, "MainType", 0);
  const int32_t subType = JsonReadInt(root, "SubType", 0);
  const Json::Value data = JsonMember(root, "Data");
  auto it = std::lower_bound(kRoutes.begin(), kRoutes.end(), mainType,
                             [](const Route& r, int32_t m) { return r.mainType < m; });
  if (it == kRoutes.end() || it->mainType != mainType) return u"-1";
  Reply reply = it->handler(control, subType, data);
  return reply ? std::move(*reply) : u"-1";
}

}  // namespace

std::u16string NoOpRequest() { return u"0"; }

std::optional<std::u16string> RouteRequest(CKyVideoCtrl& control, const std::u16string& request) {
  try {
    // The text counts up to its first NUL, as the method's string does.
    std::u16string text = request.substr(0, request.find(u'\0'));
    Json::Reader reader;
    Json::Value root;
    if (!ParseJsonW(reader, text, root)) return std::nullopt;
    return Dispatch(control, root);
  } catch (...) {
    // Nothing the page sends may take the host down; answer as unhandled.
    return u"-1";
  }
}
