// What the point-rule editors take from the page (MainType 85 SubType 35)
// and give back (SubType 34), with their keys as the page spells them.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "analytics/detection_rule_video.h"
#include "analytics/intrusion_video.h"
#include "analytics/line_rule_video.h"
#include "analytics/zone_rule_video.h"
#include "tests/analytics/point_rule_fixture.h"

namespace {

const char* const kZeroEntry = R"({"x1":0,"y1":0,"x2":0,"y2":0})";

// The face, human and object-left editors share their rules; the zone
// editor has the same under other keys.
struct QuadEditorKeys {
  int type;
  const char* rules;
  const char* multiType;
  const char* singleType;
};
const QuadEditorKeys kQuadEditors[] = {
    {kObjectLost, "RuleRect", "MultiRuleTypeBoth", "SingleRuleTypeBoth"},
    {kHuman, "RuleRect", "MultiRuleTypeBoth", "SingleRuleTypeBoth"},
    {kFace, "RuleRect", "MultiRuleTypeBoth", "SingleRuleTypeBoth"},
    {kZone, "RuleLine", "MultiRuleType", "SingleRuleType"},
};

TEST_F(PointRuleEditorTest, QuadrilateralRulesRoundTrip) {
  Start();
  for (const QuadEditorKeys& c : kQuadEditors) {
    SCOPED_TRACE(c.type);
    Show(c.type);
    const std::string r = c.rules;
    // Rule 0 a square, rule 1 an entry with two equal points (empty), rule
    // 2 complete; entries past the eighth are left out.
    SetRule(c.type,
            R"({"RuleNum":1,")" + r +
                R"(":[{"x1":100,"y1":100,"x2":300,"y2":100},{"x1":300,"y1":300,"x2":100,"y2":300},)"
                R"({"x1":5,"y1":5,"x2":5,"y2":5},{"x1":1,"y1":2,"x2":3,"y2":4},)"
                R"({"x1":400,"y1":50,"x2":600,"y2":60},{"x1":650,"y1":250,"x2":410,"y2":260},)"
                R"({},{},{"x1":9,"y1":9,"x2":19,"y2":19},{"x1":9,"y1":9,"x2":19,"y2":19}],)"
                R"("Select":[true,1,0],")" +
                c.multiType + R"(":[1,2,258,4,5],")" + c.singleType +
                R"(":7,"MultiString":["Door","Gate"],"SingleString":"Yard","TIP1":"moved!"})");
    auto& page = As<CQuadRuleVideo>();
    EXPECT_EQ(page.State().m_nRuleNum, 1);
    EXPECT_EQ(page.Rules()[0].bComplete, 1);
    EXPECT_EQ(page.Rules()[1].bComplete, 0);
    EXPECT_EQ(page.Rules()[1].bSelect, 0);  // an empty rule is not selected
    EXPECT_EQ(page.Rules()[2].bComplete, 1);
    EXPECT_EQ(page.Rules()[3].bComplete, 0);
    const uint8_t types[4] = {1, 7, 2, 4};  // 258 keeps its low 8 bits
    for (int i = 0; i < 4; ++i) EXPECT_EQ(page.Rules()[i].nType, types[i]) << i;
    EXPECT_EQ(page.Tip1(), u"moved!");
    EXPECT_EQ(page.Tip2(), u" Couldn't save !");
    if (auto* named = dynamic_cast<CGLostParamVideo*>(Page())) {
      EXPECT_EQ(named->Names()[0], u"Door");
      EXPECT_EQ(named->Names()[1], u"Yard");
    }

    const Json::Value data = GetRule(c.type);
    EXPECT_EQ(data.getMemberNames(), (std::vector<std::string>{r, "Select"}));
    const Json::Value& entries = data[r];
    ASSERT_EQ(entries.size(), 8u);
    EXPECT_EQ(entries[0], Parse(R"({"x1":100,"y1":100,"x2":300,"y2":100})"));
    EXPECT_EQ(entries[1], Parse(R"({"x1":300,"y1":300,"x2":100,"y2":300})"));
    EXPECT_EQ(entries[2], Parse(kZeroEntry));
    EXPECT_EQ(entries[3], Parse(kZeroEntry));
    EXPECT_EQ(entries[4], Parse(R"({"x1":400,"y1":50,"x2":600,"y2":60})"));
    EXPECT_EQ(entries[5], Parse(R"({"x1":650,"y1":250,"x2":410,"y2":260})"));
    EXPECT_EQ(entries[6], Parse(kZeroEntry));
    EXPECT_EQ(entries[7], Parse(kZeroEntry));
    EXPECT_EQ(data["Select"], Parse("[1,0,0,0]"));

    // Values of another type change nothing; a request without the rules
    // keeps them.
    SetRule(c.type, R"({")" + r + R"(":"x","Select":[0],")" + c.multiType + R"(":{"a":1},")" +
                        c.singleType + R"(":-1,"MultiString":[["x"]],"TIP1":[1],"RuleNum":"x"})");
    EXPECT_EQ(page.State().m_nRuleNum, 1);
    EXPECT_EQ(page.Rules()[0].bSelect, 1);
    EXPECT_EQ(page.Rules()[1].nType, 7);
    EXPECT_EQ(page.Tip1(), u"moved!");
    EXPECT_EQ(GetRule(c.type)[r][4], entries[4]);
    // The other family's keys are not this editor's.
    SetRule(c.type, std::string(R"({")") + (r == "RuleRect" ? "RuleLine" : "RuleRect") +
                        R"(":[{"x1":1,"y1":1,"x2":9,"y2":1},{"x1":9,"y1":9,"x2":1,"y2":9}]})");
    EXPECT_EQ(GetRule(c.type)[r][0], entries[0]);
  }
}

