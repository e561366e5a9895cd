/*
 * Builds the small JSON reply items of the video dialogs, reads one byte-sized date or time part,
 * converts text to ANSI only when nothing is lost, and makes the dialog font.
 */
#include "video/dialog_helpers.h"

#include "base/json_read.h"
#include "platform/sys/utf16.h"

std::optional<std::string> ExactAnsi(std::u16string_view text) {
  // A zero would end the text where the device reads it.
  if (text.find(u'\0') != std::u16string_view::npos) return std::nullopt;
  std::string ansi = kyplat::Utf16ToAnsi(text);
  // Converting back must give the exact input; a character the code page lacks comes back
  // different, so such text is refused.
  if (kyplat::AnsiToUtf16(ansi) != text) return std::nullopt;
  return ansi;
}

Json::Value CodeOnly(int code) {
  Json::Value item(Json::objectValue);
  item["Code"] = code;
  return item;
}

Json::Value ChannelCode(const Json::Value& channel, int code) {
  Json::Value item = CodeOnly(code);
  item["Channel"] = channel;
  return item;
}

uint8_t ReadByte(const Json::Value& obj, const char* key) {
  return static_cast<uint8_t>(JsonReadUInt(obj, key, 0));
}

HFONT CreateDialogFont() {
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  constexpr DWORD kProofQuality = 2;
  constexpr DWORD kVariablePitchSwiss = 0x02 | 0x20;
  // A negative height asks for the character height in pixels: at 96 dpi, -MulDiv(8, 96, 72) is
  // -11.
  return CreateFontW(-MulDiv(8, dpi, 72), 0, 0, 0, FW_NORMAL, 0, 0, 0, 1 /* default charset */, 0,
                     0, kProofQuality, kVariablePitchSwiss, u"MS Shell Dlg 2");
}
