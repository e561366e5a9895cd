// The "Preview" style object read into the grid's values.
#include <gtest/gtest.h>
#include <json/json.h>

#include "video/preview_style.h"

namespace {

// Parses the text with the JSON reader. A failed parse is a non-fatal test failure tagged with the
// text, and whatever root the reader left is still returned.
Json::Value Parse(const char* text) {
  Json::Value root;
  EXPECT_TRUE(Json::Reader().parse(text, root)) << text;
  return root;
}

TEST(PreviewStyle, DefaultsOfAnEmptyStyle) {
  PreviewStyle style;
  // With no "showMode" key the reader returns 5, the same as an explicit null further down. Every
  // field checked below takes its default.
  EXPECT_EQ(ReadPreviewStyle(Parse("{}"), style), 5u);
  EXPECT_EQ(style.padding, 10);
  EXPECT_EQ(style.gap, 3);
  EXPECT_EQ(style.background, RGB(0x32, 0x32, 0x32));
  EXPECT_EQ(style.videoColour, 0xFF000000u);
  EXPECT_EQ(style.selectionColour, 0xFFFF0000u);
  EXPECT_EQ(style.channelCount, 8);
  EXPECT_EQ(style.videoNums, 8);
  EXPECT_EQ(style.wireless, std::vector<int32_t>(8, 0));
  EXPECT_EQ(style.autoConnect, std::vector<int32_t>(8, 1));
  EXPECT_EQ(style.defaultStreamType, 1);
  EXPECT_EQ(style.keepAspect, 0);
  EXPECT_EQ(style.title.colour, 0xFF000000u);  // until a "title" object comes
}

TEST(PreviewStyle, ValuesColoursAndCuts) {
  PreviewStyle style;
  // The style is filled before reading, so this checks that a field missing from the JSON is left
  // as the caller set it.
  style.draggable = true;  // flags keep their value when absent
  // Numbers are cut to their low 8 bits: padding 260 becomes 4, videoNums 257 becomes 1,
  // StreamType 258 becomes 2 and selColor r 300 becomes 44 (0x2C). Colours pack a, r, g, b from
  // the high byte down, so a 128, r 16, g 32, b 48 gives 0x80102030. ChannelNum 3 sizes the
  // per-channel lists to three: "x" reads as 0, and the one-entry autoConn is padded with 0.
  const auto showMode = ReadPreviewStyle(
      Parse(R"({"padding":260,"margin":2,"wndBgColor":{"r":1,"g":2,"b":3},)"
            R"("videoColor":{"r":16,"g":32,"b":48,"a":128},"selColor":{"r":300,"g":1},)"
            R"("ChannelNum":3,"videoNums":257,"arrBWirelessCh":[1,"x",1,1,1],"autoConn":[0],)"
            R"("showMode":9,"StreamType":258,"RatioType":1,"bTessera":true,"isFishEye":1,)"
            R"("title":{"visible":true,"height":24,"titleColor":{"r":255,"a":255},)"
            R"("titlename":{"CH":"Kanal ","novideo":"Kein Bild"}}})"),
      style);
  EXPECT_EQ(showMode, 9u);
  EXPECT_EQ(style.padding, 4);  // cut to 8 bits
  EXPECT_EQ(style.gap, 2);
  EXPECT_EQ(style.background, RGB(1, 2, 3));
  EXPECT_EQ(style.videoColour, 0x80102030u);
  EXPECT_EQ(style.selectionColour, 0x002C0100u);  // r 300 cut to 44, missing a and b are 0
  EXPECT_EQ(style.videoNums, 1);
  EXPECT_EQ(style.wireless, (std::vector<int32_t>{1, 0, 1}));
  EXPECT_EQ(style.autoConnect, (std::vector<int32_t>{0, 0, 0}));
  EXPECT_EQ(style.defaultStreamType, 2);
  EXPECT_EQ(style.keepAspect, 1);
  EXPECT_TRUE(style.tessera);
  EXPECT_TRUE(style.fishEye);
  EXPECT_TRUE(style.draggable);
  EXPECT_TRUE(style.title.shown);
  EXPECT_EQ(style.title.height, 24u);
  EXPECT_EQ(style.title.colour, 0xFFFF0000u);
  EXPECT_EQ(style.title.text, u"Kanal ");
  EXPECT_EQ(style.title.noVideoText, u"Kein Bild");
}

TEST(PreviewStyle, ShowModesAndHugeChannelCounts) {
  struct Case {
    const char* json;
    std::optional<uint32_t> showMode;
  };
  // Modes 0 to 14 come back as read. 15, a negative number or a string give nullopt, while null
  // counts as absent and gives the default 5.
  const Case cases[] = {
      {R"({"showMode":0})", 0u},
      {R"({"showMode":14})", 14u},
      {R"({"showMode":15})", std::nullopt},
      {R"({"showMode":-1})", std::nullopt},
      {R"({"showMode":"4"})", std::nullopt},
      {R"({"showMode":null})", 5u},
  };
  for (const Case& c : cases) {
    PreviewStyle style;
    EXPECT_EQ(ReadPreviewStyle(Parse(c.json), style), c.showMode) << c.json;
  }
  PreviewStyle style;
  // A channel count above kMaxStyleChannels is stored unchanged, but the per-channel lists stop at
  // that limit. A negative count leaves them empty.
  ReadPreviewStyle(Parse(R"({"ChannelNum":2000000000,"autoConn":[1]})"), style);
  EXPECT_EQ(style.channelCount, 2000000000);
  EXPECT_EQ(style.autoConnect.size(), static_cast<size_t>(kMaxStyleChannels));
  ReadPreviewStyle(Parse(R"({"ChannelNum":-4})"), style);
  EXPECT_TRUE(style.wireless.empty());
}

}  // namespace