// "SingleString" and "SingleRuleTypeBoth" go to rule "RuleNum"; a rule
// number past the four rules changes nothing.
TEST_F(PointRuleEditorTest, SingleKeysGoToTheRuleNumber) {
  Start();
  Show(kObjectLost);
  auto& page = As<CGLostParamVideo>();
  SetRule(kObjectLost, R"({"RuleNum":1,"SingleString":"Door","SingleRuleTypeBoth":3})");
  EXPECT_EQ(page.Names()[1], u"Door");
  EXPECT_EQ(page.Rules()[1].nType, 3);
  EXPECT_EQ(page.LabelText(1), u"2:Door");
  SetRule(kObjectLost, R"({"RuleNum":4,"SingleString":"Gate","SingleRuleTypeBoth":5,"Level":3})");
  for (int i = 0; i < 4; ++i) {
    EXPECT_NE(page.Names()[i], u"Gate") << i;
    EXPECT_NE(page.Rules()[i].nType, 5) << i;
  }
  // The object-left editor has no level.
  EXPECT_EQ(dynamic_cast<ChFaceDetectionDlg*>(Page()), nullptr);
  // Names as the page's texts give them: numbers as their text, null empty.
  SetRule(kObjectLost, R"({"MultiString":[12,null,true,"x","five"]})");
  EXPECT_EQ(page.Names()[0], u"12");
  EXPECT_EQ(page.Names()[1], u"");
  EXPECT_EQ(page.Names()[2], u"true");
  EXPECT_EQ(page.Names()[3], u"x");
}

// The size boxes of "Level": the face boxes from the level alone, the human
// boxes from the level and the page; a level past the formulas' range is
// clamped to the largest they hold.
TEST_F(PointRuleEditorTest, LevelGivesTheSizeBoxes) {
  Start();
  struct Case {
    int type;
    const char* level;
    int stored;
    RECT min, max;
  };
  const Case cases[] = {
      {kFace, "0", 0, {1, 1, 33, 33}, {1, 1, 45, 45}},
      {kFace, "2", 2, {1, 1, 45, 45}, {1, 1, 62, 62}},
      {kFace, "6", 6, {1, 1, 85, 85}, {1, 1, 118, 118}},
      {kFace, "4000000000", 30, {1, 1, 4194, 4194}, {1, 1, 5805, 5805}},
      {kHuman, "0", 0, {1, 1, 30, 86}, {1, 1, 36, 103}},
      {kHuman, "2", 2, {1, 1, 45, 129}, {1, 1, 59, 171}},
      {kHuman, "4", 4, {1, 1, 89, 257}, {1, 1, 177, 513}},
      {kHuman, "5", 4, {1, 1, 89, 257}, {1, 1, 177, 513}},
      {kHuman, "4294967295", 4, {1, 1, 89, 257}, {1, 1, 177, 513}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + " level " + c.level);
    Show(c.type);
    auto& page = As<ChFaceDetectionDlg>();
    SetRule(c.type, std::string(R"({"Level":)") + c.level + "}");
    EXPECT_EQ(page.Level(), c.stored);
    EXPECT_EQ(page.MinBox().right, c.min.right);
    EXPECT_EQ(page.MinBox().bottom, c.min.bottom);
    EXPECT_EQ(page.MaxBox().right, c.max.right);
    EXPECT_EQ(page.MaxBox().bottom, c.max.bottom);
    EXPECT_EQ(page.MinBox().left, 1);
    // A level the reader refuses leaves the boxes.
    SetRule(c.type, R"({"Level":-2})");
    EXPECT_EQ(page.Level(), c.stored);
    EXPECT_EQ(page.MinBox().right, c.min.right);
  }
}

