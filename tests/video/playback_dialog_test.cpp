// The playback dialog as a window: its creation from the "Playback" style,
// its pages, full screen and selection, its window messages, the reply of
// every MainType 75 SubType, and the per-pane commands.
#include <unistd.h>

#include <filesystem>

#include "base/globals.h"
#include "base/json_text.h"
#include "platform/gdi/wingdi.h"
#include "platform/sys/path_walk.h"
#include "platform/win/input.h"
#include "tests/video/playback_fixture.h"
#include "video/split_layout.h"

namespace playback_test {
namespace {

using PlaybackDialog = PlaybackTest;

// The reply of a request that succeeded with no data: Code 0, with "null" as a string.
const std::string kOk = "{\"Code\":0,\"Data\":\"null\"}\n";

// The pool indexes of the panes on show, in slot order.
std::vector<size_t> PanesShown(CPlayBackDlg& dialog) {
  // Keyed by (top, left), so sorting orders the panes row by row, then left to right. A tie falls
  // back to the pool index.
  std::vector<std::pair<std::pair<LONG, LONG>, size_t>> shown;
  for (size_t i = 0; i < dialog.PoolSize(); ++i) {
    CBasicVideoDlg* pane = dialog.PaneAt(i);
    if (!pane->IsWindowVisible()) continue;
    RECT r;
    ::GetWindowRect(pane->GetSafeHwnd(), &r);
    shown.push_back({{r.top, r.left}, i});
  }
  std::sort(shown.begin(), shown.end());
  std::vector<size_t> order;
  for (const auto& entry : shown) order.push_back(entry.second);
  return order;
}

// For example, Range(8, 4) is {8, 9, 10, 11}.
std::vector<size_t> Range(size_t first, size_t count) {
  std::vector<size_t> r;
  for (size_t i = 0; i < count; ++i) r.push_back(first + i);
  return r;
}

TEST_F(PlaybackDialog, CreatedFromThePlaybackStyle) {
  CreatePlayback(
      R"({"videoNums":3,"showMode":1,"padding":4,"margin":2,"wndBgColor":{"r":255,"g":0,"b":0},)"
      R"("videoColor":{"r":0,"g":160,"b":0,"a":255},"ChannelNum":2,"arrBWirelessCh":[1],"RatioType":2,)"
      R"("title":{"visible":true,"height":18,"titleColor":{"r":1,"g":2,"b":3,"a":4},"titlename":{"CH":"Cam","novideo":"-"}}})");
  CPlayBackDlg& dialog = Dialog();
  // The page was already made by CreatePlayback, so a second CreatePage answers "1".
  EXPECT_EQ(dialog.CreatePage(&**control, Json::Value()), u"1");  // once only
  ASSERT_EQ(dialog.PoolSize(), 3u);
  // Three panes in the pool, but showMode 1 lays out four slots per page.
  EXPECT_EQ(dialog.PanesPerPage(), 4);
  EXPECT_EQ(dialog.KeepAspect(), 2);
  // One entry per channel of ChannelNum 2: the listed value, then 0 for the channel the list
  // leaves out.
  EXPECT_EQ(dialog.Style().wireless, (std::vector<int32_t>{1, 0}));
  RECT client;
  ::GetClientRect((*control)->GetSafeHwnd(), &client);
  RECT own;
  ::GetWindowRect(dialog.GetSafeHwnd(), &own);
  // The dialog fills the owner's client area.
  EXPECT_EQ(own.right - own.left, client.right);
  EXPECT_EQ(own.bottom - own.top, client.bottom);
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    CBasicVideoDlg& pane = *dialog.PaneAt(i);
    EXPECT_EQ(pane.WindowMode(), kPanePlayback);
    EXPECT_EQ(pane.Channel(), i);
    EXPECT_EQ(pane.EventWindow(), (*control)->GetSafeHwnd());
    EXPECT_EQ(pane.IsSelected(), i == 0);
    // Packed as ARGB. Alpha 255, red 0, green 160 and blue 0 give 0xFF00A000.
    EXPECT_EQ(pane.Look().videoColour, 0xFF00A000u);
    EXPECT_EQ(pane.Look().selectionColour, 0xFFFF0000u);  // an opaque red without "selColor"
    EXPECT_EQ(pane.Look().borderWidth, 1);
    EXPECT_TRUE(pane.Look().titleShown);
    EXPECT_EQ(pane.Look().titleHeight, 18);
    // The same packing: a 4, r 1, g 2, b 3 give 0x04010203.
    EXPECT_EQ(pane.Look().titleColour, 0x04010203u);
    EXPECT_EQ(pane.Look().titleText, u"Cam");
    EXPECT_EQ(pane.Look().noVideoText, u"-");
    EXPECT_EQ(pane.RecordChannel(), -1);
  }
  EXPECT_EQ(PanesShown(dialog), Range(0, 3));
  // The background between the panes.
  const kyplat::Pixels pixels = kyplat::RenderWindowPixels((*control)->GetSafeHwnd());
  // Pixel (1, 1) lies in the padding outside every pane, so it shows wndBgColor.
  EXPECT_EQ(pixels.ColorAt(1, 1), RGB(255, 0, 0));

