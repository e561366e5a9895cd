#include "platform/vavedi/snapshot.h"

#include <string>

#include "platform/gdi/wingdi.h"
#include "platform/vavedi/local_recorder.h"

namespace vavedi_standin {

bool WriteSnapshot(PlayInstance& instance, const char* pathUtf8) {
  DaDedSimFrameHeader frame;
  if (!instance.LastFrame(&frame)) return false;
  const HWND window = instance.playWindow();
  if (!window) return false;
  const std::string native = NativePath(pathUtf8);
  if (native.empty()) return false;
  return kyplat::RenderWindowToPng(window, native.c_str());
}

}  // namespace vavedi_standin