TEST_F(PointRuleEditorTest, IntrusionRegionRoundTrip) {
  Start();
  Show(kIntrusion);
  auto& page = As<CIntrusionDetectionVideo>();
  // Before the page gave a point count there are no points to give back.
  EXPECT_EQ(GetRule(kIntrusion), Parse(R"({"Select":0})"));

  const std::string square =
      R"({"x":100,"y":100},{"x":300,"y":100},{"x":300,"y":300},{"x":100,"y":300})";
  const Json::Value squarePoints = Parse("[" + square + "]");
  SetRule(kIntrusion, R"({"points":[)" + square + R"(],"totalPoints":4,"Select":true})");
  EXPECT_EQ(page.Rules()[0].bComplete, 1);
  Json::Value data = GetRule(kIntrusion);
  EXPECT_EQ(data.getMemberNames(), (std::vector<std::string>{"Select", "points"}));
  EXPECT_EQ(data["points"], squarePoints);
  EXPECT_EQ(data["Select"], 1);

  // "points" without "totalPoints" (or a count the reader refuses) changes
  // no point.
  SetRule(kIntrusion, R"({"points":[{"x":5,"y":5}],"Select":false})");
  SetRule(kIntrusion, R"({"points":[{"x":5,"y":5}],"totalPoints":"4"})");
  EXPECT_EQ(GetRule(kIntrusion)["points"], squarePoints);

  // More points than the region holds: four are taken and given back.
  SetRule(kIntrusion,
          R"({"points":[)" + square + R"(,{"x":9,"y":9},{"x":8,"y":8}],"totalPoints":6})");
  EXPECT_EQ(page.TotalPoints(), 6);
  EXPECT_EQ(GetRule(kIntrusion)["points"], squarePoints);

  // A region short of its points loads empty: a point at (0, 0) anywhere,
  // or fewer points than its count. The page reads zeros.
  struct Case {
    const char* points;
    const char* what;
  };
  const Case cases[] = {
      {R"([{"x":0,"y":0},{"x":300,"y":100},{"x":300,"y":300},{"x":100,"y":300}])", "first"},
      {R"([{"x":100,"y":100},{"x":300,"y":100},{"x":300,"y":300},{"x":0,"y":0}])", "last"},
      {R"([{"x":100,"y":100},{"x":300,"y":100},{"x":300,"y":300}])", "three of four"},
      {"[]", "none"},
  };
  for (const Case& c : cases) {
    SetRule(kIntrusion, std::string(R"({"totalPoints":4,"Select":1,"points":)") + c.points + "}");
    EXPECT_EQ(page.Rules()[0].bComplete, 0) << c.what;
    data = GetRule(kIntrusion);
    EXPECT_EQ(data["points"], Parse(R"([{"x":0,"y":0},{"x":0,"y":0},{"x":0,"y":0},{"x":0,"y":0}])"))
        << c.what;
    EXPECT_EQ(data["Select"], 0) << c.what;
    EXPECT_EQ(page.Rules()[0].bSelect, 0) << c.what;
  }
  // A count of 0: no points at all.
  SetRule(kIntrusion, R"({"points":[],"totalPoints":0})");
  EXPECT_EQ(GetRule(kIntrusion), Parse(R"({"Select":0})"));
}

