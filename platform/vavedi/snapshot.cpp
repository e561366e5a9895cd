#include "platform/vavedi/snapshot.h"

#include <string>

#include "platform/gdi/wingdi.h"
#include "platform/sys/utf16.h"
#include "platform/vavedi/picture_file.h"

namespace vavedi_standin {

bool WriteSnapshot(PlayInstance& instance, const char* pathUtf8) {
  DaDedSimFrameHeader frame;
  if (!instance.LastFrame(&frame)) return false;
  const HWND window = instance.playWindow();
  if (!window || !pathUtf8) return false;
  const std::optional<PictureFormat> format = PictureFormatOf(pathUtf8);
  if (!format) return false;
  // A camera's picture is saved whole, at its own size, as it decoded. The
  // file is written on a thread of its own, which the caller waits for a
  // bounded time.
  const std::shared_ptr<const kysim::Picture> picture = instance.LastPicture();
  return WritePictureFileOffThread(picture ? PicturePixels(*picture) : instance.PictureNow(),
                                   kyplat::Utf8ToUtf16(pathUtf8), *format);
}

}  // namespace vavedi_standin
