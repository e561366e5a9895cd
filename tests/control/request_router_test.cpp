/*
 * Drives the request router through TestControl by sending request texts and comparing the reply
 * strings. It covers the reply of each MainType without Data, malformed or wrongly typed input, a
 * text cut at its first NUL, a one-mebibyte limit on the text, and requests sent after the control
 * is released. "<null>" is what Send gives for texts that are never read.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/sys/locale_info.h"
#include "tests/support/control_test_support.h"

namespace {

// Shared reply, with Code 3 and Data "null", of several MainTypes.
constexpr char kNull[] = "{\"Code\":3,\"Data\":\"null\"}\n";

// Reply of every routed MainType to a request without "Data", and of values
// that route nowhere.
TEST(RequestRouter, EveryMainTypeWithoutData) {
  struct Case {
    const char* request;
    const char* reply;
  };
  // A fractional MainType routes by its whole part: 5.9 answers like 5. MainType 25 alone answers
  // "", but with SubType 26 it answers Code 1. MainType 4 must stay last, because the cases after
  // a release would no longer see a live control.
  const Case cases[] = {
      {R"({"MainType":0})", "-1"},
      {R"({"MainType":-5})", "-1"},
      {R"({"SubType":19})", "-1"},
      {R"({"MainType":1})", "{\"Code\":1,\"Data\":\"null\"}\n"},
      {R"({"MainType":2})", "-1"},
      {R"({"MainType":3})", "{\"Code\":1,\"Data\":\"null\"}\n"},
      {R"({"MainType":5})", kNull},
      {R"({"MainType":5.9})", kNull},
      {R"({"MainType":18})", kNull},
      {R"({"MainType":25})", ""},
      {R"({"MainType":25,"SubType":26})", "{\"Code\":1,\"Data\":\"null\"}\n"},
      {R"({"MainType":28})", kNull},
      {R"({"MainType":30})", kNull},
      {R"({"MainType":31})", "1"},
      {R"({"MainType":32})", "0"},
      {R"({"MainType":33})", "-1"},
      {R"({"MainType":33,"Data":{"Type":0,"SubType":1}})", "-1"},
      {R"({"MainType":36})", "{\"Code\":0}\n"},
      {R"({"MainType":41})", "-1"},
      {R"({"MainType":44})", "-1"},
      {R"({"MainType":46})", "-1"},
      {R"({"MainType":54})", "{\"Code\":0}\n"},
      {R"({"MainType":54,"SubType":57})", "{\"Code\":0}\n"},
      {R"({"MainType":62})", "0"},
      {R"({"MainType":62,"SubType":68})", "0"},
      {R"({"MainType":75})", "0"},
      {R"({"MainType":85})", "0"},
      {R"({"MainType":90})", "0"},
      {R"({"MainType":91})", "0"},
      {R"({"MainType":91,"SubType":5,"Data":[1,2]})", "0"},
      {R"({"MainType":101})", kNull},
      {R"({"MainType":105})", "-1"},
      {R"({"MainType":106})", "{\"Code\":1,\"Data\":\"null\"}\n"},
      {R"({"MainType":109})", "{\"Code\":1,\"Data\":\"null\"}\n"},
      {R"({"MainType":112})", "{\"Code\":1,\"Data\":\"null\"}\n"},
      {R"({"MainType":123})", "-1"},
      {R"({"MainType":125})", "-1"},
      {R"({"MainType":127})", "{\"Code\":3}\n"},
      {R"({"MainType":128})", "{\"Code\":3}\n"},
      {R"({"MainType":128,"SubType":129})", "{\"Code\":1,\"Data\":\"null\"}\n"},
      {R"({"MainType":132})", "-1"},
      {R"({"MainType":133})", "-1"},
      {R"({"MainType":610})", kNull},
      {R"({"MainType":611})", "-1"},
      {R"({"MainType":4})", "0"},  // last: it releases the control
  };
  kyplat::SetFirstDayOfWeekOverride(u"0");  // a week from Monday answers "1"
  TestControl control;
  for (const Case& c : cases) {
    EXPECT_EQ(control.Send(c.request), c.reply) << c.request;
  }
  // Cleared so that later tests read the locale without this override.
  kyplat::SetFirstDayOfWeekOverride(std::nullopt);
}

// Bad input never throws and never routes on a value of the wrong type.
TEST(RequestRouter, BadInputCountsAsAbsent) {
  struct Case {
    const char* request;
    const char* reply;
  };
  // Text that fails to parse answers "<null>", while valid JSON that is not an object, or that has
  // a non-numeric MainType, answers -1. Numbers out of the 32-bit range route nowhere: 4294967387
  // and -4294967205 both differ from 91 by 2^32. Fractions truncate, so 91.99 routes as 91. A
  // leading comment is accepted.
  const Case cases[] = {
      {R"({"MainType":1)", "<null>"},
      {"", "<null>"},
      {"not json", "<null>"},
      {"91", "-1"},
      {"[91]", "-1"},
      {"\"MainType\"", "-1"},
      {"null", "-1"},
      {R"({"MainType":"91"})", "-1"},
      {R"({"MainType":{"a":91}})", "-1"},
      {R"({"MainType":[91]})", "-1"},
      {R"({"MainType":4294967387})", "-1"},  // 91 + 2^32 must not wrap to 91
      {R"({"MainType":-4294967205})", "-1"},
      {R"({"MainType":1e300})", "-1"},
      {R"({"MainType":true})", "{\"Code\":1,\"Data\":\"null\"}\n"},  // true counts as 1
      {R"({"MainType":91.99})", "0"},
      {R"({"MainType":5,"SubType":"6"})", kNull},
      {R"({"MainType":5,"SubType":1e20,"Data":7})", kNull},
      {R"({"MainType":1,"Data":"text"})", "{\"Code\":1,\"Data\":\"null\"}\n"},
      {R"({"MainType":1,"Data":{"ClientName":null}})", "{\"Code\":1,\"Data\":\"null\"}\n"},
      {R"({"MainType":32,"SubType":3,"Data":{"ID":"x"}})", "0"},
      {R"({"MainType":85,"SubType":34,"Data":{"PageType":[]}})", "0"},
      {R"({"MainType":132,"Data":{"bSupportFull":"yes"}})", "-1"},
      {"/* comment */ {\"MainType\":91}", "0"},
  };
  TestControl control;
  for (const Case& c : cases) {
    // Wrapping the check in EXPECT_NO_THROW turns an exception into a failure of that one case, so
    // the remaining cases still run.
    EXPECT_NO_THROW(EXPECT_EQ(control.Send(c.request), c.reply) << c.request);
  }
}