TEST_F(PointRuleEditorTest, LineRulesRoundTrip) {
  Start();
  for (int type : {kLineCrossing, kCounting}) {
    SCOPED_TRACE(type);
    Show(type);
    auto& page = As<CPLineParamVideo>();
    EXPECT_EQ(type == kCounting, dynamic_cast<ChPeopleCrossCountingDlg*>(Page()) != nullptr);
    // Rule 0: four lines, "Select" 1, 0, 0, 0 (the last decides); rule 1:
    // line 0 with equal ends; entries past sixteen are left out.
    std::string lines =
        R"({"x1":100,"y1":200,"x2":300,"y2":200,"Select":1},)"
        R"({"x1":1,"y1":2,"x2":3,"y2":4,"Select":0},{},{"x1":7,"y1":8,"x2":9,"y2":10},)"
        R"({"x1":50,"y1":50,"x2":50,"y2":50,"Select":1},{},{},{"Select":1},)"
        R"({"x1":400,"y1":100,"x2":400,"y2":500,"Select":0},{},{},{},)"
        R"({},{},{},{},{"x1":600,"y1":100,"x2":650,"y2":120,"Select":1})";
    SetRule(type, R"({"RuleNum":2,"RuleLine":[)" + lines +
                      R"(],"MultiRuleType":[0,1,2,1,2],"SingleRuleType":258})");
    EXPECT_EQ(page.Rules()[0].bComplete, 1);
    EXPECT_EQ(page.Rules()[0].bSelect, 0);
    EXPECT_EQ(page.Rules()[1].bComplete, 0);  // equal ends set neither
    EXPECT_EQ(page.Rules()[1].bSelect, 1);
    EXPECT_EQ(page.Rules()[2].bComplete, 1);
    EXPECT_EQ(page.Rules()[3].bComplete, 0);
    const uint8_t types[4] = {0, 1, 2, 1};  // 258 into rule 2 as 2
    for (int i = 0; i < 4; ++i) EXPECT_EQ(page.Rules()[i].nType, types[i]) << i;

    const Json::Value data = GetRule(type);
    EXPECT_EQ(data.getMemberNames(), (std::vector<std::string>{"RuleLine"}));
    const Json::Value& out = data["RuleLine"];
    ASSERT_EQ(out.size(), 16u);
    EXPECT_EQ(out[0], Parse(R"({"x1":100,"y1":200,"x2":300,"y2":200,"Select":0})"));
    EXPECT_EQ(out[1], Parse(R"({"x1":1,"y1":2,"x2":3,"y2":4,"Select":0})"));
    EXPECT_EQ(out[3], Parse(R"({"x1":7,"y1":8,"x2":9,"y2":10,"Select":0})"));
    // Equal ends come back as they came; every entry of a rule carries its
    // selection.
    EXPECT_EQ(out[4], Parse(R"({"x1":50,"y1":50,"x2":50,"y2":50,"Select":1})"));
    EXPECT_EQ(out[7], Parse(R"({"x1":0,"y1":0,"x2":0,"y2":0,"Select":1})"));
    EXPECT_EQ(out[8], Parse(R"({"x1":400,"y1":100,"x2":400,"y2":500,"Select":0})"));
    EXPECT_EQ(out[15], Parse(R"({"x1":0,"y1":0,"x2":0,"y2":0,"Select":0})"));

    // Without "RuleLine" the lines stay; a value of another type is no list.
    SetRule(type, R"({"RuleLine":{"x1":1},"RuleNum":9,"SingleRuleType":0})");
    EXPECT_EQ(page.State().m_nRuleNum, 9);
    EXPECT_EQ(GetRule(type)["RuleLine"][8], out[8]);
    EXPECT_EQ(page.Rules()[2].nType, 2);
  }
}

}  // namespace

