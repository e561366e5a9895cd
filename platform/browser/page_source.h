// What the browser reads of URLs and pages itself: where a URL points on this
// machine (it opens local pages only), a file's name, and a page's title as
// its source writes it. Page text is untrusted: every function here accepts
// any bytes.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kybrowser {

// The local file a URL names: "file://" followed by an absolute path (its
// %XX escapes decoded), or an absolute path itself. Nothing for any other
// scheme, a relative path or an escape that decodes to a NUL.
std::optional<std::string> LocalPathOfUrl(std::u16string_view url);

// The text of the first <title> element (tag names in any case), blanks
// collapsed to single spaces and trimmed, the common character references
// decoded; empty when the page has none or it is empty.
std::u16string ExtractPageTitle(std::string_view html);

// The last part of a path (after the last '/').
std::u16string FileNameOfPath(std::string_view path);

}  // namespace kybrowser