  // Without a style: one pane, one per page.
  auto second = std::make_unique<TestControl>();
  // A fresh control that gets only the style request, with no Playback key, falls back to the
  // defaults checked below.
  ASSERT_EQ(second->Send(R"({"MainType":62,"SubType":69,"Data":{}})"), "0");
  EXPECT_EQ((*second)->PlaybackDlg()->PoolSize(), 1u);
  EXPECT_EQ((*second)->PlaybackDlg()->PanesPerPage(), 1);
  EXPECT_EQ((*second)->PlaybackDlg()->Style().padding, 10);
  EXPECT_EQ((*second)->PlaybackDlg()->Style().gap, 3);
}

TEST_F(PlaybackDialog, PagesOfAPoolThatKeepsItsSize) {
  struct Case {
    int videoNums, showMode, page;
    std::vector<size_t> shown;
  };
  // With 16 panes at four per page there are four pages, and page 5 wraps to page 1, panes 4 to 7.
  // A pool of 6 has a last page of only panes 4 and 5. showMode 4 gives nine per page. showMode 0
  // gives one per page, so page 1 shows pane 1 alone.
  const Case cases[] = {
      {16, 1, 2, Range(8, 4)}, {16, 1, 0, Range(0, 4)}, {16, 1, 3, Range(12, 4)},
      {16, 1, 5, Range(4, 4)},  // four pages: an index past them wraps once
      {4, 1, 1, Range(0, 4)},   // one page: a page request shows it again
      {6, 1, 1, Range(4, 2)},   // the last page ends at the pool
      {9, 4, 0, Range(0, 9)},  {2, 0, 1, Range(1, 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.videoNums) + "/" + std::to_string(c.showMode) + "/" +
                 std::to_string(c.page));
    // A new control for each case, so every pool is built from that case's style alone.
    control = std::make_unique<TestControl>();
    CreatePlayback("{\"videoNums\":" + std::to_string(c.videoNums) +
                   ",\"showMode\":" + std::to_string(c.showMode) + "}");
    EXPECT_EQ(Playback(82, "{\"PageIndex\":" + std::to_string(c.page) + "}"), "0");
    EXPECT_EQ(PanesShown(Dialog()), c.shown);
    // A resize keeps the page.
    (*control)->MoveWindow(RECT{0, 0, 800, 600}, TRUE);
    kyplat::PumpUntilIdle();
    EXPECT_EQ(PanesShown(Dialog()), c.shown);
  }
}

TEST_F(PlaybackDialog, ShowModeRequest) {
  // Before any dialog exists the request answers Code 2.
  EXPECT_EQ(Playback(78, R"({"ShowMode":1})"), "{\"Code\":2,\"Data\":\"null\"}\n");
  CreatePlayback(R"({"videoNums":6,"ChannelNum":6,"showMode":2,"padding":0,"margin":0})");
  // Six panes of a 6-channel owner: one large and five small (the 2 x 3
  // grid is the live grid's alone).
  std::vector<RECT> slots(kMaxPanesPerPage);
  RECT client;
  ::GetClientRect(Dialog().GetSafeHwnd(), &client);
  // The layout fills the slots and returns how many it used. The vector is cut to that count
  // before the panes are compared against it.
  slots.resize(static_cast<size_t>(ComputeSplitLayout(slots, 0, client, 6, 0, 0)));
  for (size_t i = 0; i < 6; ++i) {
    RECT r;
    ::GetWindowRect(Pane(i).GetSafeHwnd(), &r);
    // Only each pane's width and top edge are compared with its slot.
    EXPECT_EQ(r.right - r.left, slots[i].right - slots[i].left) << i;
    EXPECT_EQ(r.top, slots[i].top) << i;
  }
  // Without ShowMode the request is refused with Code 1.
  EXPECT_EQ(Playback(78, "{}"), "{\"Code\":1,\"Data\":\"null\"}\n");
  EXPECT_EQ(Playback(82, R"({"PageIndex":1})"), "0");
  // Changing the mode goes back to page 0, even though page 1 was on show.
  EXPECT_EQ(Playback(78, R"({"ShowMode":1})"), kOk);
  EXPECT_EQ(Dialog().PanesPerPage(), 4);
  EXPECT_EQ(PanesShown(Dialog()), Range(0, 4));
  // A mode outside the table keeps the layout and still shows page 0.
  EXPECT_EQ(Playback(82, R"({"PageIndex":1})"), "0");
  EXPECT_EQ(Playback(78, R"({"ShowMode":20})"), kOk);
  EXPECT_EQ(Dialog().PanesPerPage(), 4);
  EXPECT_EQ(PanesShown(Dialog()), Range(0, 4));
}

TEST_F(PlaybackDialog, FullScreenDoubleClickAndEsc) {
  CreatePlayback(R"({"videoNums":2})");
  const HWND dialog = Dialog().GetSafeHwnd();
  const HWND owner = (*control)->GetSafeHwnd();
  RECT before;
  ::GetClientRect(dialog, &before);
  // A double click does nothing until the page allows it.
  ::SendMessageW(dialog, WM_LBUTTONDBLCLK, 0, 0);
  EXPECT_FALSE(Dialog().IsFullScreen());
  EXPECT_EQ(Playback(102, R"({"bFullscreen":true})"), "0");
  ::SendMessageW(dialog, WM_LBUTTONDBLCLK, 0, 0);
  kyplat::PumpUntilIdle();
  EXPECT_TRUE(Dialog().IsFullScreen());
  // In full screen the dialog no longer has the owner as its parent.
  EXPECT_NE(::GetParent(dialog), owner);
  EXPECT_TRUE(Pane(1).IsFullScreen());
  // Esc through the control's rule brings it back.
  (*control)->ExitFullScreen(0, HC_ACTION);
  kyplat::PumpUntilIdle();
  EXPECT_FALSE(Dialog().IsFullScreen());
  EXPECT_EQ(::GetParent(dialog), owner);
  RECT after;
  ::GetClientRect(dialog, &after);
  // Leaving full screen puts the dialog back at its former client size.
  EXPECT_EQ(after.right, before.right);
  EXPECT_EQ(after.bottom, before.bottom);
  EXPECT_EQ(Playback(71, R"({"FullScreen":true})"), "0");
  EXPECT_TRUE(Dialog().IsFullScreen());
  EXPECT_EQ(Playback(71, R"({"FullScreen":false})"), "0");
  EXPECT_FALSE(Dialog().IsFullScreen());
}

TEST_F(PlaybackDialog, SelectionByRequestAndByMessage) {
  CreatePlayback(R"({"videoNums":3})");
  EXPECT_EQ(Playback(50000, R"({"Channel":2})"), "0");
  EXPECT_TRUE(Pane(2).IsSelected());
  EXPECT_FALSE(Pane(0).IsSelected());
  // WPARAM 0x101 selects pane 1: only the low byte, 0x01, counts. The message answers 0.
  EXPECT_EQ(::SendMessageW(Dialog().GetSafeHwnd(), WM_PLAYBACK_SELECT, 0x101, 0), 0);
  EXPECT_TRUE(Pane(1).IsSelected());  // the low byte
  EXPECT_FALSE(Pane(2).IsSelected());
  ::SendMessageW(Dialog().GetSafeHwnd(), WM_PLAYBACK_SELECT, 7, 0);  // no such pane
  EXPECT_TRUE(Pane(1).IsSelected());
  EXPECT_EQ(Playback(50000), "0");  // absent: pane 0
  EXPECT_TRUE(Pane(0).IsSelected());
}

TEST_F(PlaybackDialog, EveryRequestAnswersItsShape) {
  struct Case {
    int subType;
    std::string data, reply;
  };
  const std::string invalid = "{\"Code\":1,\"Data\":\"null\"}\n";
  const std::string failed = "{\"Code\":3,\"Data\":\"null\"}\n";
  const std::string noPanes = "{\"Code\":2,\"Data\":\"null\"}\n";
  // Before the dialog exists, most requests answer Code 2. Page 82 still answers "0", and played
  // time 83 answers Code 3.
  const Case beforeWindow[] = {
      {13, R"({"ID":1,"chnArr":[0]})", noPanes}, {14, R"({"ID":1})", noPanes},
      {76, R"({"ID":1,"chnArr":[0]})", noPanes}, {78, R"({"ShowMode":1})", noPanes},
      {82, R"({"PageIndex":1})", "0"},           {83, R"({"Channel":0})", failed},
  };
  for (const Case& c : beforeWindow) {
    SCOPED_TRACE(c.subType);
    EXPECT_EQ(Playback(c.subType, c.data), c.reply);
  }
  CreatePlayback(R"({"videoNums":2})");
  const Case cases[] = {
      {9, "{}", invalid},
      {9, R"({"chArr":[0,5]})",
       "{\"Code\":0,\"Data\":[{\"Code\":1},{\"Code\":3}],\"Path\":\"\"}\n"},
      {10, R"({"chArr":[0]})", invalid},
      {10, R"({"Record":true})", invalid},
      {10, R"({"Record":false,"chArr":[1]})",
       "{\"Code\":0,\"Data\":[{\"Code\":1}],\"Path\":\"\"}\n"},
      {13, R"({"ID":9,"chnArr":[]})", failed},  // no such connection
      {14, R"({"ID":9})", failed},
      {17, R"({"bOpen":true})", kOk},
      {29, "{}", "0"},
      {29, "{}", "0"},
      {71, R"({"FullScreen":false})", "0"},
      {76, R"({"chnArr":[0]})", invalid},
      {77, R"({"chnArr":[1]})", "{\"Code\":0,\"Data\":[{\"Channel\":1,\"Code\":0}]}\n"},
      {77, "{}", "{\"Code\":0,\"Data\":[]}\n"},
      {78, R"({"ShowMode":0})", kOk},
      {80, R"({"RatioType":1})", invalid},
      {80, R"({"ID":1})", invalid},
      {80, R"({"ID":1,"RatioType":1})", kOk},
      {81, R"({"chnArr":[0],"modeArr":[16]})", "0"},
      {82, R"({"PageIndex":1})", "0"},
      {83, R"({"Channel":1})", failed},  // nothing plays
      {84, R"({"Hour":12,"chn":0})", "0"},
      {87, R"({"ID":1,"startArr":[]})", "0"},
      {88, "{}", "0"},
      {98, R"({"Volume":40})", "0"},
      {102, R"({"bFullscreen":false})", "0"},
      {111, R"({"Mode":2,"Channel":0})", failed},  // no play instance
      {111, R"({"Mode":2,"Channel":9})", failed},
      {118, R"({"chnArr":[0,1]})", "0"},
      {119, R"({"chn":0})", "0"},
      {50000, R"({"Channel":1})", "0"},
      {12345, "{}", "0"},
      // Fields of the wrong kind are read as absent.
      {78, R"({"ShowMode":"x"})", invalid},
      {13, R"({"ID":"x","chnArr":"x"})", failed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.subType) + " " + c.data);
    EXPECT_EQ(Playback(c.subType, c.data), c.reply);
  }
  // Volume 40 was set by SubType 98 in the table.
  EXPECT_EQ(Pane(0).Volume(), 40);
  EXPECT_EQ(Dialog().KeepAspect(), 1);
  // The queue echoes what it took, waiting (102); the keys it read and an
  // entry lacked come back as null. The empty list of the table above first.
  EXPECT_EQ(WaitEvent(2, 89), "{\"Data\":[],\"MainType\":2,\"SubType\":89}\n");
  // The second entry has no Chn, so it comes back as null, as do Begin, End and Size for both.
  // Each entry carries Status 102.
  EXPECT_EQ(Playback(87, R"({"ID":1,"startArr":[{"Index":0,"Chn":2},{"Index":3}]})"), "0");
  const std::string nullTime =
      "{\"Day\":null,\"Hour\":null,\"Minute\":null,\"Month\":null,\"Second\":null,\"Year\":null}";
  EXPECT_EQ(WaitEvent(2, 89),
            "{\"Data\":[{\"Begin\":" + nullTime + ",\"Chn\":2,\"End\":" + nullTime +
                ",\"Index\":0,\"Size\":null,\"Status\":102},{\"Begin\":" + nullTime +
                ",\"Chn\":null,\"End\":" + nullTime +
                ",\"Index\":3,\"Size\":null,\"Status\":102}],"
                "\"MainType\":2,\"SubType\":89}\n");
  // After the release every request finds no dialog.
  ASSERT_EQ(Send(R"({"MainType":4,"Data":{}})"), "0");
  EXPECT_EQ(Playback(82, R"({"PageIndex":1})"), noPanes);
}