// A rule part the page sent in a form no reader takes (a text, a negative
// number, an entry that is no object) leaves that rule as it was; the rules
// beside it are read.
TEST_F(PointRuleEditorTest, UnreadableRulesStayAsTheyWere) {
  Start();
  const std::string square =
      R"({"x1":100,"y1":100,"x2":300,"y2":100},{"x1":300,"y1":300,"x2":100,"y2":300})";
  const std::string other =
      R"({"x1":400,"y1":50,"x2":600,"y2":60},{"x1":650,"y1":250,"x2":410,"y2":260})";
  Show(kFace);
  const char* bad[] = {
      R"({"x1":"100","y1":100,"x2":300,"y2":100},{"x1":300,"y1":300,"x2":100,"y2":300})",
      R"({"x1":-100,"y1":100,"x2":300,"y2":100},{"x1":300,"y1":300,"x2":100,"y2":300})",
      R"({"x1":100,"y1":100,"x2":300,"y2":100},[300,300,100,300])",
      R"(7,{"x1":300,"y1":300,"x2":100,"y2":300})",
  };
  for (const char* rule0 : bad) {
    SCOPED_TRACE(rule0);
    SetRule(kFace, R"({"RuleRect":[)" + square + "," + other + R"(],"Select":[1,0]})");
    SetRule(kFace, R"({"RuleRect":[)" + std::string(rule0) + "," + square + "]}");
    const Json::Value data = GetRule(kFace);
    EXPECT_EQ(data["RuleRect"][0], Parse(R"({"x1":100,"y1":100,"x2":300,"y2":100})"));
    EXPECT_EQ(data["RuleRect"][2], Parse(R"({"x1":100,"y1":100,"x2":300,"y2":100})"));
    EXPECT_EQ(data["Select"], Parse("[1,0,0,0]"));
  }
  // A selection that is no flag keeps its rule too.
  SetRule(kFace, R"({"RuleRect":[)" + other + "," + other + R"(],"Select":["yes",1]})");
  EXPECT_EQ(GetRule(kFace)["Select"], Parse("[1,1,0,0]"));
  EXPECT_EQ(GetRule(kFace)["RuleRect"][0], Parse(R"({"x1":100,"y1":100,"x2":300,"y2":100})"));

  Show(kLineCrossing);
  const std::string line = R"({"x1":100,"y1":200,"x2":300,"y2":200,"Select":1})";
  SetRule(kLineCrossing, R"({"RuleLine":[)" + line + "]}");
  SetRule(kLineCrossing, R"({"RuleLine":[{},{},{"x1":{}},{},)" + line + "]}");
  Json::Value lines = GetRule(kLineCrossing)["RuleLine"];
  EXPECT_EQ(lines[0]["x1"], 100);
  EXPECT_EQ(lines[4]["x1"], 100);
  SetRule(kLineCrossing, R"({"RuleLine":[{"Select":"x"},{},{},{},{}]})");
  lines = GetRule(kLineCrossing)["RuleLine"];
  EXPECT_EQ(lines[0]["x1"], 100);
  EXPECT_EQ(lines[4]["x1"], 0);

  Show(kIntrusion);
  auto& region = As<CIntrusionDetectionVideo>();
  const std::string points =
      R"({"x":100,"y":100},{"x":300,"y":100},{"x":300,"y":300},{"x":100,"y":300})";
  SetRule(kIntrusion, R"({"points":[)" + points + R"(],"totalPoints":4})");
  for (const char* request :
       {R"({"points":[{"x":100,"y":100},"x",{"x":300,"y":300},{"x":100,"y":300}],"totalPoints":3})",
        R"({"points":[{"x":100,"y":-1}],"totalPoints":1,"TIP1":"no"})",
        R"({"points":[],"totalPoints":1,"Select":[1]})"}) {
    SetRule(kIntrusion, request);
    EXPECT_EQ(region.TotalPoints(), 4) << request;
    EXPECT_EQ(GetRule(kIntrusion)["points"], Parse("[" + points + "]")) << request;
  }
  EXPECT_EQ(region.Tip1(), u" error position !");
}

namespace {

// The request text with each token replaced.
std::string Fill(std::string text, const std::vector<std::pair<std::string, std::string>>& tokens) {
  for (const auto& [token, value] : tokens) {
    for (size_t at = text.find(token); at != std::string::npos;
         at = text.find(token, at + value.size()))
      text.replace(at, token.size(), value);
  }
  return text;
}

// Entries {"x1","y1","x2","y2"} that no rule takes, in place of the
// entry (100, 100)-(300, 100).
const struct {
  const char* what;
  const char* entry;
} kUnusableEntries[] = {
    {"a text", R"({"x1":"100","y1":100,"x2":300,"y2":100})"},
    {"a negative number", R"({"x1":100,"y1":-100,"x2":300,"y2":100})"},
    {"x beyond the space", R"({"x1":100,"y1":100,"x2":705,"y2":100})"},
    {"y beyond the space", R"({"x1":100,"y1":577,"x2":300,"y2":100})"},
    {"65535", R"({"x1":65535,"y1":100,"x2":300,"y2":100})"},
    {"40000", R"({"x1":100,"y1":100,"x2":300,"y2":40000})"},
    {"an entry that is no object", "[100,100,300,100]"},
};

}  // namespace

