#include "platform/daded/camera_profile.h"

#include <algorithm>
#include <string_view>

#include "platform/daded/refusal.h"

namespace daded_standin {
namespace {

constexpr std::string_view kScheme = "rtsp://";

// The ':' admits IPv6 addresses, which Url then puts in brackets.
bool IsHostCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '-' || c == '_' || c == ':';
}

// A template: rtsp://, then a host part without user information, every
// brace a known placeholder, nothing a URL could read as two things.
bool CheckTemplate(const std::string& key, const std::string& text, std::string* error) {
  if (text.compare(0, kScheme.size(), kScheme) != 0)
    return Fail(error, "\"" + key + "\" must begin with rtsp://");
  for (const char c : text) {
    // Any byte up to space, and DEL, is refused; bytes above 0x7F pass because the comparison is
    // unsigned.
    if (static_cast<unsigned char>(c) <= ' ' || c == 0x7F)
      return Fail(error, "\"" + key + "\" holds a space or a control character");
  }
  // With no '/' after the host, hostEnd is npos and substr takes the rest of the text as the host.
  const std::size_t hostEnd = text.find('/', kScheme.size());
  const std::string host = text.substr(kScheme.size(), hostEnd - kScheme.size());
  if (host.find('@') != std::string::npos)
    return Fail(error, "\"" + key +
                           "\" holds user information: the login's credentials go "
                           "to the camera");
  if (host.empty()) return Fail(error, "\"" + key + "\" names no host");
  // Each '{' must open {address} or {channel}; one with no '}' after it yields the name "{" and is
  // refused.
  for (std::size_t open = text.find('{'); open != std::string::npos;
       open = text.find('{', open + 1)) {
    const std::size_t close = text.find('}', open);
    const std::string name = text.substr(open, close == std::string::npos ? 1 : close - open + 1);
    if (name != "{address}" && name != "{channel}")
      return Fail(error, "\"" + key + "\": unknown placeholder " + name);
  }
  // Catches a lone '}', which the loop above never looks at.
  if (std::count(text.begin(), text.end(), '}') != std::count(text.begin(), text.end(), '{'))
    return Fail(error, "\"" + key + "\": a brace without its placeholder");
  return true;
}

void ReplaceAll(std::string* text, const std::string& what, const std::string& with) {
  // Searching on after the inserted text keeps a replacement from being scanned again.
  for (std::size_t at = text->find(what); at != std::string::npos;
       at = text->find(what, at + with.size())) {
    text->replace(at, what.size(), with);
  }
}

}  // namespace

std::string CameraProfile::Url(const std::string& address, unsigned channel, int streamType) const {
  // A nonzero streamType falls back to the main template when the profile has no sub template.
  std::string url = streamType != 0 && !subTemplate.empty() ? subTemplate : mainTemplate;
  // An IPv6 address stands in brackets in an address.
  const bool v6 = address.find(':') != std::string::npos;
  ReplaceAll(&url, "{address}", v6 ? "[" + address + "]" : address);
  ReplaceAll(&url, "{channel}", std::to_string(channel + 1));
  return url;
}

bool ReadCameraProfile(const Json::Value& value, CameraProfile* out, std::string* error) {
  if (!value.isObject()) return Fail(error, "a JSON object");
  // Every key is checked before any value, so a stray key fails even when "main" is missing.
  for (const std::string& key : value.getMemberNames()) {
    if (key != "main" && key != "sub" && key != "transport")
      return Fail(error, "unknown key: " + key);
  }
  // Built in a local so that *out is untouched when any check fails.
  CameraProfile camera;
  if (!value["main"].isString()) return Fail(error, "\"main\" must be a text");
  camera.mainTemplate = value["main"].asString();
  if (!CheckTemplate("main", camera.mainTemplate, error)) return false;
  if (value.isMember("sub")) {
    if (!value["sub"].isString()) return Fail(error, "\"sub\" must be a text");
    camera.subTemplate = value["sub"].asString();
    if (!CheckTemplate("sub", camera.subTemplate, error)) return false;
  }
  if (value.isMember("transport")) {
    const Json::Value& transport = value["transport"];
    if (!transport.isString() || (transport.asString() != "tcp" && transport.asString() != "udp"))
      return Fail(error, "\"transport\" must be \"tcp\" or \"udp\"");
    camera.tcp = transport.asString() == "tcp";
  }
  *out = std::move(camera);
  return true;
}

bool CameraHostAllowed(const std::string& address, std::string* error) {
  // An empty address fails; brackets, '@', '/' and braces are all outside the allowed set.
  if (address.empty() || !std::all_of(address.begin(), address.end(), IsHostCharacter))
    return Fail(error, "\"address\" of a camera must be a host name or an IP address");
  return true;
}

}  // namespace daded_standin