TEST_F(PlaybackDialog, TitleChannelsTimeTextSoundAndVolume) {
  CreatePlayback(R"({"videoNums":6})");
  // The list gives recording channels for the first panes. Panes past what the request reaches
  // keep or take the values listed below.
  EXPECT_EQ(Playback(118, R"({"chnArr":[3,-1]})"), "0");
  const int32_t expected[] = {3, -1, 0, 0, -1, -1};  // panes 0 to 3 only
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(Pane(i).RecordChannel(), expected[i]) << i;
  EXPECT_EQ(
      Playback(
          119,
          R"({"chn":4,"date":{"Year":2024,"Month":3,"Day":5,"Hour":7,"Minute":8,"Second":9}})"),
      "0");
  EXPECT_EQ(Pane(4).TimeText(), u"2024-03-05 07:08:09");
  EXPECT_EQ(Playback(119, R"({"chn":5,"date":{"Month":12}})"), "0");
  // Date fields left out are printed as zeros.
  EXPECT_EQ(Pane(5).TimeText(), u"0000-12-00 00:00:00");
  // A channel past the pool is still answered "0".
  EXPECT_EQ(Playback(119, R"({"chn":9,"date":{"Month":12}})"), "0");
  EXPECT_EQ(Playback(17, R"({"bOpen":true})"), kOk);
  // Opening sound marks every pane as wanting it, playing or not.
  for (size_t i = 0; i < 6; ++i) EXPECT_TRUE(Pane(i).SoundWanted()) << i;
  EXPECT_EQ(Playback(98, R"({"Volume":70})"), "0");
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(Pane(i).Volume(), 70) << i;
  // SubType 29 with the default data turns on zoom mode in every pane.
  EXPECT_EQ(Playback(29), "0");
  for (size_t i = 0; i < 6; ++i) EXPECT_TRUE(Pane(i).ZoomMode()) << i;
}

