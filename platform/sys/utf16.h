// UTF-8 <-> UTF-16 conversion for the platform layers: file names, library
// paths and text handed to the C libraries underneath.
// Malformed input never fails: each bad sequence becomes U+FFFD.
#pragma once

#include <string>
#include <string_view>

namespace kyplat {

std::string Utf16ToUtf8(std::u16string_view text);
std::u16string Utf8ToUtf16(std::string_view text);
// A path that a page or a device gave in UTF-8: as Utf8ToUtf16, except that
// a surrogate encoded on its own (what the JSON reader makes of a lone
// surrogate escaped in the text) stays that surrogate, which the path rule
// refuses, instead of becoming a U+FFFD that names another file.
std::u16string PathUtf8ToUtf16(std::string_view text);
// The UTF-16 form of a text that is UTF-8 throughout; false for any other
// (a file name of this machine that no Windows path could give).
bool Utf8ToUtf16Exactly(std::string_view text, std::u16string* out);

// The system's ANSI code page, Windows-1252, as the "A" functions and the
// device library's char fields use it. Characters it lacks become their
// best fit or '?'; a pair of surrogates is one '?'.
std::string Utf16ToAnsi(std::u16string_view text);
std::u16string AnsiToUtf16(std::string_view text);

}  // namespace kyplat
