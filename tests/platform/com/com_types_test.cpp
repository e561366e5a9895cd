/*
 * Checks at compile time and at run time the COM value types the layer provides: HRESULT codes,
 * GUID text, BSTR strings, VARIANT ownership and UTF-8/UTF-16 conversion. Most tests work on plain
 * values. The VARIANT test creates an EchoObject in-process and reads its ModuleCounter to see
 * when the last reference goes.
 */
#include <gtest/gtest.h>

#include "platform/com/bstr.h"
#include "platform/com/com.h"
#include "platform/com/com_ptr.h"
#include "platform/sys/utf16.h"
#include "tests/platform/com/echo_object.h"

namespace {

static_assert(SELFREG_E_TYPELIB == static_cast<HRESULT>(0x80040200u));
static_assert(SELFREG_E_CLASS == static_cast<HRESULT>(0x80040201u));
static_assert(SUCCEEDED(S_FALSE) && FAILED(E_FAIL) && !FAILED(S_OK));
// HRESULT_FROM_WIN32 places the Win32 code in the low word, under the Win32 facility, with the
// failure bit set, so code 2 becomes 0x80070002.
static_assert(HRESULT_FROM_WIN32(2) == static_cast<HRESULT>(0x80070002u));

TEST(Guid, TextRoundTripsAndIsUpperCase) {
  struct Case {
    const char* in;
    const char* out;
  };
  // The third case is lower-case on input and must print upper-case; the others must come back
  // unchanged.
  const Case cases[] = {
      {"{00000000-0000-0000-0000-000000000000}", "{00000000-0000-0000-0000-000000000000}"},
      {"{00020400-0000-0000-C000-000000000046}", "{00020400-0000-0000-C000-000000000046}"},
      {"{5e0c7a31-2b6d-4f18-9a41-6c0e3d72b511}", "{5E0C7A31-2B6D-4F18-9A41-6C0E3D72B511}"},
      {"{FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF}", "{FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    GUID guid;
    ASSERT_TRUE(kycom::GuidFromString(std::string_view(c.in), &guid));
    EXPECT_EQ(kycom::GuidToUtf8(guid), c.out);
    GUID again;
    // Parsing also takes the UTF-16 text that GuidToString prints, so each GUID must survive a
    // trip through both encodings.
    ASSERT_TRUE(kycom::GuidFromString(kycom::GuidToString(guid), &again));
    EXPECT_EQ(again, guid);
  }
  EXPECT_EQ(kycom::GuidToString(IID_IDispatch), u"{00020400-0000-0000-C000-000000000046}");
  EXPECT_EQ(kycom::GuidToUtf8(CLSID_ComTestEcho), "{5E0C7A31-2B6D-4F18-9A41-6C0E3D72B511}");
}

TEST(Guid, MalformedTextIsRefused) {
  const char* cases[] = {
      "",
      "00020400-0000-0000-C000-000000000046",     // no braces
      "{00020400-0000-0000-C000-00000000004}",    // short
      "{00020400-0000-0000-C000-0000000000466}",  // long
      "{0002040G-0000-0000-C000-000000000046}",   // not hex
      "{00020400-00000-000-C000-000000000046}",   // dash misplaced
      "{00020400-0000-0000-C000+000000000046}",
      "(00020400-0000-0000-C000-000000000046)",
  };
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    GUID guid{1, 2, 3, {4}};
    EXPECT_FALSE(kycom::GuidFromString(std::string_view(text), &guid));
    // Every case is ASCII, so widening byte by byte gives the same text in UTF-16.
    const std::u16string wide(text, text + std::char_traits<char>::length(text));
    CLSID clsid;
    EXPECT_EQ(CLSIDFromString(wide.c_str(), &clsid), CO_E_CLASSSTRING);
    // On refusal, CLSIDFromString sets the output to GUID_NULL rather than leaving whatever the
    // variable held before.
    EXPECT_EQ(clsid, GUID_NULL);
  }
}

TEST(Guid, StringFromGuid2NeedsRoomForTheNul) {
  char16_t buffer[39];
  // A braced GUID is 38 characters, so it needs 39 with the NUL. A 38-character buffer gets 0, and
  // success returns the count including the NUL.
  EXPECT_EQ(StringFromGUID2(IID_IUnknown, buffer, 38), 0);
  ASSERT_EQ(StringFromGUID2(IID_IUnknown, buffer, 39), 39);
  EXPECT_EQ(std::u16string(buffer), u"{00000000-0000-0000-C000-000000000046}");
}

TEST(Bstr, LengthPrefixedAndNullIsEmpty) {
  BSTR text = SysAllocString(u"abc");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(SysStringLen(text), 3u);
  // The byte length counts two bytes per UTF-16 unit, so 3 characters give 6.
  EXPECT_EQ(SysStringByteLen(text), 6u);
  EXPECT_EQ(text[3], u'\0');
  SysFreeString(text);

  BSTR withNul = SysAllocStringLen(u"a\0b", 3);
  EXPECT_EQ(SysStringLen(withNul), 3u);
  // An embedded NUL counts in the stored length, so BstrToString must go by the length prefix and
  // not stop at the first NUL.
  EXPECT_EQ(kycom::BstrToString(withNul), std::u16string(u"a\0b", 3));
  SysFreeString(withNul);

  // With a null source, the string is allocated at the given length and zero-filled.
  BSTR zeroed = SysAllocStringLen(nullptr, 4);
  EXPECT_EQ(kycom::BstrToString(zeroed), std::u16string(4, u'\0'));
  SysFreeString(zeroed);

  EXPECT_EQ(SysAllocString(nullptr), nullptr);
  EXPECT_EQ(SysStringLen(nullptr), 0u);
  EXPECT_EQ(kycom::BstrToString(nullptr), u"");
  SysFreeString(nullptr);
  EXPECT_EQ(SysAllocStringLen(u"", 0x7FFFFFFF), nullptr);  // too long for the prefix

  kycom::BStr owned(u"常规");
  EXPECT_EQ(owned.Length(), 2u);
  EXPECT_EQ(owned.Str(), u"常规");
}

TEST(Variant, ClearAndCopyOwnTheirContents) {
  kycom::ModuleCounter module;
  IDispatch* object = nullptr;
  ASSERT_EQ(
      kycom::CreateObject<EchoObject>(module, IID_IDispatch, reinterpret_cast<void**>(&object)),
      S_OK);

  VARIANT a, b;
  a.vt = VT_DISPATCH;
  a.pdispVal = object;  // a owns the reference
  // VariantCopy takes its own reference, so clearing a alone must leave the object alive.
  ASSERT_EQ(VariantCopy(&b, &a), S_OK);
  EXPECT_EQ(b.pdispVal, object);
  EXPECT_EQ(VariantClear(&a), S_OK);
  EXPECT_EQ(a.vt, VT_EMPTY);
  EXPECT_EQ(module.Count(), 1);  // b still holds it
  EXPECT_EQ(VariantClear(&b), S_OK);
  EXPECT_EQ(module.Count(), 0);

  VARIANT text, copy;
  text.vt = VT_BSTR;
  text.bstrVal = SysAllocString(u"x");
  ASSERT_EQ(VariantCopy(&copy, &text), S_OK);
  // A BSTR is copied into a new allocation, so each VARIANT frees its own.
  EXPECT_NE(copy.bstrVal, text.bstrVal);
  EXPECT_EQ(kycom::BstrToString(copy.bstrVal), u"x");
  VariantClear(&text);
  VariantClear(&copy);

  VARIANT odd;
  odd.vt = 0x0FFF;
  EXPECT_EQ(VariantClear(&odd), DISP_E_BADVARTYPE);
}

TEST(Utf16, ConvertsBothWaysAndReplacesMalformedInput) {
  const std::u16string samples[] = {u"", u"KyVideo", u"常规", u"\U0001F600 emoji",
                                    std::u16string(u"a\0b", 3)};
  for (const std::u16string& text : samples) {
    EXPECT_EQ(kyplat::Utf8ToUtf16(kyplat::Utf16ToUtf8(text)), text);
  }
  // A lone surrogate, and each malformed UTF-8 sequence below, becomes one U+FFFD, and the text
  // after it is kept.
  EXPECT_EQ(kyplat::Utf16ToUtf8(u"\xD800x"), "\xEF\xBF\xBDx");  // lone surrogate
  EXPECT_EQ(kyplat::Utf8ToUtf16("\xFF"
                                "a\xE4\xB8"),
            u"\xFFFD"
            u"a\xFFFD");                                  // bad lead, truncated
  EXPECT_EQ(kyplat::Utf8ToUtf16("\xC0\xAF"), u"\xFFFD");  // overlong
}

}  // namespace
