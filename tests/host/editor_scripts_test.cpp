// Each analytics editor through the page host on its 1280 x 720 control:
// shown with MainType 32, given a rule, edited with the mouse directives,
// read back, and pictured with :shot.
#include <gtest/gtest.h>
#include <json/json.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/gdi/wingdi.h"
#include "tests/host/host_runner.h"

namespace {

struct EditorScript {
  int pageType;
  const char* rule;   // the members of the set's "Data" besides "PageType"
  const char* mouse;  // directives, in the control's client pixels
  const char* answer;
  // A pixel of the shot that the overlay covers, and what it must show: a
  // solid colour, or red blended over the card (more red than the card at
  // `card`).
  POINT at;
  COLORREF solid;
  POINT card;
};

// A press at (200, 360) dragged to (400, 400): reference (110, 288) to (220,
// 320) on 1280 x 720. Rows 345 to 417 of the picture show the card's plain
// background.
const EditorScript kScripts[] = {
    {8,
     "",
     ":drag 200 360 400 400 16\n",
     R"({"Rect_x":110,"Rect_y":288,"Rect_w":110,"Rect_h":32})",
     {300, 380},
     CLR_INVALID,
     {500, 380}},
    // The meter reading and the analytics rectangle: the same editor under
    // their own keys.
    {18,
     "",
     ":drag 200 360 400 400 16\n",
     R"({"left":110,"top":288,"width":110,"height":32})",
     {300, 380},
     CLR_INVALID,
     {500, 380}},
    {19,
     "",
     ":drag 200 360 400 400 16\n",
     R"({"x":110,"y":288,"w":110,"h":32})",
     {300, 380},
     CLR_INVALID,
     {500, 380}},
    {15,
     R"("res_w":1920,"res_h":1080,"w":640,"h":360,"rect":{"x":0,"y":450,"w":640,"h":360})",
     ":drag 100 400 300 400 10\n",
     R"({"rect":{"x":300,"y":450,"w":640,"h":360}})",
     {400, 380},
     CLR_INVALID,
     {100, 380}},
    {5,
     R"("ShelterMode":0)",
     ":drag 128 340 640 420\n",
     R"({"VideoCoverArea":[{"CoverSwitch":1,"x":71,"y":272,"w":281,"h":64,"Select":0},)"
     R"({"CoverSwitch":0,"x":0,"y":0,"w":0,"h":0,"Select":0},)"
     R"({"CoverSwitch":0,"x":0,"y":0,"w":0,"h":0,"Select":0},)"
     R"({"CoverSwitch":0,"x":0,"y":0,"w":0,"h":0,"Select":0},)"
     R"({"CoverSwitch":0,"x":0,"y":0,"w":0,"h":0,"Select":0},)"
     R"({"CoverSwitch":0,"x":0,"y":0,"w":0,"h":0,"Select":0},)"
     R"({"CoverSwitch":0,"x":0,"y":0,"w":0,"h":0,"Select":0},)"
     R"({"CoverSwitch":0,"x":0,"y":0,"w":0,"h":0,"Select":0}]})",
     {400, 380},
     CLR_INVALID,
     {800, 380}},
    // Six clicks place the area; once drawn, a click on its label selects
    // it and a drag from inside moves it by (22, 16) units.
    {16,
     R"("MotionMode":2)",
     ":click 200 125\n:click 400 125\n:click 500 250\n:click 400 375\n:click 200 375\n"
     ":click 100 250\n:wait 500\n:click 207 132\n:drag 300 250 340 270 4\n",
     R"({"DetectArea":[{"x":132,"y":116},{"x":242,"y":116},{"x":297,"y":216},)"
     R"({"x":242,"y":316},{"x":132,"y":316},{"x":77,"y":216}],"Select":[1],)"
     R"("VideoWidth":704,"VideoHeight":576})",
     {340, 145},
     RGB(255, 0, 0),
     {}},
    // The name's box is drawn at (200, 380); dragged 100 pixels right.
    {3,
     R"("ChnName":"Gate","ChnNamePos_X":110,"ChnNamePos_Y":304,"ShowTime":false)",
     ":wait 500\n:drag 205 385 305 385 5\n",
     R"({"ChnNamePos_X":165,"ChnNamePos_Y":304,"DateTimePos_X":0,"DateTimePos_Y":0,)"
     R"("ChnNamePosX2":0,"ChnNamePosY2":0,"MulitRowOsdPosX":0,"MulitRowOsdPosY":0})",
     {300, 390},
     RGB(255, 0, 0),
     {}},
};

void PrintTo(const EditorScript& s, std::ostream* os) { *os << "page type " << s.pageType; }

class HostEditorScript : public ::testing::TestWithParam<EditorScript> {};

TEST_P(HostEditorScript, ShowGiveDragReadBackAndShot) {
  const EditorScript& s = GetParam();
  {
    const std::string type = std::to_string(s.pageType);
    const std::string png =
        ::testing::TempDir() + "editor_" + type + "_" + std::to_string(getpid()) + ".png";
    const std::string rule = *s.rule ? std::string(",") + s.rule : "";
    const HostRun run =
        RunHostScript(kLogin +
                      R"({"MainType":62,"SubType":69,"Data":{"Paramvideo":{"videoNums":4}}})"
                      "\n" +
                      R"({"MainType":32,"SubType":)" + type +
                      R"(,"Data":{"ID":1}})"
                      "\n" +
                      R"({"MainType":85,"SubType":6,"Data":{"Channel":0,"StreamType":1,"ID":1}})"
                      "\n" +
                      R"({"MainType":85,"SubType":86,"Data":{"Channel":0}})"
                      "\n" +
                      R"({"MainType":85,"SubType":35,"Data":{"PageType":)" + type + rule + "}}\n" +
                      s.mouse + R"({"MainType":85,"SubType":34,"Data":{"PageType":)" + type +
                      "}}\n" + ":wait 500\n:shot " + png + "\n");
    EXPECT_EQ(run.status, 0) << run.out;
    const std::vector<std::string> replies = ReplyTexts(run.out);
    ASSERT_FALSE(replies.empty()) << run.out;
    Json::Value reply;
    Json::Value answer;
    ASSERT_TRUE(Json::Reader().parse(replies.back(), reply)) << replies.back();
    ASSERT_TRUE(Json::Reader().parse(s.answer, answer));
    EXPECT_EQ(reply["Code"], 0) << type;
    EXPECT_EQ(reply["Data"], answer) << type << ": " << replies.back();

    const kyplat::Pixels shot = ReadPngPixels(png);
    unlink(png.c_str());
    ASSERT_EQ(shot.width, 1280) << type;
    ASSERT_EQ(shot.height, 720) << type;
    const COLORREF at = shot.ColorAt(s.at.x, s.at.y);
    if (s.solid != CLR_INVALID) {
      EXPECT_EQ(at, s.solid) << type;
    } else {
      const COLORREF card = shot.ColorAt(s.card.x, s.card.y);
      EXPECT_GT(GetRValue(at), GetRValue(card) + 30) << type;
      EXPECT_LT(GetBValue(at), GetBValue(card)) << type;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Editors, HostEditorScript, ::testing::ValuesIn(kScripts),
                         [](const ::testing::TestParamInfo<EditorScript>& info) {
                           return "PageType" + std::to_string(info.param.pageType);
                         });

}  // namespace
