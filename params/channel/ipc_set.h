// The recorder's IP-camera channels (parameter type 530): the list, binding
// cameras to channels, editing one binding, unbinding, re-addressing a camera
// on the recorder's network (type 848) and the search for cameras there.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

#include <json/value.h>

#include "base/record_list.h"
#include "params/core/param_base.h"

class IPCSet : public CParamBase {
 public:
  static constexpr uint32_t kPageCode = 530;
  static constexpr size_t kChannelRecordSize = 456;
  static constexpr size_t kSearchRecordSize = 344;
  static constexpr size_t kReaddressRecordSize = 768;

  IPCSet();
  // The list (the defaults flag is not used: the recorder's current
  // bindings are always listed), or "err".
  std::string GetAll(bool defaults) override;
  // The list of the cached records, without asking the recorder.
  std::string GetExtra() override;
  // The cameras on the recorder's network that no enabled channel is bound
  // to and that are no recorders themselves, or "err".
  std::string GetAux() override;
  // {"type": 0 bind, 1 edit one, 2 unbind, 3 re-address, "data": ...}: 1 when
  // the recorder took it, 0 otherwise (also when nothing was sent).
  int SetAll(const ParamText& text) override;

  // "a.b.c.d:port" of every enabled channel of the last list.
  const std::set<std::string>& BoundAddresses() const { return m_bound; }
  const std::string& ListText() const { return m_listText; }

 private:
  int Bind(const Json::Value& data);
  int EditOne(const Json::Value& data);
  int Unbind(const Json::Value& data);
  int Readdress(const Json::Value& data);

  std::string m_listText = "err";
  RecordList m_channels;
  RecordList m_found;
  std::set<std::string> m_bound;
  std::array<uint8_t, kReaddressRecordSize> m_readdress{};
};
