#include "platform/browser/page_report.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "tests/support/temp_folder.h"

namespace page_report {
namespace {

using kybrowser::PlaceInFolder;
using kybrowser::SafeLine;

TEST(PageReport, PlacesAreNamedInsideTheFolder) {
  const struct {
    const char* url;
    const char* place;
  } cases[] = {
      {"file:///srv/www/index.html", "index.html"},
      {"file:///srv/www/js/app.js", "js/app.js"},
      {"file:///srv/www/my%20page.html", "my page.html"},
      {"file:///srv/www", "file:///srv/www"},
      {"file:///srv/wwwx/a.js", "file:///srv/wwwx/a.js"},
      {"file:///srv/other/a.js", "file:///srv/other/a.js"},
      {"https://example.com/a.js", "https://example.com/a.js"},
      {"about:blank", "about:blank"},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PlaceInFolder(c.url, "/srv/www"), c.place) << c.url;
    EXPECT_EQ(PlaceInFolder(c.url, "/srv/www/"), c.place) << c.url;
  }
  EXPECT_EQ(PlaceInFolder("file:///srv/www/a.js", ""), "file:///srv/www/a.js");
}

// What a terminal would act on is shown, not acted on; a long text is cut
// on a character's edge.
TEST(PageReport, PageTextIsOneSafeLine) {
  EXPECT_EQ(SafeLine("plain text", 100), "plain text");
  EXPECT_EQ(SafeLine("red \x1b[31mtext\r\nnext\tline\x7f", 100), "red ?[31mtext??next?line?");
  EXPECT_EQ(SafeLine("c1 \xc2\x9b"
                     "31m",
                     100),
            "c1 ?31m");  // CSI of the second range
  EXPECT_EQ(SafeLine("\xc3\xa9t\xc3\xa9", 100), "\xc3\xa9t\xc3\xa9");
  EXPECT_EQ(SafeLine(std::string("a\0b", 3), 100), "a?b");
  EXPECT_EQ(SafeLine("abcdef", 4), "abcd...");
  // "é" takes two bytes: the cut never halves it.
  EXPECT_EQ(SafeLine("ab\xc3\xa9", 3), "ab...");
  EXPECT_EQ(SafeLine(std::string(5000, 'x'), 1000).size(), 1003u);
}

// What is said to the page's author, as standard error shows it: a page
// that says a great deal is held to a bound, and the lines held back are
// counted once lines go again.
TEST(PageReport, APageThatSaysTooMuchIsHeldToABound) {
  TempFolder dir;
  const auto file = dir.Path() / "err";
  std::fflush(stderr);
  const int saved = ::dup(2);
  FILE* out = std::fopen(file.c_str(), "w");
  ASSERT_NE(out, nullptr);
  ::dup2(::fileno(out), 2);
  for (int i = 0; i < 80; ++i) kybrowser::TellPageAuthor(true, "line " + std::to_string(i));
  g_usleep(450 * 1000);  // at least two lines' worth of time
  kybrowser::TellPageAuthor(false, "later");
  kybrowser::TellRefusedLoad("file:///srv/www/index.html", "https://example.com/x\x1b.js",
                             "/srv/www");
  std::fflush(stderr);
  ::dup2(saved, 2);
  ::close(saved);
  std::fclose(out);
  const std::string said = dir.Read("err");
  // However many the page's process said before: the first of these go,
  // the rest are counted, and all 80 are accounted for.
  int lines = 0;
  for (std::size_t at = 0; (at = said.find("page: line ", at)) != std::string::npos; ++at) ++lines;
  const std::size_t count = said.find(" more lines not said (too many)\npage: later\n");
  ASSERT_NE(count, std::string::npos) << said;
  const std::size_t from = said.rfind("page: ", count) + 6;
  const int held = std::stoi(said.substr(from, count - from));
  EXPECT_EQ(lines + held, 80) << said;
  EXPECT_LE(lines, 52) << said;
  EXPECT_NE(said.find("page: line 0\n"), std::string::npos) << said;
  EXPECT_NE(said.find("page: index.html: refused to load https://example.com/x?.js: outside the "
                      "page's folder /srv/www\n"),
            std::string::npos)
      << said;
}

}  // namespace
}  // namespace page_report
