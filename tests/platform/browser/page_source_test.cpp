#include "platform/browser/page_source.h"

#include <gtest/gtest.h>

namespace {

using kybrowser::ExtractPageTitle;
using kybrowser::LocalPathOfUrl;

TEST(PageSource, TitleOfPages) {
  struct Case {
    const char* html;
    std::u16string title;
  };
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

TEST(PageSource, LocalPathsOfUrls) {
  struct Case {
    std::u16string url;
    std::optional<std::string> path;
  };
  const Case cases[] = {
      {u"file:///opt/app/www/login.html", "/opt/app/www/login.html"},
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
  }
}

}  // namespace
