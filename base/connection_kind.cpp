/*
 * Picks the DaDed connection kind for a login address. An address that looks like a network
 * address goes direct; otherwise a marked client index decides, and failing that a
 * case-insensitive address prefix.
 */
#include "base/connection_kind.h"

#include <cctype>

const char kP2pRelayHost[] = "p2p-relay.kyvideo.invalid";
const char kPartnerDdnsHost[] = "ddns-partner.kyvideo.invalid";

namespace {

// tolower on unsigned char keeps bytes above 127 well defined.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) !=
        std::tolower(static_cast<unsigned char>(prefix[i]))) {
      return false;
    }
  }
  return true;
}

ConnectionKind ByClientIndex(uint32_t k) {
  switch (k) {
    case 1:
      return {1, kP2pRelayHost, true};
    case 3:
      return {3, nullptr, true};
    case 2:
    case 4:
    case 5:
    case 7:
      return {k, nullptr, false};
    case 10:
      return {10, kPartnerDdnsHost, false};
    default:
      return {0, nullptr, false};
  }
}

}  // namespace

ConnectionKind ComputeConnectionKind(std::string_view address, int32_t clientIndex,
                                     LoginPath path) {
  const bool direct = path == LoginPath::Connect
                          ? address.find_first_of(".:") != std::string_view::npos
                          : address.find('.') != std::string_view::npos;
  if (direct) return {};
  if (path == LoginPath::Connect) {
    const uint32_t index = static_cast<uint32_t>(clientIndex);
    // The index decides only when its low 16 bits are 0xA5 and bits 16-23 are nonzero; an index of
    // -1 fails this and falls through to the prefixes.
    const uint32_t k = (index >> 16) & 0xFFu;
    if ((index & 0xFFFFu) == 0xA5u && k != 0) return ByClientIndex(k);
  }
  const size_t length = address.size();
  // "SN1234" matches "sn" here, giving kind 1, the relay host and port 0. The length tests below
  // send a CHA, KyV or ZCC address of 20 or more characters on to kind 4.
  if (StartsWithNoCase(address, "sn")) return {1, kP2pRelayHost, true};
  if (StartsWithNoCase(address, "ai")) return {3, nullptr, true};
  if (StartsWithNoCase(address, "CHA") && length < 20) return {5, nullptr, false};
  if (StartsWithNoCase(address, "KyV") && length < 20) return {7, nullptr, false};
  if (path == LoginPath::Connect && StartsWithNoCase(address, "BSC")) return {13, nullptr, false};
  if (StartsWithNoCase(address, "ZCC") && length < 20) return {18, nullptr, false};
  return {4, nullptr, false};
}
