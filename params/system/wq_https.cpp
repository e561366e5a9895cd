#include "params/system/wq_https.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

#include "base/le_bytes.h"
#include "base/record_fields.h"
#include "params/core/list_page.h"
#include "params/core/param_calls.h"
#include "params/core/param_json.h"
#include "platform/sys/regular_file.h"
#include "platform/sys/utf16.h"

namespace {

using namespace fields;

constexpr int32_t kWqHttpsParamType = 827;
constexpr uint32_t kSwitchOffset = 4;
constexpr uint32_t kFileTypeOffset = 5;
constexpr uint32_t kFileExistOffset = 6;
constexpr uint32_t kFileInfoOffset = 16;
constexpr uint32_t kFileInfoSize = 40;

constexpr FieldDesc kGetFields[] = {
    U8("HttpsEnable", kSwitchOffset),
    U8("FileType", kFileTypeOffset),
    U8("FileExist", kFileExistOffset),
    Text("FileSize", kFileInfoOffset, kFileInfoSize),
    Text("Filebuff", WqHTTPS::kFileBufferOffset, WqHTTPS::kFileBufferSize),
};
constexpr RecordTable kGet = StructOf(kGetFields, WqHTTPS::kRecordSize);

// A certificate or key file named by the page: a Windows path inside the
// drives (a link leading out of its drive is refused), opened only when it
// is a regular file (a FIFO, a device or a folder is refused at once).
std::unique_ptr<kyplat::RegularFile> OpenFile(const std::string& pathUtf8) {
  auto file = std::make_unique<kyplat::RegularFile>(
      kyplat::RegularFile::OpenWindowsPath(kyplat::PathUtf8ToUtf16(pathUtf8)));
  return file->IsOpen() ? std::move(file) : nullptr;
}

// Reads exactly `size` bytes into `out`; false when the file ended early or
// grew since it was opened.
bool ReadAll(kyplat::RegularFile& file, uint8_t* out, size_t size) {
  std::string bytes;
  if (!file.Read(size + 1, &bytes) || bytes.size() != size) return false;
  std::memcpy(out, bytes.data(), size);
  return true;
}

}  // namespace

std::string WqHTTPS::GetAll(bool /*defaults*/) {
  // The device keeps no factory values of this type: 1200 reads the current ones.
  m_loaded = false;
  m_block.fill(0);
  StoreLe32(m_block.data(), kRecordSize);
  if (!QueryParamBlock(LoginHandle(), kWqHttpsParamType, m_block)) return "err";
  m_loaded = true;
  m_scratch = Json::Value(Json::objectValue);
  if (!FieldsToJson(kGet, m_block, m_scratch)) return "err";
  return WriteParamJson(m_scratch);
}

int WqHTTPS::LoadFiles(const std::string& certificatePath, const std::string& keyPath) {
  const std::unique_ptr<kyplat::RegularFile> certificate = OpenFile(certificatePath);
  const std::unique_ptr<kyplat::RegularFile> key = OpenFile(keyPath);
  if (!certificate || !key) return kFileNotOpened;
  const uint64_t certificateSize = certificate->size();
  const uint64_t keySize = key->size();
  StoreLe32(m_block.data() + kFileInfoOffset,
            static_cast<uint32_t>(std::min<uint64_t>(certificateSize, UINT32_MAX)));
  StoreLe32(m_block.data() + kFileInfoOffset + 4,
            static_cast<uint32_t>(std::min<uint64_t>(keySize, UINT32_MAX)));
  if (certificateSize + keySize > kFileBufferSize) return kFilesTooLarge;
  // A file that changed size since it was measured would not match the sizes
  // sent with it: refused like a file that did not open.
  uint8_t* buffer = m_block.data() + kFileBufferOffset;
  const size_t first = static_cast<size_t>(certificateSize);
  if (!ReadAll(*certificate, buffer, first) ||
      !ReadAll(*key, buffer + first, static_cast<size_t>(keySize))) {
    std::memset(buffer, 0, kFileBufferSize);
    return kFileNotOpened;
  }
  return 1;
}

int WqHTTPS::SetAll(const ParamText& text) {
  Json::Value object;
  if (!m_loaded || !ParseSetText(text, NullTextRule::kAnyNull, object) || !object.isObject()) {
    return 0;
  }
  // Every value is converted before the block changes.
  uint32_t httpsEnable = 0;
  uint32_t fileType = 0;
  uint32_t fileExist = 0;
  const Json::Value& exist = JsonMember(object, "FileExist");
  if (!ReadFieldNumber(JsonMember(object, "HttpsEnable"), FieldRead::kAsUInt, httpsEnable) ||
      !ReadFieldNumber(JsonMember(object, "FileType"), FieldRead::kAsUInt, fileType) ||
      (!exist.isNull() && !ReadFieldNumber(exist, FieldRead::kAsUInt, fileExist))) {
    return 0;
  }
  const Json::Value& certificateValue = JsonMember(object, "CerFile");
  const Json::Value& keyValue = JsonMember(object, "KeyFile");
  const bool withFiles = !certificateValue.isNull() && !keyValue.isNull();
  std::string certificatePath;
  std::string keyPath;
  if (withFiles &&
      (!ReadFieldText(certificateValue, certificatePath) || !ReadFieldText(keyValue, keyPath))) {
    return 0;
  }

  m_block[kSwitchOffset] = static_cast<uint8_t>(httpsEnable);
  m_block[kFileTypeOffset] = static_cast<uint8_t>(fileType);
  if (!exist.isNull()) m_block[kFileExistOffset] = static_cast<uint8_t>(fileExist);
  std::memset(m_block.data() + kFileInfoOffset, 0, kFileInfoSize);
  std::memset(m_block.data() + kFileBufferOffset, 0, kFileBufferSize);
  if (withFiles) {
    const int loaded = LoadFiles(certificatePath, keyPath);
    if (loaded != 1) return loaded;
  }
  StoreLe32(m_block.data(), kRecordSize);
  return SetParamRecords(LoginHandle(), kWqHttpsParamType, m_block, nullptr) ? 1 : 0;
}
