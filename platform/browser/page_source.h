// What the browser reads of URLs and pages itself: where a URL points on this
// machine (it opens local pages only), whether a URL stays inside a page's
// folder, a file's name, and a page's title as its source writes it. Page
// text is untrusted: every function here accepts any bytes.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kybrowser {

// The local file a URL names: "file://" followed by an absolute path (its
// %XX escapes decoded, up to its query or fragment), or an absolute path
// itself. Nothing for any other scheme, a relative path or an escape that
// decodes to a NUL.
std::optional<std::string> LocalPathOfUrl(std::u16string_view url);
// The query and fragment of a "file://" URL as written ("?a=1#b"), which
// the page reads from its address; empty for a path.
std::string QueryOfUrl(std::u16string_view url);

// The path with "." and ".." resolved and repeated slashes made one, as the
// system resolves them; ".." at the root stays there. An absolute path in,
// an absolute path out.
std::string NormalPath(std::string_view absolutePath);

// The folder of a page's file (its normal path without the last part).
std::string FolderOfPage(std::string_view pagePath);

// Whether a URL names a file inside folder (a normal absolute path): a
// "file:" URL without a host whose path, its escapes decoded (an escaped
// slash is a slash) and resolved, lies under the folder, and, where that
// path exists, whose real place (links followed) lies under the folder's
// real place. False for every other URL.
bool UrlInsideFolder(std::string_view url, std::string_view folder);

// The text of the first <title> element (tag names in any case), blanks
// collapsed to single spaces and trimmed, the common character references
// decoded; empty when the page has none or it is empty.
std::u16string ExtractPageTitle(std::string_view html);

// The last part of a path (after the last '/').
std::u16string FileNameOfPath(std::string_view path);

}  // namespace kybrowser
