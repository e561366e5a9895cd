/*
 * Turns page URLs and HTML into the plain values the browser needs: a local path, the query and
 * fragment, a normalised path, a folder, a title and a file name. UrlInsideFolder ties the helpers
 * together. It decodes a file URL's path and resolves its dot segments as text, tests the result
 * against the folder, and then, when the file exists, tests again with symbolic links resolved on
 * both sides. ExtractPageTitle finds the first real title element, decodes a few character
 * references and folds runs of blanks into single spaces.
 */
#include "platform/browser/page_source.h"

#include <limits.h>
#include <stdlib.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/sys/utf16.h"

namespace kybrowser {
namespace {

int HexValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// Position of needle (lower case) in text from start, ignoring case.
size_t FindNoCase(std::string_view text, std::string_view needle, size_t start) {
  if (needle.size() > text.size()) return std::string_view::npos;
  // Only the text side is lowered, so needle must already be lower case; the search starts at
  // start.
  for (size_t i = start; i + needle.size() <= text.size(); ++i) {
    size_t k = 0;
    while (k < needle.size() && Lower(text[i + k]) == needle[k]) ++k;
    if (k == needle.size()) return i;
  }
  return std::string_view::npos;
}

bool IsBlank(char16_t c) {
  return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

// A code point as UTF-16; nothing for values that are no character.
std::u16string CodePoint(std::uint32_t cp) {
  // NUL, surrogates and values past U+10FFFF all become U+FFFD.
  if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return u"\uFFFD";
  if (cp < 0x10000) return std::u16string(1, static_cast<char16_t>(cp));
  // Example: U+1F600 leaves 0xF600, giving high 0xD800+0x3D = 0xD83D and low 0xDC00+0x200 =
  // 0xDE00.
  cp -= 0x10000;
  return {static_cast<char16_t>(0xD800 + (cp >> 10)), static_cast<char16_t>(0xDC00 + (cp & 0x3FF))};
}

// Decodes the reference starting at text[i] == '&'; advances i past it. An
// unknown reference stays as written.
std::u16string Reference(std::u16string_view text, size_t& i) {
  const size_t semi = text.find(u';', i);
  // With no ';', or a name longer than nine characters, the '&' stays literal and reading resumes
  // one character on.
  if (semi == std::u16string_view::npos || semi - i > 10) {
    ++i;
    return u"&";
  }
  const std::u16string_view name = text.substr(i + 1, semi - i - 1);
  std::u16string out;
  if (name == u"amp")
    out = u"&";
  else if (name == u"lt")
    out = u"<";
  else if (name == u"gt")
    out = u">";
  else if (name == u"quot")
    out = u"\"";
  else if (name == u"apos")
    out = u"'";
  else if (name == u"nbsp")
    out = u" ";
  else if (name.size() > 1 && name[0] == u'#') {
    const bool hex = name[1] == u'x' || name[1] == u'X';
    std::uint32_t cp = 0;
    // A lone '#' or '#x' has no digits, so it is not a reference.
    bool ok = name.size() > (hex ? 2u : 1u);
    for (size_t k = hex ? 2 : 1; ok && k < name.size(); ++k) {
      const int d =
          hex ? HexValue(name[k]) : (name[k] >= u'0' && name[k] <= u'9' ? name[k] - u'0' : -1);
      if (d < 0)
        ok = false;
      else
        cp =
            std::min<std::uint32_t>(cp * (hex ? 16 : 10) + static_cast<std::uint32_t>(d), 0x110000);
    }
    if (ok) out = CodePoint(cp);
  }
  if (out.empty()) {
    ++i;
    return u"&";
  }
  i = semi + 1;
  return out;
}

// The bytes with their %XX escapes decoded; nothing when a NUL results.
std::optional<std::string> Unescape(std::string_view bytes) {
  std::string path;
  for (size_t i = 0; i < bytes.size(); ++i) {
    // An escape needs two characters after '%', so "%41" decodes to 'A'; a '%' without two hex
    // digits after it stays as it is.
    if (bytes[i] == '%' && i + 2 < bytes.size()) {
      const int hi = HexValue(static_cast<unsigned char>(bytes[i + 1]));
      const int lo = HexValue(static_cast<unsigned char>(bytes[i + 2]));
      if (hi >= 0 && lo >= 0) {
        const char c = static_cast<char>(hi * 16 + lo);
        // A NUL, whether decoded or literal, rejects the whole path, because it would cut the C
        // string that realpath later receives.
        if (c == '\0') return std::nullopt;
        path += c;
        i += 2;
        continue;
      }
    }
    if (bytes[i] == '\0') return std::nullopt;
    path += bytes[i];
  }
  return path;
}

// What follows "file://" when the text starts with it, in any case.
std::optional<std::string_view> AfterFileScheme(std::string_view url) {
  constexpr std::string_view kScheme = "file://";
  if (url.size() < kScheme.size()) return std::nullopt;
  for (size_t i = 0; i < kScheme.size(); ++i) {
    if (Lower(url[i]) != kScheme[i]) return std::nullopt;
  }
  return url.substr(kScheme.size());
}

bool Under(std::string_view path, std::string_view folder) {
  if (folder == "/") return !path.empty() && path[0] == '/';
  // The boundary test keeps /a/bc from counting as under /a.
  return path.size() >= folder.size() && path.compare(0, folder.size(), folder) == 0 &&
         (path.size() == folder.size() || path[folder.size()] == '/');
}

// Where a path leads with its links followed; nothing when it does not exist.
std::optional<std::string> RealPath(const std::string& path) {
  // realpath with a null buffer allocates its result, which the unique_ptr releases with free.
  std::unique_ptr<char, decltype(&::free)> real(::realpath(path.c_str(), nullptr), &::free);
  if (!real) return std::nullopt;
  return std::string(real.get());
}

}  // namespace

std::optional<std::string> LocalPathOfUrl(std::u16string_view url) {
  const std::string bytes = kyplat::Utf16ToUtf8(url);
  const std::optional<std::string_view> afterScheme = AfterFileScheme(bytes);
  std::string_view rest = afterScheme.value_or(bytes);
  // Query and fragment are cut only from file URLs; for a bare path, '?' and '#' belong to the
  // name.
  if (afterScheme) rest = rest.substr(0, rest.find_first_of("?#"));
  if (rest.empty() || rest[0] != '/') return std::nullopt;
  return Unescape(rest);
}

std::string QueryOfUrl(std::u16string_view url) {
  const std::string bytes = kyplat::Utf16ToUtf8(url);
  const std::optional<std::string_view> rest = AfterFileScheme(bytes);
  if (!rest) return {};
  const size_t at = rest->find_first_of("?#");
  return at == std::string_view::npos ? std::string() : std::string(rest->substr(at));
}

std::string NormalPath(std::string_view absolutePath) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  // Using <= lets the loop see the segment after the last slash. Example: /a/./b/../c yields /a/c,
  // and a ".." at the root is dropped.
  while (start <= absolutePath.size()) {
    size_t end = absolutePath.find('/', start);
    if (end == std::string_view::npos) end = absolutePath.size();
    const std::string_view part = absolutePath.substr(start, end - start);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  std::string path;
  for (std::string_view part : parts) {
    path += '/';
    path += part;
  }
  return path.empty() ? "/" : path;
}

std::string FolderOfPage(std::string_view pagePath) {
  const std::string path = NormalPath(pagePath);
  const size_t slash = path.find_last_of('/');
  // Example: /srv/site/index.html gives /srv/site, and /index.html gives /.
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool UrlInsideFolder(std::string_view url, std::string_view folder) {
  const std::optional<std::string_view> rest = AfterFileScheme(url);
  // A host ("file://server/...") is another machine's file.
  if (!rest || rest->empty() || (*rest)[0] != '/' || folder.empty() || folder[0] != '/') {
    return false;
  }
  // The path is normalised before the text test so that /site/../etc does not pass as under /site.
  const std::optional<std::string> decoded = Unescape(rest->substr(0, rest->find_first_of("?#")));
  if (!decoded) return false;
  const std::string path = NormalPath(*decoded);
  if (!Under(path, folder)) return false;
  const std::optional<std::string> real = RealPath(path);
  if (!real) return true;  // nothing there to read
  const std::optional<std::string> realFolder = RealPath(std::string(folder));
  // A link inside the folder that leads outside it fails here, and so does a folder that does not
  // exist.
  return realFolder && Under(*real, *realFolder);
}

std::u16string ExtractPageTitle(std::string_view html) {
  size_t open = 0;
  for (;;) {
    open = FindNoCase(html, "<title", open);
    if (open == std::string_view::npos) return {};
    // 6 is the length of "<title".
    const size_t after = open + 6;
    // "<titles>" is another tag.
    if (after < html.size() &&
        (html[after] == '>' || IsBlank(static_cast<char16_t>(html[after])) || html[after] == '/')) {
      break;
    }
    open = after;
  }
  // Any attributes are skipped by going to the tag's closing '>'.
  const size_t gt = html.find('>', open);
  if (gt == std::string_view::npos) return {};
  const size_t close = FindNoCase(html, "</title", gt + 1);
  if (close == std::string_view::npos) return {};
  const std::u16string raw = kyplat::Utf8ToUtf16(html.substr(gt + 1, close - gt - 1));
  std::u16string decoded;
  for (size_t i = 0; i < raw.size();) {
    if (raw[i] == u'&') {
      decoded += Reference(raw, i);
    } else {
      decoded += raw[i++];
    }
  }
  std::u16string title;
  bool blank = false;
  for (char16_t c : decoded) {
    // A blank only marks that a space is owed before the next non-blank, so leading and trailing
    // blanks vanish: "  My \n Page " gives "My Page".
    if (IsBlank(c)) {
      blank = !title.empty();
      continue;
    }
    if (blank) title += u' ';
    blank = false;
    title += c;
  }
  return title;
}

std::u16string FileNameOfPath(std::string_view path) {
  const size_t slash = path.find_last_of('/');
  // A path without a slash is its own file name, and a trailing slash gives an empty name.
  return kyplat::Utf8ToUtf16(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

}  // namespace kybrowser
