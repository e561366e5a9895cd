// UTF-8 <-> UTF-16 conversion for the platform layers: file names, library
// paths and text handed to the C libraries underneath.
// Malformed input never fails: each bad sequence becomes U+FFFD.
#pragma once

#include <string>
#include <string_view>

namespace kyplat {

std::string Utf16ToUtf8(std::u16string_view text);
std::u16string Utf8ToUtf16(std::string_view text);

}  // namespace kyplat
