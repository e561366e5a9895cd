/*
 * Turns profile JSON text into a DeviceProfile and answers the queries a simulated device makes of
 * it. ParseDeviceProfile reads the text strictly into the profile's json member and hands it to
 * Fill. Fill rejects unknown top-level keys, reads the optional "rtsp" camera, then the address,
 * credentials, port and name. It then writes "deviceInfo", "statusReport" and "channels" into the
 * raw records field by field through WriteFields, and finally reads the stream and recording
 * tables. The order matters: channels, streams and recordings are all sized by ChannelNum, so
 * deviceInfo must already be filled. BuildReport, LiveStream and HasCameraStream only read the
 * filled profile.
 */
#include "platform/daded/device_profile.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>
#include <span>
#include <string>

#include "platform/daded/record_fields.h"
#include "platform/daded/refusal.h"
#include "platform/sys/strict_json.h"

namespace daded_standin {
namespace {

// Sections that other work reads (parameter records, IP cameras and channels, PTZ
// presets, recordings, log); kept in DeviceProfile::json and not read here.
constexpr const char* kKnownKeys[] = {
    "name",       "description",  "address",   "port",       "userName", "password",
    "deviceInfo", "statusReport", "channels",  "streams",    "params",   "recordings",
    "log",        "ptz",          "ipCameras", "ipChannels", "rtsp"};

// Exposes the record's own storage, so WriteFields sets its fields in place; fields the JSON
// leaves out keep their defaults.
template <class T>
std::span<std::uint8_t> BytesOf(T& record) {
  return {reinterpret_cast<std::uint8_t*>(&record), sizeof record};
}

// A missing key reads as a null Json::Value, which is not a string, so an absent key fails the
// same way as a wrong type.
bool ReadText(const Json::Value& root, const char* key, std::string* out, std::string* error) {
  const Json::Value& v = root[key];
  if (!v.isString()) return Fail(error, std::string("\"") + key + "\" must be a text");
  *out = v.asString();
  return true;
}

// Needs info.channelNum already filled. Every channel first gets a default name "CH<n>" and state
// 1, and list entries then overwrite the first channels. For example, with ChannelNum 4 and two
// entries, channels 0 and 1 come from JSON and channels 2 and 3 stay "CH3" and "CH4". A null list
// leaves all channels at their defaults.
bool FillChannels(const Json::Value& list, DeviceProfile* p, std::string* error) {
  const unsigned count = p->info.channelNum;
  // A longer list than ChannelNum is refused rather than cut, so no entry is silently dropped.
  if (!list.isNull() && (!list.isArray() || list.size() > count)) {
    return Fail(error, "\"channels\" must be an array of at most ChannelNum entries");
  }
  p->channels.assign(count, DaDedChannelReportRecord{});
  for (unsigned c = 0; c < count; ++c) {
    DaDedChannelReportRecord& r = p->channels[c];
    r.size = sizeof r;
    std::snprintf(r.curChnName, sizeof r.curChnName, "CH%u", c + 1);
    r.curChnState = 1;
    if (list.isArray() && c < list.size()) {
      std::string inner;
      if (!WriteFields(ChannelReportFields(), list[c], BytesOf(r), &inner)) {
        return Fail(error, "channels[" + std::to_string(c) + "]: " + inner);
      }
    }
  }
  return true;
}

bool Fill(const Json::Value& root, DeviceProfile* p, std::string* error) {
  if (!root.isObject()) return Fail(error, "a profile is a JSON object");
  // Any key outside kKnownKeys fails the whole profile, so a misspelt section is reported instead
  // of ignored.
  for (const std::string& key : root.getMemberNames()) {
    bool known = false;
    for (const char* k : kKnownKeys) known = known || key == k;
    if (!known) return Fail(error, "unknown key: " + key);
  }
  std::string inner;
  if (root.isMember("rtsp")) {
    CameraProfile camera;
    if (!ReadCameraProfile(root["rtsp"], &camera, &inner)) return Fail(error, "rtsp: " + inner);
    p->camera = std::move(camera);
  }
  // A camera judges the login's credentials itself.
  const bool credentialsNeeded = !p->camera;
  // Address is always required. Without a camera, userName and password are required too; with one
  // they are optional, but they must be text when present.
  if (!ReadText(root, "address", &p->address, error) ||
      ((credentialsNeeded || root.isMember("userName")) &&
       !ReadText(root, "userName", &p->userName, error)) ||
      ((credentialsNeeded || root.isMember("password")) &&
       !ReadText(root, "password", &p->password, error))) {
    return false;
  }
  // Checked only after the address has been read, since the check needs it.
  if (p->camera && !CameraHostAllowed(p->address, error)) return false;
  const Json::Value& port = root["port"];
  // asInt64 is used only once isIntegral holds, so a fractional or text port never reaches the
  // range test.
  if (!port.isIntegral() || port.asInt64() < 0 || port.asInt64() > 65535) {
    return Fail(error, "\"port\" must be an integer from 0 to 65535");
  }
  p->port = static_cast<std::uint32_t>(port.asInt64());
  // Optional: a missing name stays empty, and ParseDeviceProfile then gives it a fallback.
  if (root.isMember("name") && !ReadText(root, "name", &p->name, error)) return false;

  if (!WriteFields(DeviceInfoFields(), root["deviceInfo"], BytesOf(p->info), &inner)) {
    return Fail(error, "deviceInfo: " + inner);
  }
  // A camera without a channel count is one camera, one channel; one of no
  // channel would log in and play nothing.
  if (p->camera) {
    const Json::Value& info = root["deviceInfo"];
    if (!info.isObject() || !info.isMember("ChannelNum")) {
      p->info.channelNum = 1;
    } else if (p->info.channelNum == 0) {
      return Fail(error, "deviceInfo: a camera's ChannelNum must be 1 or more");
    }
  }
  if (!WriteFields(StatusReportFields(), root["statusReport"], BytesOf(p->status), &inner)) {
    return Fail(error, "statusReport: " + inner);
  }
  // Must follow deviceInfo and statusReport, because it sizes the channel list by ChannelNum.
  if (!FillChannels(root["channels"], p, error)) return false;
  if (!p->streams.Read(root["streams"], p->info.channelNum, &inner)) {
    return Fail(error, "streams: " + inner);
  }
  if (!p->recordings.Read(root["recordings"], p->info.channelNum, &inner)) {
    return Fail(error, "recordings: " + inner);
  }
  return true;
}

}  // namespace

// Byte layout per report: the status record alone; one channel record per entry of channels, back
// to back; or 16 bytes of analytics. Any other report number, or analytics on a device without the
// analysis flag, gives an empty vector.
std::vector<std::uint8_t> DeviceProfile::BuildReport(int report) const {
  std::vector<std::uint8_t> bytes;
  auto append = [&bytes](const void* p, std::size_t n) {
    const auto* b = static_cast<const std::uint8_t*>(p);
    bytes.insert(bytes.end(), b, b + n);
  };
  switch (report) {
    case DADED_REPORT_STATUS:
      append(&status, sizeof status);
      break;
    case DADED_REPORT_CHANNELS:
      for (const DaDedChannelReportRecord& r : channels) append(&r, sizeof r);
      break;
    case DADED_REPORT_ANALYTICS:
    case DADED_REPORT_ANALYTICS_EXT:
      // The simulation's own analytics record: size, report number, the
      // channel and overall analytics states of the status report.
      if (HasAnalytics()) {
        // The first word, 16, is the byte size of these four 32-bit words.
        const std::uint32_t words[4] = {16, static_cast<std::uint32_t>(report),
                                        status.intelligentChnStatus, status.intelligentStatus};
        append(words, sizeof words);
      }
      break;
    default:
      break;
  }
  return bytes;
}

const StreamSettings* DeviceProfile::LiveStream(std::uint32_t channel, int streamType) const {
  switch (streamType) {
    case DADED_STREAM_MAIN:
    case DADED_STREAM_SUB:
    case DADED_STREAM_MOBILE:
      if (channel >= info.channelNum) return nullptr;
      // The cast relies on the main, sub and mobile stream type values matching StreamTable's Kind
      // values.
      return &streams.Get(static_cast<StreamTable::Kind>(streamType), channel);
    case DADED_STREAM_ZERO_CHANNEL:
      if ((info.flags247 & DADED_INFO_247_ZERO_CH) == 0) return nullptr;
      // The channel is not bounded here: the zero channel takes any number and only needs the
      // device flag.
      return &streams.Get(StreamTable::kZero, channel);
    default:
      return nullptr;
  }
}

bool DeviceProfile::HasCameraStream(std::uint32_t channel, int streamType) const {
  // No profile stream settings are involved: a camera serves main, sub and mobile itself, and
  // never the zero channel.
  return camera && channel < info.channelNum &&
         (streamType == DADED_STREAM_MAIN || streamType == DADED_STREAM_SUB ||
          streamType == DADED_STREAM_MOBILE);
}

std::shared_ptr<const DeviceProfile> ParseDeviceProfile(const std::string& jsonText,
                                                        const std::string& fallbackName,
                                                        std::string* error) {
  // Every failure, thrown or reported, comes back as null with the error text set.
  try {
    // JSON as written, nothing more: never read one way here and another
    // way by the next tool.
    auto profile = std::make_shared<DeviceProfile>();
    std::string why;
    if (!kyplat::ReadStrictJson(jsonText, &profile->json, &why)) {
      Fail(error, "not JSON: " + why);
      return nullptr;
    }
    // Fill may have written part of the profile before failing; that object is dropped with the
    // null result.
    if (!Fill(profile->json, profile.get(), error)) return nullptr;
    if (profile->name.empty()) {
      // A named profile keeps its name; otherwise the fallback is used, else "address:port", e.g.
      // "cam1" and 8000 give "cam1:8000".
      profile->name = !fallbackName.empty()
                          ? fallbackName
                          : profile->address + ":" + std::to_string(profile->port);
    }
    // The text is stored only once parsing has succeeded, so a returned profile's jsonText always
    // parsed.
    profile->jsonText = jsonText;
    return profile;
  } catch (const std::exception& e) {
    Fail(error, e.what());
    return nullptr;
  }
}

}  // namespace daded_standin
