/*
 * Serves a page over one device-wide block. GetAll zeroes the buffer, writes its size into the
 * first word, queries through a callback that copies the delivered block over it, and renders it
 * as one object. SetAll merges an object into that same buffer and sends it. m_haveBlock links the
 * two, so a set is refused until a get has succeeded.
 */
#include "params/channel/device_block_page.h"

#include <algorithm>
#include <cstring>

#include "base/le_bytes.h"
#include "params/core/list_page.h"
#include "params/core/param_calls.h"
#include "params/core/param_json.h"

DeviceBlockPage::DeviceBlockPage(int32_t type, const RecordTable& table)
    : m_type(type), m_table(table), m_block(table.size, 0) {}

void DeviceBlockPage::OnBlock(const void* block, void* user) {
  auto* page = static_cast<DeviceBlockPage*>(user);
  if (page == nullptr || block == nullptr) return;
  // Copies exactly the buffer's size, which the constructor fixed at table.size.
  std::memcpy(page->m_block.data(), block, page->m_block.size());
}

std::string DeviceBlockPage::GetAll(bool) {
  // Cleared first so that a failed get also refuses later sets.
  m_haveBlock = false;
  std::fill(m_block.begin(), m_block.end(), uint8_t{0});
  StoreLe32(m_block.data(), static_cast<uint32_t>(m_block.size()));
  QueryParamRequest request{};
  request.type = m_type;
  request.channelMask = m_block.data();
  request.blockSize = static_cast<int32_t>(m_block.size());
  request.blockCallback = OnBlock;
  request.user = this;
  if (DaDedQueryParam(LoginHandle(), &request) == 0) return "err";
  m_scratch = Json::Value(Json::objectValue);
  if (!FieldsToJson(m_table, m_block, m_scratch)) return "err";
  m_haveBlock = true;
  return WriteParamJson(m_scratch);
}

int DeviceBlockPage::SetAll(const ParamText& text) {
  if (!m_haveBlock) return 0;
  Json::Value value;
  if (!ParseSetText(text, NullTextRule::kAnyNull, value)) return 0;
  // Anything but an object is a value of the wrong type.
  if (!value.isObject() || !JsonToFields(m_table, value, m_block)) return 0;
  return SetParamRecords(LoginHandle(), m_type, m_block, nullptr) ? 1 : 0;
}
