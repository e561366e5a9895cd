// Disks (parameter type 503): the settings of all disks in one block and one
// status record per disk; only the overwrite and eSATA recording switches are
// written back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/record_list.h"
#include "params/core/param_base.h"

class SysInfHdd : public CParamBase {
 public:
  static constexpr uint32_t kPageCode = 503;
  static constexpr uint32_t kBlockSize = 528;
  static constexpr uint32_t kDiskRecordSize = 48;

  SysInfHdd();

  std::string GetAll(bool defaults) override;
  int SetAll(const ParamText& text) override;

 private:
  std::vector<uint8_t> m_block;
  RecordList m_disks;
  // Only the block of a successful get goes back: after a failed query it is
  // zero-filled and would wipe the device's disk settings.
  bool m_loaded = false;
};
