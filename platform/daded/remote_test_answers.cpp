/*
 * Builds the byte record a simulated device returns for a remote test, chosen by the test code.
 * Request reads little-endian fields from the caller's bytes and reads 0 past their end, while
 * Answer writes little-endian fields into a zero-filled buffer of fixed size. Each handler reads
 * the request fields it needs, fills an Answer and hands it back with Take. Codes without a
 * handler get a generic success record, and the result depends on nothing but the code, the
 * request and the device profile.
 */
#include "platform/daded/remote_test_answers.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace daded_standin {
namespace {

// Generic answer layout: a 32-bit result at 0 and a message from 4, 504 bytes in all.
constexpr std::size_t kGenericAnswer = 504;
constexpr std::size_t kWifiEntry = 236;

// The request as the device reads it: fields past its end read 0.
class Request {
 public:
  explicit Request(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::uint8_t U8(std::size_t at) const { return at < bytes_.size() ? bytes_[at] : 0; }
  std::uint16_t U16(std::size_t at) const {
    // Little-endian: bytes 0x34 0x12 read as 0x1234.
    return static_cast<std::uint16_t>(U8(at) | U8(at + 1) << 8);
  }
  std::uint32_t U32(std::size_t at) const {
    return static_cast<std::uint32_t>(U16(at)) | static_cast<std::uint32_t>(U16(at + 2)) << 16;
  }
  // Stops at the first zero byte or after width bytes, so a field that fills its width comes back
  // unterminated at full length.
  std::string Text(std::size_t at, std::size_t width) const {
    std::string s;
    for (std::size_t i = 0; i < width && U8(at + i) != 0; ++i)
      s.push_back(static_cast<char>(U8(at + i)));
    return s;
  }

 private:
  std::span<const std::uint8_t> bytes_;
};

class Answer {
 public:
  explicit Answer(std::size_t size) : bytes_(size, 0) {}
  Answer& U8(std::size_t at, std::uint8_t v) {
    // at() throws for an offset past the fixed size.
    bytes_.at(at) = v;
    return *this;
  }
  Answer& U32(std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) U8(at + i, static_cast<std::uint8_t>(v >> (8 * i)));
    return *this;
  }
  Answer& U64(std::size_t at, std::uint64_t v) {
    U32(at, static_cast<std::uint32_t>(v));
    return U32(at + 4, static_cast<std::uint32_t>(v >> 32));
  }
  // Cut to the field; terminated when it fits.
  Answer& Text(std::size_t at, std::size_t width, const std::string& text) {
    std::memcpy(bytes_.data() + at, text.data(), std::min(width, text.size()));
    return *this;
  }
  // Moves the bytes out, so it must be the last call on an Answer.
  std::vector<std::uint8_t> Take() { return std::move(bytes_); }

