// The base of pages whose settings are one device-wide block record, shown
// as one JSON object: the block is read with the callback query (its own
// buffer standing in the channel-mask member) and always holds the current
// values.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/record_fields.h"
#include "params/core/param_base.h"

class DeviceBlockPage : public CParamBase {
 public:
  // The defaults flag is ignored.
  std::string GetAll(bool defaults) override;
  // 0 without a block of a successful get.
  int SetAll(const ParamText& text) override;

 protected:
  // `table` (a StructOf of the block's size: the size word keeps the get's
  // value) must outlive the page.
  DeviceBlockPage(int32_t type, const RecordTable& table);

 private:
  static void OnBlock(const void* block, void* user);

  int32_t m_type;
  const RecordTable& m_table;
  std::vector<uint8_t> m_block;
  bool m_haveBlock = false;
};