// The unterminated object after the NUL is never parsed, so the reply is that of MainType 91
// alone.
TEST(RequestRouter, EmbeddedNulEndsTheRequest) {
  TestControl control;
  std::u16string text = u"{\"MainType\":91}";
  text.push_back(u'\0');
  text += u"{\"MainType\":1";
  auto reply = control->SendMsgToPlugin(text);
  ASSERT_TRUE(reply.has_value());
  EXPECT_EQ(*reply, u"0");
}

// The fault this guards against: texts of many megabytes held the page's
// thread for seconds while they were converted and parsed.
TEST(RequestRouter, TextsOverAMebibyteAreRefusedUnread) {
  // A request that answers "0" when it is read, padded to `length`.
  auto padded = [](size_t length) {
    // The prefix is 23 characters and the closing quote and brace add 2. For a length of 1048576,
    // this appends 1048551 'x' characters, giving exactly that many characters in all.
    std::string text = R"({"MainType":91,"Data":")";
    text.append(length - text.size() - 2, 'x');
    return text + "\"}";
  };
  TestControl control;
  // A text of exactly 2^20 characters is still read, and one character more is refused.
  EXPECT_EQ(control.Send(padded(size_t{1} << 20)), "0");
  EXPECT_EQ(control.Send(padded((size_t{1} << 20) + 1)), "<null>");
  // The text ends at its first NUL, so what follows one does not count.
  std::u16string text = u"{\"MainType\":91}";
  text.push_back(u'\0');
  // Two mebibytes after the NUL do not count toward the limit, since the text ends at the NUL.
  text.append(size_t{2} << 20, u'x');
  EXPECT_EQ(control->SendMsgToPlugin(text), std::optional<std::u16string>(u"0"));
}

// Opens the preview and playback parts first, then releases twice. Each later request that would
// reach them must still get a reply, and neither the preview dialog nor the editor may come back
// into being.
TEST(RequestRouter, RequestsAfterReleaseTouchNothingFreed) {
  TestControl control;
  EXPECT_EQ(control.Send(R"({"MainType":62,"SubType":69,"Data":{"Preview":{},"Playback":{}}})"),
            "0");
  EXPECT_EQ(control.Send(R"({"MainType":4})"), "0");
  EXPECT_EQ(control.Send(R"({"MainType":4})"), "0");
  const char* after[] = {R"({"MainType":30,"Data":{"ID":1}})",
                         R"({"MainType":32,"SubType":1})",
                         R"({"MainType":32,"SubType":6})",
                         R"({"MainType":62,"SubType":69})",
                         R"({"MainType":85,"SubType":34,"Data":{"PageType":6}})",
                         R"({"MainType":610,"Data":{"Channel":0}})",
                         R"({"MainType":33,"Data":{"Page":516,"Type":0,"SubType":1}})"};
  for (const char* request : after) EXPECT_NE(control.Send(request), "<null>") << request;
  EXPECT_EQ(control->PreviewDlg(), nullptr);
  EXPECT_EQ(control->Editor(), nullptr);
}

}  // namespace