 private:
  std::vector<std::uint8_t> bytes_;
};

std::vector<std::uint8_t> Generic(std::int32_t result, const std::string& message) {
  return Answer(kGenericAnswer)
      .U32(0, static_cast<std::uint32_t>(result))
      .Text(4, kGenericAnswer - 5, message)
      .Take();
}

struct Network {
  const char* ssid;
  const char* mac;
  const char* security;
  std::int32_t rssi;
};
// Each network is written as a 236-byte entry: ssid at 0, mac at 36, security at 68, rssi at 196.
constexpr Network kNetworks[] = {
    {"KySim-Office", "00:1A:2B:00:00:01", "WPA2-PSK", -42},
    {"KySim-Guest", "00:1A:2B:00:00:02", "OPEN", -67},
    {"Neighbour", "3C:52:82:00:10:20", "WPA2-PSK", -80},
};

std::vector<std::uint8_t> EmailTest(const Request& r, bool stop) {
  // A stop request succeeds without reading the request; otherwise a missing SMTP server (-1) is
  // reported before a missing receiver (-2).
  if (stop) return Generic(0, "E-mail test stopped");
  const std::string smtp = r.Text(4, 36);
  const std::string receiver = r.Text(76, 36);
  if (smtp.empty()) return Generic(-1, "No SMTP server");
  if (receiver.empty()) return Generic(-2, "No receiver");
  return Generic(0, "Test e-mail sent to " + receiver + " through " + smtp);
}

std::vector<std::uint8_t> WifiScan() {
  Answer a(kWifiEntry * std::size(kNetworks));
  std::size_t at = 0;
  for (const Network& n : kNetworks) {
    a.Text(at, 36, n.ssid).Text(at + 36, 32, n.mac).Text(at + 68, 128, n.security);
    // A negative rssi goes out as its two's-complement 32-bit value.
    a.U32(at + 196, static_cast<std::uint32_t>(n.rssi));
    at += kWifiEntry;
  }
  return a.Take();
}

std::vector<std::uint8_t> WifiJoin(const Request& r) {
  const std::string ssid = r.Text(0, 36);
  const std::string key = r.Text(200, 36);
  for (const Network& n : kNetworks) {
    if (ssid != n.ssid) continue;
    // Only the ssid picks the network; a secured one needs some key, and any non-empty key is
    // accepted.
    if (key.empty() && std::strcmp(n.security, "OPEN") != 0) return Generic(-2, "Wrong key");
    return Generic(0, "Joined " + ssid);
  }
  return Generic(-1, "Network not found");
}

bool IsIpv4(const std::string& text) {
  unsigned v[4];
  char tail = 0;
  // The trailing %c makes any text after the fourth number break the count of 4.
  return std::sscanf(text.c_str(), "%3u.%3u.%3u.%3u%c", &v[0], &v[1], &v[2], &v[3], &tail) == 4 &&
         v[0] <= 255 && v[1] <= 255 && v[2] <= 255 && v[3] <= 255;
}

std::vector<std::uint8_t> Algorithm(const Request& r) {
  const std::uint32_t type = r.U32(8);
  const std::uint8_t subType = r.U8(12);
  // A setting is acknowledged with its type; a query answers the device's values.
  Answer a(subType == 0 ? 2600 : 16);
  a.U32(8, type).U8(12, subType);
  // A setting's answer carries only the echoed type and subtype.
  if (subType != 0) return a.Take();
  switch (type) {
    case 0:
      a.Text(16, 8, "FACE").U8(24, 1);
      break;
    case 1:
      for (std::size_t i = 0; i < 4; ++i) {
        // Four 520-byte entries from offset 16: the value 1, the index and a 512-byte name.
        a.U32(16 + 520 * i, 1).U32(20 + 520 * i, static_cast<std::uint32_t>(i));
        a.Text(24 + 520 * i, 512, "mode" + std::to_string(i));
      }
      break;
    case 2:
      a.U32(16, 2).Text(24, 8, "FACE").Text(32, 8, "HUMAN").U32(88, 1).U32(92, 0);
      break;
    case 3:
      a.Text(24, 8, "FACE").Text(32, 2000, "threshold=60;min=32");
      break;
    default:
      break;
  }
  return a.Take();
}

std::vector<std::uint8_t> Report(const Request& r) {
  Answer a(296);
  const std::uint32_t channel = r.U32(20);
  a.U8(0, r.U8(16)).U8(1, 1).U32(4, channel);
  // Counts by half hour of the requested day, a made-up but repeatable curve.
  for (std::size_t i = 0; i < 32; ++i) {
    // E.g. i = 1, request byte 3 = 5, channel 2: (7 + 5 + 2) % 20 = 14.
    a.U32(8 + 4 * i, static_cast<std::uint32_t>((i * 7 + r.U8(3) + channel) % 20));
  }
  return a.Take();
}

}  // namespace

std::vector<std::uint8_t> RemoteTestAnswer(int code, std::span<const std::uint8_t> request,
                                           const DeviceProfile& device) {
  const Request r(request);
  switch (code) {
    case 301:
    case 413:
      return EmailTest(r, false);
    case 412:
      return EmailTest(r, true);
    case 302:
      if (r.Text(1, 36).empty()) return Generic(-1, "No host name");
      return Generic(0, "Registered " + r.Text(1, 36));
    case 309:  // a job over disks and channels: done at once
      return Answer(16).U8(0, 1).U8(1, 100).U8(2, 1).Take();
    case 321:
      return Answer(kGenericAnswer)
          .U8(0, 1)
          .U8(1, 0)
          .Text(4, 499, "Cloud service reachable")
          .Take();
    case 323:
      if (r.Text(0, 36).empty()) return Generic(-1, "No FTP server");
      return Generic(0,
                     "Uploaded a test file to " + r.Text(0, 36) + ":" + std::to_string(r.U32(36)));
    case 333:  // done, nothing to tell
      return {};
    case 336: {
      Answer a(40);
      a.U8(4, 4).U8(5, 1);
      for (std::size_t c = 0; c < 32; ++c) {
        // 32 channel slots: the slot's own number for each slot below channelNum, 0xFF for the
        // rest.
        a.U8(8 + c, c < device.info.channelNum ? static_cast<std::uint8_t>(c) : 0xFF);
      }
      return a.Take();
    }
    case 337:
      // Echoes the two request bytes and combines them as b0 * 100 + b1: 3 and 7 give 307.
      return Answer(512)
          .U8(0, r.U8(0))
          .U8(1, r.U8(1))
          .U32(4, static_cast<std::uint32_t>(r.U8(0) * 100 + r.U8(1)))
          .Take();
    case 365:
      return Answer(72).U32(4, IsIpv4(r.Text(8, 32)) ? 1 : 0).Take();
    case 403:
      return Answer(40).Text(0, 35, "Disk check passed").U32(36, 0).Take();
    case 420:
      return WifiScan();
    case 421:
      return WifiJoin(r);
    case 425:
      return Answer(24).U64(8, 100000000ull).U64(16, 12500000ull).Take();
    case 436:
      return Algorithm(r);
    case 710:
      return Report(r);
    default:
      // Any other code answers success with "OK".
      return Generic(0, "OK");
  }
}

std::vector<std::uint8_t> RemoteTestRefusal(const std::string& message) {
  return Generic(-1, message);
}

}  // namespace daded_standin
