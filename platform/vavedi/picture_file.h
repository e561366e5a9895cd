// Picture files as the player saves them: the format the file name's
// extension names, written by a library made for it (libjpeg-turbo for
// JPEG, cairo's PNG writer), BMP as a plain 24-bit bottom-up bitmap.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/gdi/wingdi.h"

namespace vavedi_standin {

enum class PictureFormat { kBmp, kJpeg, kPng };

// By the extension, in any case: ".bmp", ".jpg" or ".jpeg", ".png"; none for
// any other.
std::optional<PictureFormat> PictureFormatOf(const std::string& path);

// Writes the picture (opaque pixels; alpha is dropped) into a new file of
// that Windows path (kyplat::CreateNewFile). False when the name is taken or
// refused, or the file cannot be written; a half-written file is removed,
// and errno is left the system's reason for it.
bool WritePictureFile(const kyplat::Pixels& pixels, std::u16string_view windowsPath,
                      PictureFormat format);

}  // namespace vavedi_standin
