/*
 * Answers the Win32 version-info calls from a table keyed by module file name, which
 * SetVersionResource fills and RemoveVersionResource empties. GetFileVersionInfoSizeW reports the
 * size of a VersionBlock for a registered name. GetFileVersionInfoW copies a tagged block into the
 * caller's buffer. VerQueryValueW accepts only the root sub-block, checks the tag, and points into
 * that buffer. A mutex guards the table, and lookups copy the entry out.
 */
#include "platform/sys/version_info.h"

#include <cstddef>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>

namespace {

// The block handed out: a tag that marks it as ours, then the fixed info.
constexpr DWORD kBlockTag = 0x4B595652u;  // "KYVR"
// The tag comes first so VerQueryValueW can refuse a buffer that GetFileVersionInfoW did not fill.
struct VersionBlock {
  DWORD tag = kBlockTag;
  VS_FIXEDFILEINFO fixed;
};

struct Resources {
  std::mutex lock;
  std::map<std::u16string, VS_FIXEDFILEINFO> byModule;
};

Resources& Versions() {
  static Resources* table = new Resources;  // module load code may use it early
  return *table;
}

std::optional<VS_FIXEDFILEINFO> FindVersion(LPCWSTR fileName) {
  if (!fileName) return std::nullopt;
  Resources& r = Versions();
  std::lock_guard<std::mutex> guard(r.lock);
  // The name must match the registered string exactly, letter case included.
  auto it = r.byModule.find(fileName);
  if (it == r.byModule.end()) return std::nullopt;
  return it->second;
}

}  // namespace

DWORD GetFileVersionInfoSizeW(LPCWSTR fileName, DWORD* handle) {
  if (handle) *handle = 0;
  return FindVersion(fileName) ? static_cast<DWORD>(sizeof(VersionBlock)) : 0;
}

BOOL GetFileVersionInfoW(LPCWSTR fileName, DWORD, DWORD length, LPVOID data) {
  std::optional<VS_FIXEDFILEINFO> info = FindVersion(fileName);
  // A buffer shorter than the block gets FALSE, and nothing is written into it.
  if (!info || !data || length < sizeof(VersionBlock)) return FALSE;
  VersionBlock block;
  block.fixed = *info;
  std::memcpy(data, &block, sizeof block);
  return TRUE;
}

BOOL VerQueryValueW(const void* block, LPCWSTR subBlock, LPVOID* buffer, UINT* length) {
  if (!block || !subBlock || !buffer || !length) return FALSE;
  if (std::u16string_view(subBlock) != u"\\") return FALSE;
  DWORD tag = 0;
  // Copying the tag out avoids assuming the caller's buffer is aligned for a DWORD.
  std::memcpy(&tag, block, sizeof tag);
  if (tag != kBlockTag) return FALSE;
  // The result points into the caller's block and is valid only while that block lives.
  auto* bytes = static_cast<const unsigned char*>(block);
  *buffer = const_cast<unsigned char*>(bytes + offsetof(VersionBlock, fixed));
  *length = sizeof(VS_FIXEDFILEINFO);
  return TRUE;
}

namespace kyplat {

void SetVersionResource(const std::u16string& moduleFileName, const VS_FIXEDFILEINFO& info) {
  Resources& r = Versions();
  std::lock_guard<std::mutex> guard(r.lock);
  // Registering the same name again replaces the earlier info.
  r.byModule[moduleFileName] = info;
}

void RemoveVersionResource(const std::u16string& moduleFileName) {
  Resources& r = Versions();
  std::lock_guard<std::mutex> guard(r.lock);
  r.byModule.erase(moduleFileName);
}

}  // namespace kyplat
