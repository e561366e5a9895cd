// Picture files as the player saves them: the format the file name's
// extension names, written by a library made for it (libjpeg-turbo for
// JPEG, cairo's PNG writer), BMP as a plain 24-bit bottom-up bitmap.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/gdi/wingdi.h"
#include "platform/sys/new_file.h"

namespace vavedi_standin {

enum class PictureFormat { kBmp, kJpeg, kPng };

// By the extension, in any case: ".bmp", ".jpg" or ".jpeg", ".png"; none for
// any other.
std::optional<PictureFormat> PictureFormatOf(const std::string& path);

// Writes the picture (opaque pixels; alpha is dropped) into a new file of
// that Windows path (kyplat::CreateNewFile), its data and its name on the
// disk when it answers. False when the name is taken or refused, or the file
// cannot be written; a half-written file is removed, and errno is left the
// system's reason for it. *made: the file written, when it was.
bool WritePictureFile(const kyplat::Pixels& pixels, std::u16string_view windowsPath,
                      PictureFormat format, kyplat::NewFile* made = nullptr);

// The same on a thread of the library's own: the caller waits for it at
// most the snapshot wait, then answers false with errno ETIMEDOUT (a disk
// that stops answering holds it no longer), and the file, once written, is
// removed: it was never said whole.
bool WritePictureFileOffThread(kyplat::Pixels pixels, std::u16string windowsPath,
                               PictureFormat format);
// The snapshot wait (0: the default, kDefaultSnapshotWaitMs).
void SetSnapshotWait(unsigned ms);
constexpr unsigned kDefaultSnapshotWaitMs = 5000;

}  // namespace vavedi_standin