// Every kind of value the quadrilateral editors cannot use leaves their
// rules as they were: a text or a negative number for a coordinate, one
// beyond the 704 x 576 space (65535 and 40000 would come back from 16 bits
// as -1 and -25536), an entry or a list of another type, a selection that is
// no flag or no list, a selection without its rules, and types, names and
// tips of another type.
TEST_F(PointRuleEditorTest, QuadrilateralRulesKeepThroughInputTheyCannotUse) {
  Start();
  // GIVEN is rule 0's first entry, REST its second and rule 1's two.
  const std::string rest =
      R"({"x1":300,"y1":300,"x2":100,"y2":300},{"x1":400,"y1":50,"x2":600,"y2":60},)"
      R"({"x1":650,"y1":250,"x2":410,"y2":260})";
  const std::string given = R"({"x1":100,"y1":100,"x2":300,"y2":100})";
  const struct {
    const char* what;
    const char* request;
  } keys[] = {
      {"rules that are no list", R"({"RULES":"x","Select":[0,0]})"},
      {"rules in an object", R"({"RULES":{"0":GIVEN},"Select":[0,0]})"},
      {"a selection that is no flag", R"({"RULES":[GIVEN,REST],"Select":["yes",0]})"},
      {"a selection that is no list", R"({"RULES":[GIVEN,REST],"Select":"yes"})"},
      {"a selection without its rules", R"({"Select":[0,1]})"},
      {"types, names and tips of another type",
       R"({"MULTI":"x","SINGLE":-1,"MultiString":[["x"]],"SingleString":{},"TIP1":[1]})"},
  };
  for (const QuadEditorKeys& k : kQuadEditors) {
    Show(k.type);
    auto& page = As<CQuadRuleVideo>();
    const std::vector<std::pair<std::string, std::string>> tokens = {{"RULES", k.rules},
                                                                     {"MULTI", k.multiType},
                                                                     {"SINGLE", k.singleType},
                                                                     {"REST", rest},
                                                                     {"GIVEN", given}};
    SetRule(k.type, Fill(R"({"RULES":[GIVEN,REST],"Select":[1,0],"MULTI":[1,2],"SINGLE":3,)"
                         R"("MultiString":["Door","Gate"],"TIP1":"moved!"})",
                         tokens));
    const Json::Value before = GetRule(k.type);
    ASSERT_EQ(before[k.rules][0], Parse(given)) << k.type;
    ASSERT_EQ(before["Select"], Parse("[1,0,0,0]")) << k.type;
    std::vector<std::pair<std::string, std::string>> cases;
    for (const auto& e : kUnusableEntries)
      cases.emplace_back(e.what,
                         R"({"RULES":[)" + std::string(e.entry) + R"(,REST],"Select":[0]})");
    for (const auto& c : keys) cases.emplace_back(c.what, c.request);
    for (const auto& [what, request] : cases) {
      SCOPED_TRACE(std::to_string(k.type) + ": " + what);
      SetRule(k.type, Fill(request, tokens));
      EXPECT_EQ(GetRule(k.type), before);
      EXPECT_EQ(page.Rules()[0].nType, 3);
      EXPECT_EQ(page.Tip1(), u"moved!");
      if (auto* named = dynamic_cast<CGLostParamVideo*>(Page())) {
        EXPECT_EQ(named->Names()[0], u"Door");
        EXPECT_EQ(named->Names()[1], u"Gate");
      }
    }
  }
}

