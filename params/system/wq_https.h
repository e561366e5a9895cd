// The device's HTTPS service (parameter type 827): its switch, and the upload
// of a certificate and its private key from two local files.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "params/core/param_base.h"

class WqHTTPS : public CParamBase {
 public:
  static constexpr uint32_t kPageCode = 827;
  static constexpr uint32_t kRecordSize = 10296;
  static constexpr uint32_t kFileBufferOffset = 56;
  static constexpr uint32_t kFileBufferSize = 10240;
  // Set answers besides 1 and 0.
  static constexpr int kFileNotOpened = 10;
  static constexpr int kFilesTooLarge = 11;

  std::string GetAll(bool defaults) override;
  int SetAll(const ParamText& text) override;

 private:
  int LoadFiles(const std::string& certificatePath, const std::string& keyPath);

  std::array<uint8_t, kRecordSize> m_block{};
  // Only the block of a successful get goes back to the device.
  bool m_loaded = false;
};
