// Owning BSTR and conversions between BSTR and std::u16string.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "platform/com/com.h"

namespace kycom {

// The length comes from the prefix, so embedded NULs are kept; a null BSTR gives an empty string.
inline std::u16string BstrToString(BSTR text) {
  return std::u16string(text ? text : u"", SysStringLen(text));
}

class BStr {
 public:
  BStr() = default;
  // A failed allocation leaves text_ null, which reads as empty.
  explicit BStr(std::u16string_view text)
      : text_(SysAllocStringLen(text.data(), static_cast<UINT>(text.size()))) {}
  BStr(const BStr&) = delete;
  BStr& operator=(const BStr&) = delete;
  BStr(BStr&& other) noexcept : text_(std::exchange(other.text_, nullptr)) {}
  // Swapping hands the old string to other, which frees it when destroyed.
  BStr& operator=(BStr&& other) noexcept {
    std::swap(text_, other.text_);
    return *this;
  }
  ~BStr() { SysFreeString(text_); }

  BSTR Get() const { return text_; }
  // The caller takes ownership and must free it with SysFreeString.
  BSTR Detach() { return std::exchange(text_, nullptr); }
  UINT Length() const { return SysStringLen(text_); }
  std::u16string Str() const { return BstrToString(text_); }

 private:
  BSTR text_ = nullptr;
};

}  // namespace kycom