// The intrusion region likewise, and it also keeps its point count when
// "points" or "totalPoints" comes without the other.
TEST_F(PointRuleEditorTest, TheIntrusionRegionKeepsThroughInputItCannotUse) {
  Start();
  Show(kIntrusion);
  auto& page = As<CIntrusionDetectionVideo>();
  const std::string square =
      R"([{"x":100,"y":100},{"x":300,"y":100},{"x":300,"y":300},{"x":100,"y":300}])";
  SetRule(kIntrusion, R"({"points":)" + square + R"(,"totalPoints":4,"Select":true})");
  const Json::Value before = GetRule(kIntrusion);
  ASSERT_EQ(before, Parse(R"({"points":)" + square + R"(,"Select":1})"));
  const std::string more = R"({"x":300,"y":100},{"x":300,"y":300},{"x":100,"y":300}])";
  const struct {
    const char* what;
    std::string request;
  } cases[] = {
      {"a text", R"({"totalPoints":4,"points":[{"x":"100","y":100},)" + more + "}"},
      {"a negative number", R"({"totalPoints":4,"points":[{"x":100,"y":-1},)" + more + "}"},
      {"x beyond the space", R"({"totalPoints":4,"points":[{"x":705,"y":100},)" + more + "}"},
      {"y beyond the space", R"({"totalPoints":4,"points":[{"x":100,"y":577},)" + more + "}"},
      {"65535", R"({"totalPoints":4,"points":[{"x":65535,"y":100},)" + more + "}"},
      {"40000", R"({"totalPoints":4,"points":[{"x":100,"y":40000},)" + more + "}"},
      {"a point that is no object", R"({"totalPoints":4,"points":[[100,100],)" + more + "}"},
      {"points that are no list", R"({"totalPoints":4,"points":"x"})"},
      {"a count of another type", R"({"totalPoints":"4","points":)" + square + "}"},
      {"a selection that is no flag",
       R"({"totalPoints":4,"Select":"yes","points":)" + square + "}"},
      {"points without their count", R"({"Select":false,"points":)" + square + "}"},
      {"a count without its points", R"({"totalPoints":2})"},
  };
  for (const auto& c : cases) {
    SetRule(kIntrusion, c.request);
    EXPECT_EQ(GetRule(kIntrusion), before) << c.what;
    EXPECT_EQ(page.TotalPoints(), 4) << c.what;
  }
}

// The line editors likewise: coordinates of another type, negative or
// beyond the space, entries and lists of another type, selections and types
// they cannot read.
TEST_F(PointRuleEditorTest, LineRulesKeepThroughInputTheyCannotUse) {
  Start();
  // GIVEN is rule 0's first line, REST its other three and rule 1's first.
  const std::string rest = R"({},{},{},{"x1":400,"y1":100,"x2":400,"y2":500})";
  const std::string given = R"({"x1":100,"y1":100,"x2":300,"y2":100,"Select":0})";
  const struct {
    const char* what;
    const char* request;
  } keys[] = {
      {"a selection that is no flag", R"({"RuleLine":[{"Select":"x"},REST]})"},
      {"lines that are no list", R"({"RuleLine":"x"})"},
      {"lines in an object", R"({"RuleLine":{"0":GIVEN}})"},
      {"types of another type", R"({"MultiRuleType":"x","SingleRuleType":-1})"},
      {"types in a list of another type", R"({"MultiRuleType":[["x"],-2]})"},
  };
  for (int type : {kLineCrossing, kCounting}) {
    Show(type);
    auto& page = As<CPLineParamVideo>();
    const std::vector<std::pair<std::string, std::string>> tokens = {{"REST", rest},
                                                                     {"GIVEN", given}};
    SetRule(type, Fill(R"({"RuleLine":[GIVEN,REST],"MultiRuleType":[1,2]})", tokens));
    const Json::Value before = GetRule(type);
    ASSERT_EQ(before["RuleLine"][0], Parse(given)) << type;
    ASSERT_EQ(before["RuleLine"][4]["x1"], 400) << type;
    std::vector<std::pair<std::string, std::string>> cases;
    for (const auto& e : kUnusableEntries)
      cases.emplace_back(e.what, R"({"RuleLine":[)" + std::string(e.entry) + R"(,REST]})");
    for (const auto& c : keys) cases.emplace_back(c.what, c.request);
    for (const auto& [what, request] : cases) {
      SCOPED_TRACE(std::to_string(type) + ": " + what);
      SetRule(type, Fill(request, tokens));
      EXPECT_EQ(GetRule(type), before);
      EXPECT_EQ(page.Rules()[0].nType, 1);
    }
  }
}
