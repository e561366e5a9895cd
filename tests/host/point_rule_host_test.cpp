// The point-rule editors through the page host: shown, given rules, edited
// with the host's mouse directives, read back and photographed.
#include <gtest/gtest.h>
#include <json/json.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/gdi/wingdi.h"
#include "tests/host/host_runner.h"

namespace {

// The replies of the editors' reads ({"Code":0,"Data":...}), parsed, in order.
std::vector<Json::Value> Reads(const std::string& out) {
  std::vector<Json::Value> reads;
  for (const std::string& text : ReplyTexts(out)) {
    Json::Value reply;
    if (Json::Reader().parse(text, reply) && reply.isObject() && reply["Code"] == 0 &&
        reply["Data"].isObject())
      reads.push_back(reply["Data"]);
  }
  return reads;
}

Json::Value Parse(const std::string& text) {
  Json::Value value;
  EXPECT_TRUE(Json::Reader().parse(text, value)) << text;
  return value;
}

std::string Editor(int type) {
  const std::string t = std::to_string(type);
  return "{\"MainType\":32,\"SubType\":" + t +
         "}\n"
         "{\"MainType\":85,\"SubType\":6,\"Data\":{\"Channel\":0,\"StreamType\":1,\"ID\":1}}\n"
         "{\"MainType\":85,\"SubType\":86,\"Data\":{\"Channel\":0}}\n";
}

std::string SetRule(int type, const std::string& data) {
  return "{\"MainType\":85,\"SubType\":35,\"Data\":{\"PageType\":" + std::to_string(type) + "," +
         data + "}}\n";
}

std::string Read(int type) {
  return "{\"MainType\":85,\"SubType\":34,\"Data\":{\"PageType\":" + std::to_string(type) + "}}\n";
}

// Each of the seven editors takes its rule and gives it back.
TEST(PointRuleHost, EveryEditorTakesAndGivesItsRule) {
  const std::string quad =
      R"([{"x1":100,"y1":100,"x2":300,"y2":100},{"x1":300,"y1":300,"x2":100,"y2":300}])";
  // A rule's last line decides its selection.
  const std::string line = R"([{"x1":100,"y1":200,"x2":300,"y2":200},{},{},{"Select":1}])";
  struct Case {
    int type;
    std::string data;
    const char* key;
    std::string first;
  };
  const std::vector<Case> cases = {
      {9, R"("RuleLine":)" + line, "RuleLine",
       R"({"x1":100,"y1":200,"x2":300,"y2":200,"Select":1})"},
      {10, R"("RuleLine":)" + quad, "RuleLine", R"({"x1":100,"y1":100,"x2":300,"y2":100})"},
      {11, R"("RuleRect":)" + quad, "RuleRect", R"({"x1":100,"y1":100,"x2":300,"y2":100})"},
      {12, R"("RuleRect":)" + quad + R"(,"Level":2)", "RuleRect",
       R"({"x1":100,"y1":100,"x2":300,"y2":100})"},
      {13, R"("RuleRect":)" + quad + R"(,"MultiString":["Door"])", "RuleRect",
       R"({"x1":100,"y1":100,"x2":300,"y2":100})"},
      {14, R"("RuleLine":)" + line, "RuleLine",
       R"({"x1":100,"y1":200,"x2":300,"y2":200,"Select":1})"},
      {17,
       R"("points":[{"x":100,"y":100},{"x":300,"y":100},{"x":300,"y":300},{"x":100,"y":300}],)"
       R"("totalPoints":4)",
       "points", R"({"x":100,"y":100})"},
  };
  std::string script = kLogin;
  for (const Case& c : cases) script += Editor(c.type) + SetRule(c.type, c.data) + Read(c.type);
  const auto [out, status] = RunHostScript(script);
  EXPECT_EQ(status, 0) << out;
  const std::vector<Json::Value> reads = Reads(out);
  ASSERT_EQ(reads.size(), cases.size()) << out;
  for (size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(reads[i][cases[i].key][0], Parse(cases[i].first)) << cases[i].type;
}

// On the host's 1280 x 720 control, four clicks place a face rule and a drag
// draws a line, both read back in the 704 x 576 reference space.
TEST(PointRuleHost, ClicksPlaceARuleAndADragDrawsALine) {
  const std::string shot = ::testing::TempDir() + "point_rule_host_" + std::to_string(getpid());
  const std::string script =
      kLogin + Editor(13) + SetRule(13, R"("MultiString":["Door"],"RuleNum":0)") +
      ":move 200 150\n:click 200 150\n:move 400 140\n:move 600 150\n:click 600 150\n"
      ":move 600 500\n:click 600 500\n:move 200 500\n:click 200 500\n" +
      Read(13) + ":wait 200\n:shot " + shot + "-quad.png\n" + Editor(9) +
      ":drag 200 300 600 300\n" + Read(9) + ":wait 200\n:shot " + shot + "-line.png\n";
  const auto [out, status] = RunHostScript(script);
  EXPECT_EQ(status, 0) << out;
  const std::vector<Json::Value> reads = Reads(out);
  ASSERT_EQ(reads.size(), 2u) << out;
  // x * 704 / 1280 and y * 576 / 720.
  EXPECT_EQ(reads[0]["RuleRect"][0], Parse(R"({"x1":110,"y1":120,"x2":330,"y2":120})"));
  EXPECT_EQ(reads[0]["RuleRect"][1], Parse(R"({"x1":330,"y1":400,"x2":110,"y2":400})"));
  EXPECT_EQ(reads[0]["Select"], Parse("[0,0,0,0]"));
  EXPECT_EQ(reads[1]["RuleLine"][0], Parse(R"({"x1":110,"y1":240,"x2":330,"y2":240,"Select":0})"));
  // The shots show the rule where the clicks were: yellow edges, the red
  // label box at the first corner; the line with its cyan arrow 50 pixels up.
  auto near = [](const kyplat::Pixels& pixels, int x, int y, COLORREF colour) {
    for (int dy = -2; dy <= 2; ++dy)
      for (int dx = -2; dx <= 2; ++dx)
        if (x + dx >= 0 && y + dy >= 0 && x + dx < pixels.width && y + dy < pixels.height &&
            pixels.ColorAt(x + dx, y + dy) == colour)
          return true;
    return false;
  };
  const kyplat::Pixels quad = ReadPngPixels(shot + "-quad.png");
  ASSERT_GT(quad.width, 600) << shot;
  EXPECT_TRUE(near(quad, 400, 150, RGB(255, 255, 0)));
  EXPECT_TRUE(near(quad, 600, 320, RGB(255, 255, 0)));
  EXPECT_TRUE(near(quad, 207, 165, RGB(255, 0, 0)));
  EXPECT_FALSE(near(quad, 400, 320, RGB(255, 255, 0)));
  const kyplat::Pixels line = ReadPngPixels(shot + "-line.png");
  ASSERT_GT(line.width, 600) << shot;
  EXPECT_TRUE(near(line, 300, 300, RGB(255, 255, 0)));
  EXPECT_TRUE(near(line, 400, 260, RGB(0, 255, 255)));
  EXPECT_FALSE(near(line, 400, 340, RGB(0, 255, 255)));
  for (const char* which : {"-quad.png", "-line.png"}) unlink((shot + which).c_str());
}

}  // namespace
