// The module's resources: string table, type-library description, version.
#pragma once

#include <string>

#include "platform/com/class_registration.h"
#include "resources/kyvideo_ids.h"

inline constexpr char16_t kIdsKyVideo[] = u"KyVideo Control";                // string 1
inline constexpr char16_t kIdsKyVideoPropPage[] = u"KyVideo Property Page";  // string 2
inline constexpr char16_t kIdsKyVideoPropPageCaption[] = u"常规";            // string 200

// Type library "KyVideoLib" 1.0: "_DKyVideo" with the method
// SendMsgToPlugin(BSTR strMsg) -> BSTR (DISPID 1), "_DKyVideoEvents" with the
// event SendMsgToWeb(BSTR) (DISPID 1), class "KyVideo" ("KyVideo Control").
inline kycom::TypeLibInfo KyVideoTypeLibrary(const std::u16string& modulePath) {
  return {LIBID_KyVideoLib,
          u"KyVideoLib",
          1,
          0,
          u"KyVideo.hlp",
          modulePath,
          {{u"_DKyVideo", DIID__DKyVideo, {{u"SendMsgToPlugin", kDispIdSendMsgToPlugin}}},
           {u"_DKyVideoEvents", DIID__DKyVideoEvents, {{u"SendMsgToWeb", kDispIdSendMsgToWeb}}}}};
}

// File version of the module (major, minor, build, revision).
inline constexpr unsigned kKyVideoFileVersion[4] = {1, 0, 0, 1};
