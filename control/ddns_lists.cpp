/*
 * Answers the page's DDNS list requests (MainType 128) with JSON replies. The provider request
 * picks one of two fixed tables by its "index", and the domain request returns the domain table.
 * Any other sub type gets only Code kReplyFailed. Each list reply carries Code kReplyOk and, when
 * its table is not empty, a "retData" array of the entries in table order.
 */
#include "control/ddns_lists.h"

#include <array>
#include <span>

#include "base/json_text.h"
#include "base/protocol.h"
#include "base/request_fields.h"

namespace {

// Neutral stand-ins for the services the device firmware knows; the page
// shows them as they are. Counts and order are what the page indexes by.
constexpr std::array<const char*, 58> kProviderIds = {
    "DDNSSVC01", "DDNSSVC02", "DDNSSVC03", "DDNSSVC04", "DDNSSVC05", "DDNSSVC06", "DDNSSVC07",
    "DDNSSVC08", "DDNSSVC09", "DDNSSVC10", "DDNSSVC11", "DDNSSVC12", "DDNSSVC13", "DDNSSVC14",
    "DDNSSVC15", "DDNSSVC16", "DDNSSVC17", "DDNSSVC18", "DDNSSVC19", "DDNSSVC20", "DDNSSVC21",
    "DDNSSVC22", "DDNSSVC23", "DDNSSVC24", "DDNSSVC25", "DDNSSVC26", "DDNSSVC27", "DDNSSVC28",
    "DDNSSVC29", "DDNSSVC30", "DDNSSVC31", "DDNSSVC32", "DDNSSVC33", "DDNSSVC34", "DDNSSVC35",
    "DDNSSVC36", "DDNSSVC37", "DDNSSVC38", "DDNSSVC39", "DDNSSVC40", "DDNSSVC41", "DDNSSVC42",
    "DDNSSVC43", "DDNSSVC44", "DDNSSVC45", "DDNSSVC46", "DDNSSVC47", "DDNSSVC48", "DDNSSVC49",
    "DDNSSVC50", "DDNSSVC51", "DDNSSVC52", "DDNSSVC53", "DDNSSVC54", "DDNSSVC55", "DDNSSVC56",
    "DDNSSVC57", "DDNSSVC58",
};

// Holds 50 names, while kProviderIds holds 58; each list is sent with its own length.
constexpr std::array<const char*, 50> kProviderNames = {
    "DDNS Service 01", "DDNS Service 02", "DDNS Service 03", "DDNS Service 04", "DDNS Service 05",
    "DDNS Service 06", "DDNS Service 07", "DDNS Service 08", "DDNS Service 09", "DDNS Service 10",
    "DDNS Service 11", "DDNS Service 12", "DDNS Service 13", "DDNS Service 14", "DDNS Service 15",
    "DDNS Service 16", "DDNS Service 17", "DDNS Service 18", "DDNS Service 19", "DDNS Service 20",
    "DDNS Service 21", "DDNS Service 22", "DDNS Service 23", "DDNS Service 24", "DDNS Service 25",
    "DDNS Service 26", "DDNS Service 27", "DDNS Service 28", "DDNS Service 29", "DDNS Service 30",
    "DDNS Service 31", "DDNS Service 32", "DDNS Service 33", "DDNS Service 34", "DDNS Service 35",
    "DDNS Service 36", "DDNS Service 37", "DDNS Service 38", "DDNS Service 39", "DDNS Service 40",
    "DDNS Service 41", "DDNS Service 42", "DDNS Service 43", "DDNS Service 44", "DDNS Service 45",
    "DDNS Service 46", "DDNS Service 47", "DDNS Service 48", "DDNS Service 49", "DDNS Service 50",
};

constexpr std::array<const char*, 5> kDdnsDomains = {
    "host01.example", "host02.example", "host03.example", "host04.example", "host05.example",
};

// An empty span gives a reply with only "Code" and no "retData" key, which is how ListReply({})
// answers an index that names no list.
std::u16string ListReply(std::span<const char* const> entries) {
  Json::Value reply(Json::objectValue);
  reply["Code"] = kReplyOk;
  if (!entries.empty()) {
    Json::Value& list = reply["retData"] = Json::Value(Json::arrayValue);
    for (const char* entry : entries) list.append(entry);
  }
  return JsonWriteW(reply);
}

}  // namespace

std::u16string GetDdnsLists(const Request& request) {
  const Json::Value& data = request.data;
  switch (request.subType) {
    case kDdnsProviderList: {
      uint32_t index = 0;
      // When NeedKey rejects "index", the reply is kReplyInvalid rather than an empty list.
      if (!NeedKey(data, "index", FieldType::kCount)) return MakeResultCode(kReplyInvalid);
      // An index that is no unsigned number names no list.
      if (!JsonTryReadUInt(data, "index", &index)) return ListReply({});
      // Example: index 0 gives the 58 ids and 1 gives the 50 names. Index 2 or higher gives Code
      // kReplyOk with no "retData".
      if (index == 0) return ListReply(kProviderIds);
      if (index == 1) return ListReply(kProviderNames);
      return ListReply({});
    }
    // Reads no fields from data.
    case kDdnsDomainList:
      return ListReply(kDdnsDomains);
    default: {
      Json::Value reply(Json::objectValue);
      reply["Code"] = kReplyFailed;
      return JsonWriteW(reply);
    }
  }
}
