/*
 * Turns the page named on the command line into a file: URL of its real path. A scheme counts only
 * when no file of that exact name exists, and a file: URL is turned back into a path. The path is
 * then made canonical, checked to be a readable regular file and turned into a URL again.
 */
#include "shell/start_page.h"

#include <glib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/sys/utf16.h"

namespace {

// The text GLib gives, freed.
std::string Taken(gchar* text) {
  std::string out = text ? text : "";
  g_free(text);
  return out;
}

}  // namespace

std::optional<std::u16string> NamedPageUrl(const std::string& argument, std::string* problem) {
  namespace fs = std::filesystem;
  std::error_code ec;
  std::string path = argument;
  // A file whose name only looks like a URL ("a:b.html") is still that file.
  const std::string scheme = Taken(g_uri_parse_scheme(argument.c_str()));
  if (!scheme.empty() && !fs::exists(argument, ec)) {
    if (g_ascii_strcasecmp(scheme.c_str(), "file") != 0) {
      *problem =
          "not a local page: Tessera opens files of this machine only, named by a path "
          "or a file: URL";
      return std::nullopt;
    }
    path = Taken(g_filename_from_uri(argument.c_str(), nullptr, nullptr));
    if (path.empty()) {
      *problem = "a file: URL names a full path of this machine (file:///folder/page.html)";
      return std::nullopt;
    }
  }
  if (path.empty()) {
    *problem = "no page named";
    return std::nullopt;
  }
  // Its real place: the folder the page reaches is that of the file itself.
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
  const std::string url = Taken(g_filename_to_uri(real.c_str(), nullptr, nullptr));
  if (url.empty()) {
    *problem = "a name no file: URL can carry";
    return std::nullopt;
  }
  return kyplat::Utf8ToUtf16(url);
}
