#include "platform/browser/page_report.h"

#include <glib.h>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <utility>

#include "platform/sys/diag_log.h"

namespace kybrowser {
namespace {

// The longest text of one part of a line said (a message, a URL), in bytes.
constexpr std::size_t kMostText = 1000;
// A page says at most this many lines in a row, and then one more each
// kRefillUs; what it says beyond is counted.
constexpr int kMostLines = 50;
constexpr gint64 kRefillUs = 200 * 1000;

struct Bound {
  std::mutex lock;
  int tokens = kMostLines;
  gint64 refilled = 0;  // monotonic, microseconds
  unsigned long held = 0;
};

Bound& TheBound() {
  static auto* bound = new Bound;  // lives as long as the process
  return *bound;
}

void Say(bool error, const std::string& line) {
  // One write a line: the lines of the program's two processes stay whole.
  const std::string out = "page: " + line + "\n";
  std::fwrite(out.data(), 1, out.size(), stderr);
  if (error) {
    KY_LOG(kError, "page", "%s", line.c_str());
  } else {
    KY_LOG(kWarn, "page", "%s", line.c_str());
  }
}

}  // namespace

std::string PlaceInFolder(std::string_view url, std::string_view folder) {
  const std::string text(url);
  if (folder.empty() || text.rfind("file:", 0) != 0) return text;
  gchar* path = g_filename_from_uri(text.c_str(), nullptr, nullptr);
  if (!path) return text;
  std::string file = path;
  g_free(path);
  std::string inside(folder);
  if (inside.back() != '/') inside += '/';
  if (file.size() > inside.size() && file.compare(0, inside.size(), inside) == 0) {
    return file.substr(inside.size());
  }
  return text;
}

std::string SafeLine(std::string_view text, std::size_t most) {
  std::string out;
  out.reserve(std::min(text.size(), most));
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    // The length of the character that starts here (a stray byte counts one).
    std::size_t length = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    length = std::min(length, text.size() - i);
    if (out.size() + length > most) {
      out += "...";
      break;
    }
    if (c < 0x20 || c == 0x7F) {
      out += '?';
    } else if (length == 2 && c == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0) {
      out += '?';  // a control character of the second range (U+0080 to U+009F)
    } else {
      out.append(text.substr(i, length));
    }
    i += length;
  }
  return out;
}

void TellPageAuthor(bool error, const std::string& line) {
  Bound& b = TheBound();
  unsigned long held = 0;
  {
    const std::lock_guard<std::mutex> hold(b.lock);
    const gint64 now = g_get_monotonic_time();
    if (b.refilled == 0) b.refilled = now;
    const gint64 gained = (now - b.refilled) / kRefillUs;
    if (gained > 0) {
      b.tokens = static_cast<int>(std::min<gint64>(kMostLines, b.tokens + gained));
      b.refilled += gained * kRefillUs;
    }
    if (b.tokens == 0) {
      ++b.held;
      return;
    }
    --b.tokens;
    held = std::exchange(b.held, 0);
  }
  if (held > 0) Say(false, std::to_string(held) + " more lines not said (too many)");
  Say(error, line);
}

void TellRefusedLoad(std::string_view pageUrl, std::string_view url, std::string_view folder) {
  std::string where = SafeLine(PlaceInFolder(pageUrl, folder), kMostText);
  if (where.empty()) where = "(page)";
  TellPageAuthor(
      true, where + ": refused to load " + SafeLine(url, kMostText) +
                (folder.empty() ? std::string(": the page has no folder to load from")
                                : ": outside the page's folder " + SafeLine(folder, kMostText)));
}

}  // namespace kybrowser
