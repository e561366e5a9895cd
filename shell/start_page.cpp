#include "shell/start_page.h"

#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/browser/page_source.h"
#include "platform/sys/utf16.h"

namespace {

// The scheme a URL begins with ("scheme:": a letter, then letters, digits,
// "+", "-" or "."), in lower case; empty for anything else.
std::string SchemeOf(const std::string& text) {
  const size_t colon = text.find(':');
  if (colon == std::string::npos || colon == 0 ||
      !std::isalpha(static_cast<unsigned char>(text[0])))
    return {};
  std::string scheme;
  for (size_t i = 0; i < colon; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return {};
    scheme += static_cast<char>(std::tolower(c));
  }
  return scheme;
}

// A path as a URL's path: every byte but the unreserved ones and "/"
// escaped, so that a "%", "#" or "?" in a name stays part of it.
std::string EscapedPath(const std::string& path) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : path) {
    if (std::isalnum(c) || std::strchr("/-._~", c)) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

}  // namespace

std::optional<std::u16string> NamedPageUrl(const std::string& argument, std::string* problem) {
  namespace fs = std::filesystem;
  std::error_code ec;
  std::string path = argument;
  // A file whose name only looks like a URL ("a:b.html") is still that file.
  const std::string scheme = SchemeOf(argument);
  if (!scheme.empty() && !fs::exists(argument, ec)) {
    if (scheme != "file") {
      *problem =
          "not a local page: Tessera opens files of this machine only, named by a path "
          "or a file: URL";
      return std::nullopt;
    }
    const std::optional<std::string> local =
        kybrowser::LocalPathOfUrl(kyplat::Utf8ToUtf16(argument));
    if (!local) {
      *problem = "a file: URL names a full path of this machine (file:///folder/page.html)";
      return std::nullopt;
    }
    path = *local;
  }
  if (path.empty()) {
    *problem = "no page named";
    return std::nullopt;
  }
  const fs::path real = fs::canonical(path, ec);
  if (ec) {
    *problem = ec.message();
    return std::nullopt;
  }
  if (fs::is_directory(real, ec)) {
    *problem = "a folder, not a page: name the page's file in it";
    return std::nullopt;
  }
  if (!fs::is_regular_file(real, ec)) {
    *problem = "not a file";
    return std::nullopt;
  }
  if (::access(real.c_str(), R_OK) != 0) {
    *problem = std::strerror(errno);
    return std::nullopt;
  }
  return kyplat::Utf8ToUtf16("file://" + EscapedPath(real.string()));
}
