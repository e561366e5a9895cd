// User accounts (parameter type 505): names, passwords and rights of every
// user, the same-password check, and the first user's password change from
// one plain text. SetByJson2 also runs on the user-interface thread (the
// synchronous save); the manager's page lock keeps it from overlapping the
// parameter worker.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/record_list.h"
#include "params/core/param_base.h"

class SysParamUSer : public CParamBase {
 public:
  static constexpr uint32_t kPageCode = 505;
  static constexpr uint32_t kBlockSize = 48;
  static constexpr uint32_t kUserRecordSize = 272;
  // The client that is shown masked passwords.
  static constexpr int32_t kMaskedClient = 165;
  static constexpr int kSamePassword = 21;

  SysParamUSer();

  std::string GetByJson(const ParamText& text) override;
  std::string GetAll(bool defaults) override;
  int SetAll(const ParamText& text) override;
  int SetByJson2(const ParamText& text) override;

 private:
  bool Send();
  Json::Value RecordToJson(size_t index) const;

  int32_t m_clientCode = -1;
  std::array<uint8_t, kBlockSize> m_block{};
  RecordList m_users;
};