TEST_F(PlaybackDialog, KeepAspectAndSoundOfPlayingPanes) {
  const int id = Login();
  CreatePlayback(R"({"videoNums":2,"RatioType":1})");
  ASSERT_NE(SearchDay(id, "[0,1]"), "");
  // Starting must not answer Code 3 for any pane.
  ASSERT_EQ(Start(id, "[0,1]", 10, 0, 0).find("\"Code\":3"), std::string::npos);
  // The player instance takes its aspect setting from RatioType 1 in the style.
  EXPECT_EQ(InfoOf(0).keepAspect, 1);
  // A new RatioType for the device reaches both playing panes' instances.
  EXPECT_EQ(Playback(80, "{\"ID\":" + std::to_string(id) + ",\"RatioType\":0}"), kOk);
  EXPECT_EQ(InfoOf(0).keepAspect, 0);
  EXPECT_EQ(InfoOf(1).keepAspect, 0);
  // Sound plays on the selected pane alone and follows the selection.
  EXPECT_EQ(Playback(17, R"({"bOpen":true})"), kOk);
  EXPECT_EQ(InfoOf(0).soundOpen, 1);
  EXPECT_EQ(InfoOf(1).soundOpen, 0);
  EXPECT_EQ(Playback(50000, R"({"Channel":1})"), "0");
  EXPECT_EQ(InfoOf(0).soundOpen, 0);
  EXPECT_EQ(InfoOf(1).soundOpen, 1);
  EXPECT_EQ(Playback(98, R"({"Volume":25})"), "0");
  EXPECT_EQ(InfoOf(1).volume, 25);
  // Fisheye mode 3 on a pane with a play instance succeeds and is kept by that pane.
  EXPECT_EQ(Playback(111, R"({"Mode":3,"Channel":1})"), kOk);
  EXPECT_EQ(Pane(1).FishMode(), 3);
}

