#include "platform/sys/strict_json.h"

#include <json/reader.h>

#include <exception>
#include <memory>
#include <optional>

namespace kyplat {
namespace {

// The reader's "* Line 3, Column 5\n  Missing ...\n" as one line of the log:
// "line 3, column 5: Missing ...".
std::string OneLineErrors(const std::string& text) {
  std::string out;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    at = end + 1;
    if (line.rfind("* Line ", 0) == 0) {
      line = "line " + line.substr(7);
      if (const size_t column = line.find(", Column "); column != std::string::npos)
        line.replace(column, 9, ", column ");
      out += out.empty() ? line : "; " + line;
    } else if (const size_t first = line.find_first_not_of(' '); first != std::string::npos) {
      std::string what = line.substr(first);
      // The reader's words for it say nothing to a person who wrote one
      // value and something after it.
      if (what == "Extra non-whitespace after JSON value.")
        what = "text after the end of the value";
      out += (out.empty() ? "" : ": ") + what;
    }
  }
  return out;
}

// Where the first comment of a JSON text begins ("line 2, column 1"), which
// the reader would skip without a word in some places; nothing when it has
// none. Comments inside texts are text.
std::optional<std::string> CommentIn(std::string_view text) {
  bool inText = false;
  int line = 1;
  size_t lineStart = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inText) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        inText = false;
      }
    } else if (c == '"') {
      inText = true;
    } else if (c == '/' && i + 1 < text.size() && (text[i + 1] == '/' || text[i + 1] == '*')) {
      return "line " + std::to_string(line) + ", column " + std::to_string(i - lineStart + 1);
    }
    if (c == '\n') {
      ++line;
      lineStart = i + 1;
    }
  }
  return std::nullopt;
}

}  // namespace

bool ReadStrictJson(std::string_view text, Json::Value* root, std::string* error) {
  Json::CharReaderBuilder builder;
  Json::CharReaderBuilder::strictMode(&builder.settings_);
  builder["collectComments"] = false;
  const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  std::string errors;
  bool parsed = false;
  try {
    parsed = reader->parse(text.data(), text.data() + text.size(), root, &errors);
    if (!parsed) errors = OneLineErrors(errors);
  } catch (const std::exception& e) {
    errors = e.what();  // nesting deeper than the reader's limit
  }
  if (parsed) {
    const std::optional<std::string> comment = CommentIn(text);
    if (!comment) return true;
    errors = *comment + ": a comment (JSON has none)";
  }
  if (error) *error = errors;
  return false;
}

}  // namespace kyplat
