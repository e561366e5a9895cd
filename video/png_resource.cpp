/*
 * Resolves PNG resource ids to files in a configurable folder and decodes them as GDI+ images. The
 * folder setting is process-wide and guarded by a mutex. An empty setting falls back to
 * resources/png/ under the module folder. LoadPngResource maps the id to a file name, reads the
 * whole file into memory and hands those bytes to Image::FromMemory.
 */
#include "video/png_resource.h"

#include <fstream>
#include <iterator>
#include <mutex>
#include <vector>

#include "base/globals.h"
#include "platform/sys/drives.h"
#include "resources/png_resources.h"

namespace {

std::mutex g_folderMu;
std::string g_folder;  // empty: the module folder's

}  // namespace

void SetPngResourceFolder(const std::string& folderUtf8) {
  std::lock_guard lock(g_folderMu);
  g_folder = folderUtf8;
}

std::string PngResourceFolder() {
  {
    std::lock_guard lock(g_folderMu);
    if (!g_folder.empty()) return g_folder;
  }
  return kyplat::OwnFilePath(g_moduleDir) + "resources/png/";
}

std::unique_ptr<Gdiplus::Image> LoadPngResource(int id) {
  const char* file = PngResourceFile(id);
  if (!file) return nullptr;
  // The resource bytes are copied into memory and decoded from there.
  std::ifstream in(PngResourceFolder() + file, std::ios::binary);
  if (!in) return nullptr;
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
  if (bytes.empty()) return nullptr;
  return std::unique_ptr<Gdiplus::Image>(Gdiplus::Image::FromMemory(bytes.data(), bytes.size()));
}