// Snapshots and local recordings of playback panes go to the "Record"
// folders under the configured ones, named by the channel each pane plays.
class PlaybackMedia : public PlaybackTest {
 protected:
  // Drive D: is mapped onto a private temporary folder, and the capture and record globals point
  // into it. The files the panes write can then be checked on disk.
  void SetUp() override {
    PlaybackTest::SetUp();
    drive = std::filesystem::temp_directory_path() / ("playback_media_" + std::to_string(getpid()));
    std::filesystem::create_directories(drive);
    kyplat::SetDriveTable({{u'D', DRIVE_FIXED, drive.string()}});
    g_capturePath = u"D:\\Cap";
    g_capFileType = 1;
    g_recordPath = u"D:\\Rec";
    g_recFileType = 2;
  }
  // The base tear-down runs first. Only then are the drive table and the globals reset and the
  // folder removed.
  void TearDown() override {
    PlaybackTest::TearDown();
    kyplat::ResetDriveTable();
    g_recordPath.clear();
    g_capturePath.clear();
    g_recFileType = 0;
    g_capFileType = 0;
    std::error_code ignored;
    std::filesystem::remove_all(drive, ignored);
  }
  static Json::Value Parse(const std::string& text) {
    Json::Value root;
    EXPECT_TRUE(Json::Reader().parse(text, root)) << text;
    return root;
  }
  // Keeps everything up to and including the last backslash. "D:\\Cap\\a.jpg" gives "D:\\Cap\\",
  // and a string without a backslash gives "".
  static std::string FolderOf(const std::string& url) { return url.substr(0, url.rfind('\\') + 1); }
  std::filesystem::path drive;
};

