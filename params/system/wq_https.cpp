#include "params/system/wq_https.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "base/le_bytes.h"
#include "base/record_fields.h"
#include "params/core/list_page.h"
#include "params/core/param_calls.h"
#include "params/core/param_json.h"

namespace {

using namespace fields;

constexpr int32_t kParamType = 827;
constexpr uint32_t kSwitchOffset = 4;
constexpr uint32_t kFileTypeOffset = 5;
constexpr uint32_t kFileExistOffset = 6;
constexpr uint32_t kFileInfoOffset = 16;
constexpr uint32_t kFileInfoSize = 40;
constexpr size_t kChunk = 1024;

constexpr FieldDesc kGetFields[] = {
    U8("HttpsEnable", kSwitchOffset),
    U8("FileType", kFileTypeOffset),
    U8("FileExist", kFileExistOffset),
    Text("FileSize", kFileInfoOffset, kFileInfoSize),
    Text("Filebuff", WqHTTPS::kFileBufferOffset, WqHTTPS::kFileBufferSize),
};
constexpr RecordTable kGet = StructOf(kGetFields, WqHTTPS::kRecordSize);

using File = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

// Only regular files: a directory or device node opens on Linux but has no
// size to measure.
File OpenRegular(const std::string& path) {
  std::error_code ec;
  if (path.empty() || !std::filesystem::is_regular_file(path, ec))
    return File(nullptr, &std::fclose);
  return File(std::fopen(path.c_str(), "rb"), &std::fclose);
}

// The file's length by seeking to its end; -1 when it cannot be measured.
long long Measure(std::FILE* file) {
  if (std::fseek(file, 0, SEEK_END) != 0) return -1;
  const long size = std::ftell(file);
  if (size < 0 || std::fseek(file, 0, SEEK_SET) != 0) return -1;
  return size;
}

// Reads exactly `size` bytes in chunks into `out`; false when the file ended
// early or grew.
bool ReadAll(std::FILE* file, uint8_t* out, size_t size) {
  size_t done = 0;
  while (done < size) {
    const size_t got = std::fread(out + done, 1, std::min(kChunk, size - done), file);
    if (got == 0) return false;
    done += got;
  }
  uint8_t extra = 0;
  return std::fread(&extra, 1, 1, file) == 0;
}

}  // namespace

std::string WqHTTPS::GetAll(bool /*defaults*/) {
  // The device keeps no factory values of this type: 1200 reads the current ones.
  m_loaded = false;
  m_block.fill(0);
  StoreLe32(m_block.data(), kRecordSize);
  if (!QueryParamBlock(LoginHandle(), kParamType, m_block)) return "err";
  m_loaded = true;
  m_scratch = Json::Value(Json::objectValue);
  if (!FieldsToJson(kGet, m_block, m_scratch)) return "err";
  return WriteParamJson(m_scratch);
}

int WqHTTPS::LoadFiles(const std::string& certificatePath, const std::string& keyPath) {
  // The file system takes UTF-8 paths here, where Windows takes the ANSI form.
  File certificate = OpenRegular(certificatePath);
  File key = OpenRegular(keyPath);
  if (!certificate || !key) return kFileNotOpened;
  const long long certificateSize = Measure(certificate.get());
  const long long keySize = Measure(key.get());
  if (certificateSize < 0 || keySize < 0) return kFileNotOpened;
  StoreLe32(m_block.data() + kFileInfoOffset,
            static_cast<uint32_t>(std::min<long long>(certificateSize, UINT32_MAX)));
  StoreLe32(m_block.data() + kFileInfoOffset + 4,
            static_cast<uint32_t>(std::min<long long>(keySize, UINT32_MAX)));
  if (certificateSize + keySize > kFileBufferSize) return kFilesTooLarge;
  // A file that changed size since it was measured would not match the sizes
  // sent with it: refused like a file that did not open.
  uint8_t* buffer = m_block.data() + kFileBufferOffset;
  const size_t first = static_cast<size_t>(certificateSize);
  if (!ReadAll(certificate.get(), buffer, first) ||
      !ReadAll(key.get(), buffer + first, static_cast<size_t>(keySize))) {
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
  return SetParamRecords(LoginHandle(), kParamType, m_block, nullptr) ? 1 : 0;
}
