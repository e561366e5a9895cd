// The common shape of the network pages that keep one block record read with
// the Ex form: GetAll answers the block as one object, SetAll applies one
// object onto the block of the last get and sends it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "params/core/page_patterns.h"
#include "params/core/param_base.h"

class BlockPageBase : public CParamBase {
 public:
  std::string GetAll(bool defaults) override;
  int SetAll(const ParamText& text) override;

 protected:
  // `defaults` kIgnore: operation 1200 reads the current values too.
  BlockPageBase(int32_t type, const RecordTable& table,
                DefaultsRule defaults = DefaultsRule::kHonour);

 private:
  const int32_t m_type;
  const RecordTable& m_table;
  const DefaultsRule m_defaults;
  std::vector<uint8_t> m_record;
  // Only the record of a successful get goes back: after a failed query it is
  // zero-filled and would wipe the device's other settings.
  bool m_loaded = false;
};
