/*
 * Models the IP cameras behind a recorder as fixed-layout byte records. ParseCameras turns the
 * profile's "ipCameras" JSON into search records, and ParseChannels builds one channel record per
 * recorder channel. Resolve marks each enabled channel online when a camera sits at its address
 * and port with the same credentials. ReadIpSections ties these to a profile's parameter types,
 * and Readdress rewrites one camera's network settings in its search record. PlaceChannelRecords
 * stores sent channel records by their channel word. Cameras live in cameras_, which ParseCameras
 * replaces, so channels resolve against the last parsed list.
 */
#include "platform/daded/simulated_ip_channels.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <optional>

#include "platform/daded/device_profile.h"
#include "platform/daded/record_fields.h"
#include "platform/daded/refusal.h"

namespace daded_standin {
namespace {

using K = FieldKind;

// ---- record layouts ----
// Search record (344 bytes).
constexpr std::size_t kSearchAddress = 4;
constexpr std::size_t kSearchPort = 24;
constexpr std::size_t kSearchUser = 40;
constexpr std::size_t kSearchPassword = 76;
constexpr std::size_t kSearchMac = 152;
// The credential and MAC widths match the UserName, UserPW and MacAddr entries of kCameraFields
// (36 bytes each).
constexpr std::size_t kCredentialBytes = 36;
constexpr std::size_t kMacBytes = 36;

// Channel record (456 bytes).
constexpr std::size_t kChannelWord = 4;
constexpr std::size_t kChannelAddress = 8;
constexpr std::size_t kChannelPort = 12;
constexpr std::size_t kChannelUser = 16;
constexpr std::size_t kChannelPassword = 52;
// Resolve reads Enable as a flag and alone writes Status: 1 when a matching camera is found, else
// 0.
constexpr std::size_t kChannelEnable = 90;
constexpr std::size_t kChannelStatus = 92;
// Name and its width match the IpcName entry, which Resolve fills from the camera name when it is
// empty.
constexpr std::size_t kChannelName = 140;
constexpr std::size_t kChannelNameBytes = 36;
constexpr std::size_t kChannelMask = 284;
// The text address at 328 (sIPAddr) is parsed by Resolve into the four octets at offset 8.
constexpr std::size_t kChannelAddressText = 328;
constexpr std::size_t kChannelAddressTextBytes = 64;

// Re-address record (768 bytes): address blocks of 64 bytes hold the octets
// in their first four.
constexpr std::size_t kOldAddress = 252;
constexpr std::size_t kNewAddress = 316;
constexpr std::size_t kNewMask = 380;
constexpr std::size_t kNewGateway = 444;
constexpr std::size_t kReaddressMac = 508;
constexpr std::size_t kReaddressMacBytes = 64;
constexpr std::size_t kNewDns1 = 572;
constexpr std::size_t kNewDns2 = 636;
constexpr std::size_t kReaddressUser = 700;
constexpr std::size_t kReaddressPassword = 732;
// Re-address credentials are 32 bytes against 36 in the search record; TextAt stops at the first
// zero, so they are compared as texts, not by width.
constexpr std::size_t kReaddressCredentialBytes = 32;

// Search record offsets of what re-addressing changes.
constexpr std::size_t kSearchMask = 8;
// These offsets equal the Netmask, GateWay, Dns1 and Dns2 entries of kCameraFields.
constexpr std::size_t kSearchGateway = 12;
constexpr std::size_t kSearchDns1 = 16;
constexpr std::size_t kSearchDns2 = 20;

// A camera by the keys of the search result ("IPAddr" and "name" apart).
constexpr FieldDesc kCameraFields[] = {
    Many("Netmask", 8, K::kU8Array, 4),
    Many("GateWay", 12, K::kU8Array, 4),
    Many("Dns1", 16, K::kU8Array, 4),
    Many("Dns2", 20, K::kU8Array, 4),
    Num("port", 24, K::kU32),
    Num("WebPort", 28, K::kU32),
    Many("kind", 32, K::kText, 8),
    Many("UserName", 40, K::kText, 36),
    Many("UserPW", 76, K::kText, 36),
    Num("Protocol", 148, K::kU8),
    Num("chnmax", 149, K::kU8),
    Num("Version", 150, K::kU8),
    Num("switchmode", 151, K::kU8),
    Many("MacAddr", 152, K::kText, 36),
    Num("switchflag", 188, K::kU8),
    Num("portnum", 189, K::kU8),
    Num("DevTypeULLlo", 192, K::kS32),
    Num("DevTypeULLhi", 196, K::kS32),
    Many("hardware", 200, K::kText, 36),
    Many("softversion", 236, K::kText, 36),
    Many("devtype", 272, K::kText, 24),
    Many("manufacturer", 296, K::kText, 40),
    Many("MulChannel", 336, K::kU8Array, 8),
};

// A channel by the keys of the IP channel list ("mask" apart; the address
// octets and the status are the recorder's own).
constexpr FieldDesc kChannelFields[] = {
    Num("Port", 12, K::kU32),
    Many("UserName", 16, K::kText, 36),
    Many("UserPW", 52, K::kText, 36),
    Num("ChnNo", 88, K::kU8),
    Num("Protocol", 89, K::kU8),
    Num("Enable", 90, K::kU8),
    Num("ChnMax", 91, K::kU8),
    Num("Version", 93, K::kU8),
    Num("switchmode", 94, K::kU8),
    Num("u64devType_Low", 96, K::kS32),
    Num("u64devType_High", 100, K::kS32),
    Many("macAddr", 104, K::kText, 36),
    Many("IpcName", 140, K::kText, 36),
    Many("DevType2", 176, K::kText, 36),
    Many("Manufacturer", 212, K::kText, 36),
    Many("SoftVersion", 248, K::kText, 36),
    Many("DevAlias", 288, K::kText, 36),
    Num("AliasPos", 324, K::kU8),
    Many("sIPAddr", 328, K::kText, 64),
    Many("GateWay", 392, K::kU8Array, 4),
    Many("dns1", 396, K::kU8Array, 4),
    Many("dns2", 400, K::kU8Array, 4),
    Num("IEport", 404, K::kU32),
    Many("P2pUID", 410, K::kText, 32),
    Num("poeflag", 442, K::kU8),
};

// Little-endian: the bytes 0x58 0x01 0x00 0x00 load as 344.
std::uint32_t Load32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

void Store32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Channels below 32 get one bit, so channel 3 gives 0x8. Higher channels put their number in the
// low half, so channel 40 gives 0xFFFF0028.
std::uint32_t IpChannelWord(std::size_t channel) {
  return channel < 32 ? 1u << channel : 0xFFFF0000u + static_cast<std::uint32_t>(channel);
}

// The channel a record's channel word names: one low bit, or 0xFFFF0000 + c.
std::optional<std::size_t> IpChannelOfWord(std::uint32_t word) {
  // A single set bit names its index, so 0x10 gives 4; zero has no bit and falls through.
  if (word != 0 && (word & (word - 1)) == 0) return static_cast<std::size_t>(__builtin_ctz(word));
  // The low half must be at least 32, so 0xFFFF0005 is refused because channel 5 uses the bit
  // form.
  if ((word & 0xFFFF0000u) == 0xFFFF0000u && (word & 0xFFFFu) >= 32) return word & 0xFFFFu;
  return std::nullopt;
}

// A fixed-width text up to its first zero byte.
std::string TextAt(const std::uint8_t* p, std::size_t width) {
  const auto* c = reinterpret_cast<const char*>(p);
  // strnlen bounds the read, so a field with no zero byte yields all width bytes.
  return std::string(c, strnlen(c, width));
}

bool SameTextIgnoringCase(const std::string& a, const std::string& b) {
  // Texts of different lengths never match; bytes are compared by lower case.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// "a.b.c.d" with each part 0 to 255.
bool ParseIpv4(const std::string& text, std::uint8_t out[4]) {
  unsigned v[4] = {};
  char tail = 0;
  if (std::sscanf(text.c_str(), "%3u.%3u.%3u.%3u%c", &v[0], &v[1], &v[2], &v[3], &tail) != 4) {
    return false;
  }
  for (int i = 0; i < 4; ++i) {
    // A part over 255 fails after the earlier octets were already written to out.
    if (v[i] > 255) return false;
    out[i] = static_cast<std::uint8_t>(v[i]);
  }
  return true;
}

// The object without `skip`'s keys (handled by the caller).
Json::Value Without(const Json::Value& object, std::initializer_list<const char*> skip) {
  // Works on a copy, so the caller's object keeps the skipped keys.
  Json::Value rest = object;
  for (const char* key : skip) rest.removeMember(key);
  return rest;
}

bool ReadAddressText(const Json::Value& object, const char* key, bool required, std::uint8_t out[4],
                     std::string* error) {
  const Json::Value& v = object[key];
  // An absent optional key succeeds and leaves out untouched; an absent required key fails like a
  // malformed one.
  if (v.isNull() && !required) return true;
  if (!v.isString() || !ParseIpv4(v.asString(), out)) {
    return Fail(error, std::string("\"") + key + "\" must be an IPv4 address text");
  }
  return true;
}

}  // namespace

bool IpNetwork::ParseCameras(const Json::Value& cameras, std::string* error) {
  // Cleared first, so after a failure cameras_ holds only the entries before the bad one.
  cameras_.clear();
  if (cameras.isNull()) return true;
  if (!cameras.isArray()) return Fail(error, "\"ipCameras\" must be an array");
  for (Json::ArrayIndex i = 0; i < cameras.size(); ++i) {
    const Json::Value& c = cameras[i];
    const std::string where = "ipCameras[" + std::to_string(i) + "]: ";
    if (!c.isObject()) return Fail(error, where + "expected an object");
    Camera camera;
    camera.search.assign(kIpSearchRecordSize, 0);
    // The search record is zero-filled and carries its own size in its first four bytes.
    Store32(camera.search.data(), kIpSearchRecordSize);
    std::string inner;
    // IPAddr is required and written at offset 4. The remaining keys, except name, go through
    // kCameraFields.
    if (!ReadAddressText(c, "IPAddr", true, camera.search.data() + kSearchAddress, &inner) ||
        !WriteFields(kCameraFields, Without(c, {"IPAddr", "name"}), camera.search, &inner)) {
      return Fail(error, where + inner);
    }
    const Json::Value& name = c["name"];
    // At most 36 bytes, so Resolve can copy the name into the 36-byte channel name field.
    if (!name.isNull() && (!name.isString() || name.asString().size() > kChannelNameBytes)) {
      return Fail(error, where + "\"name\" must be a text of at most 36 bytes");
    }
    camera.name = name.isString() ? name.asString() : std::string();
    cameras_.push_back(std::move(camera));
  }
  return true;
}

bool IpNetwork::ParseChannels(const Json::Value& channels, unsigned channelCount,
                              std::vector<RecordBytes>* records, std::string* error) const {
  // More entries than channels fail before records is touched. Fewer entries leave the later
  // channels blank.
  if (!channels.isArray() || channels.size() > channelCount) {
    return Fail(error, "\"ipChannels\" must be an array of at most ChannelNum entries");
  }
  records->clear();
  for (unsigned i = 0; i < channelCount; ++i) {
    RecordBytes r(kIpChannelRecordSize, 0);
    Store32(r.data(), kIpChannelRecordSize);
    // Every record carries its size and its channel's word, even when the JSON gives nothing for
    // that channel.
    Store32(r.data() + kChannelWord, IpChannelWord(i));
    if (i < channels.size()) {
      const Json::Value& c = channels[i];
      const std::string where = "ipChannels[" + std::to_string(i) + "]: ";
      // A null entry is accepted and gives a blank record for that channel.
      if (!c.isNull() && !c.isObject()) return Fail(error, where + "expected an object");
      std::string inner;
      if (c.isObject() && (!ReadAddressText(c, "mask", false, r.data() + kChannelMask, &inner) ||
                           !WriteFields(kChannelFields, Without(c, {"mask"}), r, &inner))) {
        return Fail(error, where + inner);
      }
    }
    // A blank record has Enable zero, so Resolve leaves its status 0.
    Resolve(r);
    records->push_back(std::move(r));
  }
  return true;
}

std::vector<RecordBytes> IpNetwork::SearchRecords() const {
  std::vector<RecordBytes> out;
  for (const Camera& c : cameras_) out.push_back(c.search);
  return out;
}

// The first camera matching both the address octets and the port wins.
const IpNetwork::Camera* IpNetwork::FindAt(const std::uint8_t* address, std::uint32_t port) const {
  for (const Camera& c : cameras_) {
    if (std::memcmp(c.search.data() + kSearchAddress, address, 4) == 0 &&
        Load32(c.search.data() + kSearchPort) == port) {
      return &c;
    }
  }
  return nullptr;
}

bool IpNetwork::Readdress(std::span<const std::uint8_t> record) {
  // Bytes past the record size are ignored.
  if (record.size() < kIpReaddressRecordSize) return false;
  const std::uint8_t* r = record.data();
  static constexpr std::uint8_t kNone[4] = {};
  // A new address of four zero octets is refused.
  if (std::memcmp(r + kNewAddress, kNone, 4) == 0) return false;
  Camera* camera = nullptr;
  // The loop does not stop at a match, so with duplicate old addresses the last such camera is
  // taken.
  for (Camera& c : cameras_) {
    if (std::memcmp(c.search.data() + kSearchAddress, r + kOldAddress, 4) == 0) camera = &c;
  }
  if (camera == nullptr) return false;
  const std::uint8_t* s = camera->search.data();
  const std::string mac = TextAt(r + kReaddressMac, kReaddressMacBytes);
  // An empty MAC skips the check; otherwise it must match the camera's MAC, ignoring case.
  if (!mac.empty() && !SameTextIgnoringCase(mac, TextAt(s + kSearchMac, kMacBytes))) return false;
  // User and password must match exactly, case included.
  if (TextAt(r + kReaddressUser, kReaddressCredentialBytes) !=
          TextAt(s + kSearchUser, kCredentialBytes) ||
      TextAt(r + kReaddressPassword, kReaddressCredentialBytes) !=
          TextAt(s + kSearchPassword, kCredentialBytes)) {
    return false;
  }
  // Another camera holding the new address refuses the change; keeping the camera's own address
  // passes.
  for (const Camera& other : cameras_) {
    if (&other != camera &&
        std::memcmp(other.search.data() + kSearchAddress, r + kNewAddress, 4) == 0) {
      return false;
    }
  }
  std::uint8_t* w = camera->search.data();
  // Port, credentials and name stay as they were. Channel records already resolved keep their
  // status until Resolve runs on them again.
  std::memcpy(w + kSearchAddress, r + kNewAddress, 4);
  std::memcpy(w + kSearchMask, r + kNewMask, 4);
  std::memcpy(w + kSearchGateway, r + kNewGateway, 4);
  std::memcpy(w + kSearchDns1, r + kNewDns1, 4);
  std::memcpy(w + kSearchDns2, r + kNewDns2, 4);
  return true;
}

void IpNetwork::Resolve(RecordBytes& channel) const {
  // A record shorter than the channel size is left unchanged.
  if (channel.size() < kIpChannelRecordSize) return;
  std::uint8_t* r = channel.data();
  std::uint8_t address[4];
  // A valid text address overrides the octets; otherwise the octets already in the record are
  // used.
  if (ParseIpv4(TextAt(r + kChannelAddressText, kChannelAddressTextBytes), address)) {
    std::memcpy(r + kChannelAddress, address, 4);
  }
  // The status is reset first, so a disabled or unmatched channel reads 0.
  r[kChannelStatus] = 0;
  if (r[kChannelEnable] == 0) return;
  const Camera* camera = FindAt(r + kChannelAddress, Load32(r + kChannelPort));
  if (camera == nullptr ||
      TextAt(r + kChannelUser, kCredentialBytes) !=
          TextAt(camera->search.data() + kSearchUser, kCredentialBytes) ||
      TextAt(r + kChannelPassword, kCredentialBytes) !=
          TextAt(camera->search.data() + kSearchPassword, kCredentialBytes)) {
    return;
  }
  r[kChannelStatus] = 1;
  // The camera name fills the field only when the record has no name of its own.
  if (r[kChannelName] == 0) std::memcpy(r + kChannelName, camera->name.data(), camera->name.size());
}

bool ReadIpSections(const DeviceProfile& profile, IpNetwork* network,
                    std::map<std::int32_t, ParamTypeRecords>* types, std::string* error) {
  const Json::Value none;
  const Json::Value& root = profile.json.isObject() ? profile.json : none;
  // Cameras are parsed before channels, because ParseChannels resolves against them.
  if (!network->ParseCameras(root["ipCameras"], error)) return false;
  // Records the profile lays down under "params" stay as they are.
  if (types->count(kIpChannelParamType) != 0) {
    // Channel records given under params are kept; giving ipChannels as well is an error.
    if (root.isMember("ipChannels")) {
      return Fail(error, "\"ipChannels\" and \"params\" 530 exclude each other");
    }
    return true;
  }
  const Json::Value& channels = root["ipChannels"];
  ParamTypeRecords records;
  // A missing ipChannels gives all channels blank, and a channel count of zero still yields one
  // record.
  if (!network->ParseChannels(channels.isNull() ? Json::Value(Json::arrayValue) : channels,
                              std::max(1u, static_cast<unsigned>(profile.info.channelNum)),
                              &records.current.items, error)) {
    return false;
  }
  // Defaults start equal to the parsed records.
  records.defaults = records.current;
  records.itemSize = kIpChannelRecordSize;
  (*types)[kIpChannelParamType] = std::move(records);
  return true;
}

bool IpNetwork::PlaceChannelRecords(const std::vector<RecordBytes>& sent,
                                    std::vector<RecordBytes>* held) {
  // Works on a copy, so any bad record leaves held unchanged.
  std::vector<RecordBytes> next = *held;
  for (const RecordBytes& r : sent) {
    // A record must at least reach past its channel word.
    if (r.size() < kChannelWord + 4) return false;
    const auto channel = IpChannelOfWord(Load32(r.data() + kChannelWord));
    // The word must name an existing channel: 0x4 places a record at index 2. A later record for
    // the same channel replaces an earlier one, and records are stored as sent, without Resolve.
    if (!channel || *channel >= next.size()) return false;
    next[*channel] = r;
  }
  *held = std::move(next);
  return true;
}

}  // namespace daded_standin