TEST_F(PlaybackMedia, SnapshotsAndLocalRecordingOfPlayingPanes) {
  const int id = Login();
  CreatePlayback(R"({"videoNums":3})");
  ASSERT_NE(SearchDay(id, "[2,0]"), "");
  // The search covered channels 2 and 0, and the two panes started on them in that order.
  ASSERT_EQ(Start(id, "[0,1]", 10, 0, 0).find("\"Code\":3"), std::string::npos);
  // Only pane 0 gets frames and clock time, so pane 1 has a stream but no picture yet.
  Play(0, 3, 120);

  // Pane 1 shows no picture yet; pane 2 plays nothing.
  Json::Value reply = Parse(Playback(9, R"({"chArr":[1,0,2]})"));
  EXPECT_NE(reply["Data"][0]["Code"].asInt(), 0);
  ASSERT_EQ(reply["Data"][1]["Code"].asInt(), 0);
  EXPECT_NE(reply["Data"][2]["Code"].asInt(), 0);
  const std::string picture = reply["Data"][1]["Url"].asString();
  EXPECT_EQ(reply["Path"].asString(), FolderOf(picture));
  // rfind at position 0 tests that the path starts with the capture folder, its Record folder and
  // the device address.
  EXPECT_EQ(picture.rfind("D:\\Cap\\Record\\127.0.0.1\\", 0), 0u) << picture;
  EXPECT_NE(picture.find("\\CH03"), std::string::npos) << picture;  // pane 0 plays channel 2
  // The Windows path is mapped back through the drive table to check that the file was written.
  EXPECT_TRUE(std::filesystem::exists(*kyplat::MapWindowsPath(Utf8ToWString(picture))));

  // Only the second pane records: the folder is that of its file.
  reply = Parse(Playback(10, R"({"Record":true,"chArr":[1]})"));
  ASSERT_EQ(reply["Data"][0]["Code"].asInt(), 0);
  EXPECT_FALSE(reply.isMember("Path"));
  reply = Parse(Playback(10, R"({"Record":false,"chArr":[0,1]})"));
  // Pane 0 was not recording, so stopping it fails. Pane 1 returns its file.
  EXPECT_NE(reply["Data"][0]["Code"].asInt(), 0);
  ASSERT_EQ(reply["Data"][1]["Code"].asInt(), 0);
  const std::string file = reply["Data"][1]["Url"].asString();
  EXPECT_EQ(reply["Path"].asString(), FolderOf(file));
  EXPECT_EQ(file.rfind("D:\\Rec\\Record\\127.0.0.1\\", 0), 0u) << file;
  EXPECT_NE(file.find("\\CH01"), std::string::npos) << file;  // pane 1 plays channel 0
  // With g_recFileType at 2, the recording is written as .avi.
  EXPECT_EQ(file.substr(file.size() - 4), ".avi");
}

}  // namespace
}  // namespace playback_test
