// What a page's author is told of the page's faults (its errors, its
// console's warnings and errors, the loads it was refused), by either side
// of the browser: said on standard error (the program's; the page's process
// shares it) and in the diagnostic log, one line each, "page: " first. Page
// text is untrusted: every function here accepts any bytes, and a page that
// says a great deal is held to a bound.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kybrowser {

// A place of a page as its author knows it: a file of the page's folder by
// its path inside it, anything else as the URL it is.
std::string PlaceInFolder(std::string_view url, std::string_view folder);

// Page text as one line said to a person: characters a terminal would act
// on as '?', at most `most` bytes (cut on a character's edge, "..." after).
std::string SafeLine(std::string_view text, std::size_t most);

// Says a line to the page's author, an error or a warning: "page: " and the
// line. At most 50 lines in a row, then one every 200 ms; those held back
// are counted and the count said before the next line that goes.
void TellPageAuthor(bool error, const std::string& line);

// Says that the page at `pageUrl` was refused a load of `url`, outside its
// folder: "page: index.html: refused to load URL: outside the page's folder
// FOLDER".
void TellRefusedLoad(std::string_view pageUrl, std::string_view url, std::string_view folder);

}  // namespace kybrowser
