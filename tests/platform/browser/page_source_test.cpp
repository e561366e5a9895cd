/*
 * Tests the page-source helpers: reading a page's title from HTML, mapping a URL to a local file
 * and its query, folding a path textually, and deciding whether a URL stays inside a page's
 * folder. Each test runs a table of cases through one function. The folder test builds a real
 * temporary tree with symlinks, so a link leading out of the folder must count as outside.
 */
#include "platform/browser/page_source.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/temp_folder.h"

namespace {

using kybrowser::ExtractPageTitle;
using kybrowser::LocalPathOfUrl;
using kybrowser::NormalPath;
using kybrowser::UrlInsideFolder;

TEST(PageSource, TitleOfPages) {
  struct Case {
    const char* html;
    std::u16string title;
  };
  // The tag name matches without regard to case and not as a prefix, runs of whitespace fold to
  // one space, known entities decode while unknown ones and a lone '&' stay, a zero or
  // out-of-range code point becomes U+FFFD, and an unclosed title gives nothing.
  const Case cases[] = {
      {"<html><head><title>Login</title></head></html>", u"Login"},
      {"<TITLE lang=\"en\">\n  Web   Client\t</Title>", u"Web Client"},
      {"<titles>no</titles><title>yes</title>", u"yes"},
      {"<title>A &amp; B &lt;1&gt; &#65;&#x42; &bogus; &</title>", u"A & B <1> AB &bogus; &"},
      {"<title>\xE7\x99\xBB\xE5\xBD\x95</title>", u"\u767B\u5F55"},  // UTF-8 text
      {"<title>never closed", u""},
      {"<title></title>", u""},
      {"no title at all", u""},
      {"<title>&#0;&#x110000;</title>", u"\uFFFD\uFFFD"},
      {"<title", u""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ExtractPageTitle(c.html), c.title) << c.html;
  }
}

// The file a URL names, and the query and fragment the page reads from its
// address (a path's '?' and '#' are part of the file's name).
TEST(PageSource, LocalPathsOfUrls) {
  struct Case {
    std::u16string url;
    std::optional<std::string> path;
    std::string query = "";
  };
  const Case cases[] = {
      {u"file:///opt/app/www/login.html", "/opt/app/www/login.html"},
      {u"file:///opt/www/login.html?devices=%5B%5D#top", "/opt/www/login.html",
       "?devices=%5B%5D#top"},
      {u"file:///opt/www/a%3Fb.html#x", "/opt/www/a?b.html", "#x"},
      {u"/plain/what?#.html", "/plain/what?#.html"},
      {u"FILE:///a%20b/c.html", "/a b/c.html"},
      {u"/plain/path.html", "/plain/path.html"},
      {u"file:///bad%zzescape", "/bad%zzescape"},
      {u"file:///cut%00here", std::nullopt},
      {u"http://example.com/", std::nullopt},
      {u"relative/page.html", std::nullopt},
      {u"", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LocalPathOfUrl(c.url), c.path);
    EXPECT_EQ(kybrowser::QueryOfUrl(c.url), c.query);
  }
}

TEST(PageSource, NormalPaths) {
  struct Case {
    const char* path;
    const char* normal;
  };
  // Empty and "." segments drop, ".." pops one segment but never above the root, a trailing slash
  // goes, and "..." is an ordinary name.
  const Case cases[] = {
      {"/a/b/c.html", "/a/b/c.html"},
      {"/a//b/./c", "/a/b/c"},
      {"/a/b/../../c", "/c"},
      {"/../../x", "/x"},
      {"/a/b/", "/a/b"},
      {"/", "/"},
      {"/a/..", "/"},
      {"/a/.../b", "/a/.../b"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NormalPath(c.path), c.normal) << c.path;
  }
  // The path folds before the file name drops: "www/../www" becomes "www".
  EXPECT_EQ(kybrowser::FolderOfPage("/opt/app/www/../www/login.html"), "/opt/app/www");
  EXPECT_EQ(kybrowser::FolderOfPage("/login.html"), "/");
}

// A page's folder and what lies beside it, as URLs a page may use.
TEST(PageSource, UrlsInsideAFolder) {
  TempFolder dir;
  dir.Write("www/page.html", "");
  dir.Write("www/sub/data.txt", "");
  dir.Write("secret.txt", "");
  dir.Write("www2/x.txt", "");
  // Both links resolve outside "www" though their paths read as inside it.
  std::filesystem::create_symlink(dir.Path() / "secret.txt", dir.Path() / "www/link.txt");
  std::filesystem::create_symlink(dir.Path(), dir.Path() / "www/up");
  const std::string folder = (dir.Path() / "www").string();
  const std::string url = "file://" + folder;
  struct Case {
    std::string url;
    bool inside;
  };
  const Case cases[] = {
      {url + "/page.html", true},
      {url + "/sub/data.txt", true},
      {url + "/sub/../page.html?x=1#top", true},
      {url + "/missing.html", true},  // nothing read
      {url, true},
      {"FILE://" + folder + "/page.html", true},
      {url + "/../secret.txt", false},
      {url + "/..%2fsecret.txt", false},
      {url + "/%2e%2e/secret.txt", false},
      {url + "/sub/..%2F..%2Fsecret.txt", false},
      {url + "2/x.txt", false},
      {url + "/link.txt", false},
      {url + "/up/secret.txt", false},
      {url + "/page.html%00", false},
      {"file://localhost" + folder + "/page.html", false},
      {"file:///etc/passwd", false},
      {"http://127.0.0.1/page.html", false},
      {"data:text/html,x", false},
      {"blob:file:///1", false},
      {"about:blank", false},
      {folder + "/page.html", false},
      {"", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(UrlInsideFolder(c.url, folder), c.inside) << c.url;
  }
  EXPECT_FALSE(UrlInsideFolder(url + "/page.html", "")) << "no folder";
  EXPECT_FALSE(UrlInsideFolder(url + "/page.html", "www")) << "a relative folder";
}

}  // namespace
