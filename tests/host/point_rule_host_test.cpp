// The point-rule editors through the page host: shown, given rules, edited
// with the host's mouse directives, read back and photographed.
#include <gtest/gtest.h>
#include <json/json.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Runs the host on the script; its standard output and exit status.
std::pair<std::string, int> Host(const std::string& script) {
  std::string input = ::testing::TempDir() + "point_rule_host_XXXXXX";
  const int fd = mkstemp(input.data());
  if (fd < 0) return {"", -1};
  close(fd);
  std::ofstream(input) << script;
  const std::string command = "KYVIDEO_REGISTRY=" + input + ".registry.json " +
                              std::string(KY_BIN_DIR) + "/kyvideo-host < " + input + " 2>/dev/null";
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return {"", -1};
  std::array<char, 4096> buffer;
  size_t n;
  while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) out.append(buffer.data(), n);
  const int status = pclose(pipe);
  for (const char* suffix : {"", ".registry.json", ".registry.json.lock"})
    unlink((input + suffix).c_str());
  return {out, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

// The replies of the editors' reads ({"Code":0,"Data":...}), parsed, in order.
std::vector<Json::Value> Reads(const std::string& out) {
  std::vector<Json::Value> reads;
  std::istringstream lines(out);
  Json::Reader reader;
  for (std::string line; std::getline(lines, line);) {
    Json::Value printed, reply;
    if (!reader.parse(line, printed) || !printed["reply"].isString()) continue;
    if (reader.parse(printed["reply"].asString(), reply) && reply.isObject() &&
        reply["Code"] == 0 && reply["Data"].isObject())
      reads.push_back(reply["Data"]);
  }
  return reads;
}

Json::Value Parse(const std::string& text) {
  Json::Value value;
  EXPECT_TRUE(Json::Reader().parse(text, value)) << text;
  return value;
}

const std::string kLogin =
    "{\"MainType\":3,\"Data\":{\"IP\":\"127.0.0.1\",\"Port\":9000,\"UserName\":\"admin\","
    "\"Password\":\"admin123\",\"Lan\":1}}\n:until 0 101\n";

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
  const auto [out, status] = Host(script);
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
  const auto [out, status] = Host(script);
  EXPECT_EQ(status, 0) << out;
  const std::vector<Json::Value> reads = Reads(out);
  ASSERT_EQ(reads.size(), 2u) << out;
  // x * 704 / 1280 and y * 576 / 720.
  EXPECT_EQ(reads[0]["RuleRect"][0], Parse(R"({"x1":110,"y1":120,"x2":330,"y2":120})"));
  EXPECT_EQ(reads[0]["RuleRect"][1], Parse(R"({"x1":330,"y1":400,"x2":110,"y2":400})"));
  EXPECT_EQ(reads[0]["Select"], Parse("[0,0,0,0]"));
  EXPECT_EQ(reads[1]["RuleLine"][0], Parse(R"({"x1":110,"y1":240,"x2":330,"y2":240,"Select":0})"));
  for (const char* which : {"-quad.png", "-line.png"}) {
    std::ifstream png(shot + which, std::ios::binary);
    EXPECT_TRUE(png.good()) << which;
    char header[8] = {};
    png.read(header, sizeof header);
    EXPECT_EQ(std::string(header + 1, 3), "PNG") << which;
    unlink((shot + which).c_str());
  }
}

}  // namespace
