// The sample page as a user drives it: playback of a day with its time bar
// and a download, folders on the drives, requests judged by what they do,
// events in groups, and one Esc event per press.
#include <filesystem>
#include <string>

#include "tests/shell/page_control_fixture.h"
#include "tests/support/temp_folder.h"

namespace {

class SamplePageTest : public PageControlTest {
 protected:
  void SetUp() override {
    // The page's folders lie on D:, here a folder of the test's own; the
    // web process inherits the drive table.
    ::setenv("KYVIDEO_DRIVES",
             ("C:=fixed:" + (m_drives.Path() / "c").string() +
              ";D:=fixed:" + (m_drives.Path() / "d").string())
                 .c_str(),
             1);
    // The page meets the control as a new user does: no folders kept beside
    // the module by an earlier run or by a test running meanwhile (a host
    // script, scripts/tessera.sh). The control is taken from a folder of the
    // test's own, where it keeps its settings, under a name the program's
    // folder does not hold, so that the page takes the registered one.
    const std::filesystem::path bin(KY_BIN_DIR);
    for (const auto& entry : std::filesystem::directory_iterator(bin)) {
      const std::string name = entry.path().filename().string();
      const bool library = name.rfind("lib", 0) == 0 && entry.path().extension() == ".so";
      if (library && (m_withVideoModule || name == "libDaDed.so" || name == "libVaVedi.so")) {
        std::filesystem::create_symlink(entry.path(), m_module.Path() / name);
      }
    }
    const std::filesystem::path control = m_module.Path() / "KyVideoSample.so";
    PlaceFileAs(bin / "KyVideo.so", control);
    m_controlPath = control.string();
    PageControlTest::SetUp();
  }
  void TearDown() override {
    PageControlTest::TearDown();
    ::unsetenv("KYVIDEO_DRIVES");
  }

  // The verdict the page gave its last request ("ok", "done", "failed").
  std::string LastVerdict() {
    return Eval("document.getElementById('requests').lastChild.className");
  }

  void LogIn() {
    ASSERT_EQ(Eval("login() > 0"), "true");
    ASSERT_TRUE(WaitForEvent(0, 101));
  }
  // Logged in, with channels 0 to 3 playing in the 2 x 2 grid.
  void LogInAndOpenFourLive() {
    LogIn();
    ASSERT_EQ(Eval("JSON.parse(openLive(4)).Code"), "0");
    ASSERT_TRUE(WaitUntil(AllFourConnected(1)));
  }

  // Whether every one of the first `panes` panes has reported its stream
  // connected (status 202) at least `times` times.
  static std::string AllFourConnected(int times, int panes = 4) {
    return "[...Array(" + std::to_string(panes) +
           ").keys()].every(c => kyEvents.filter(e => e && e.MainType === 1 && "
           "e.SubType === 202 && e.Data.Channel === c).length >= " +
           std::to_string(times) + ")";
  }

  // A click of the button (1 left, 3 right) on a pane of the 2 x 2 grid
  // (0 to 3).
  void ClickPane(int pane, unsigned button) {
    const Box box = ObjectBox("#ocx");
    MoveTo(box.left + (2 * (pane % 2) + 1) * (box.right - box.left) / 4,
           box.top + (2 * (pane / 2) + 1) * (box.bottom - box.top) / 4);
    Press(button);
    Release(button);
    Settle();
  }

  // A right click on a pane of the 2 x 2 grid, and the menu it opens.
  Box OpenStreamMenu(int pane) {
    ClickPane(pane, 3);
    Box menu;
    EXPECT_TRUE(WaitFor([&] {
      for (const Shown& w : ControlWindows("KyVideo menu")) {
        if (w.shown) menu = w.box;
      }
      return ShownWindows("KyVideo menu") == 1;
    })) << "the menu";
    return menu;
  }

  TempFolder m_drives;
  TempFolder m_module;
  bool m_withVideoModule = true;  // set before SetUp
};

TEST_F(SamplePageTest, PlaysADayBackSeeksFromTheTimeBarAndDownloadsToTheDrive) {
  LogIn();
  Eval("searchDay()");
  ASSERT_TRUE(WaitForEvent(2, 13));
  // The day's recordings fill the time bar, a second control below the video.
  ASSERT_TRUE(WaitFor([&] { return ShownWindows("KyVideo control") == 2; }));
  ASSERT_TRUE(WaitUntil("document.getElementById('segments').options.length > 4"));
  ASSERT_EQ(Eval("JSON.parse(playDay()).Code"), "0");
  EXPECT_EQ(LastVerdict(), "\"ok\"");
  ASSERT_TRUE(
      WaitUntil("JSON.parse(ocx().SendMsgToPlugin(JSON.stringify("
                "{MainType: 75, SubType: 83, Data: {Channel: 0}}))).Code === 0"));

  // A click on the bar's row 1 at 12:30:00 seeks the playback there.
  Eval(
      "onBarEvent(JSON.stringify({MainType: 12, SubType: 50000, "
      "Data: {chn: 1, time: '12:30:0'}}))");
  EXPECT_EQ(Eval("document.getElementById('requests').lastChild.title.includes("
                 "'\"MainType\":75,\"SubType\":84')"),
            "true");
  EXPECT_EQ(LastVerdict(), "\"ok\"");

  Eval("downloadSegment()");
  ASSERT_TRUE(
      WaitUntil("kyEvents.some(e => e && e.MainType === 2 && e.SubType === 89 && "
                "e.Data.some(x => x.Status === 103))"));
  const std::filesystem::path folder = m_drives.Path() / "d" / "KyVideo" / "Download";
  EXPECT_TRUE(WaitFor([&] {
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
      if (it->is_regular_file()) return true;
    }
    return false;
  })) << "a download below D:\\KyVideo\\Download";
  Eval("stopPlayback()");
}

TEST_F(SamplePageTest, FoldersLieOnTheDrivesAndRequestsAreJudgedByTheirWork) {
  // Without device profiles the fields hold the simulated device, and no
  // menu offers others.
  EXPECT_EQ(Eval("document.getElementById('deviceChoice').hidden"), "true");
  LogIn();
  for (const char* key : {"RecPath", "CapPath", "PlayBackDownloadPath"}) {
    EXPECT_EQ(Eval(std::string("JSON.parse(send({MainType: 18, SubType: 19})).Data.") + key +
                   ".startsWith('D:\\\\KyVideo\\\\')"),
              "true")
        << key;
  }
  ASSERT_EQ(Eval("JSON.parse(openLive(4)).Code"), "0");
  const struct {
    const char* request;
    const char* verdict;
  } cases[] = {
      // Their handlers do the work and answer the default {"Code":3}.
      {"{MainType: 5, SubType: 50000, Data: {Channel: 1}}", "\"done\""},
      {"{MainType: 5, SubType: 98, Data: {Volume: 40}}", "\"done\""},
      {"{MainType: 44, Data: {Flag: 0, Interval: 1000}}", "\"done\""},
      {"{MainType: 5, SubType: 58, Data: {ShowMode: 1}}", "\"ok\""},
      // A missing key is a failure.
      {"{MainType: 5, SubType: 58, Data: {}}", "\"failed\""},
  };
  for (const auto& c : cases) {
    Eval(std::string("send(") + c.request + ")");
    EXPECT_EQ(LastVerdict(), c.verdict) << c.request;
  }
  // A snapshot lands in the drive's folder; the Events name its file.
  Eval("selected = 0");
  EXPECT_TRUE(WaitUntil("JSON.parse(snapshot()).Path.startsWith('D:\\\\KyVideo\\\\Capture')"));
  EXPECT_EQ(Eval("(url => /\\.(bmp|png|jpg)$/.test(url) && [...document.querySelectorAll("
                 "'#events li')].some(li => li.dataset.text === 'snapshot in ' + url))("
                 "JSON.parse(snapshot()).Data[0].Url)"),
            "true");
}

TEST_F(SamplePageTest, DeviceReportsShowAsOneLineAndOneEscPressAsOneEvent) {
  LogIn();
  ASSERT_EQ(Eval("JSON.parse(openLive(4)).Code"), "0");
  ASSERT_TRUE(WaitUntil("kyEvents.filter(e => e && e.MainType === 3).length >= 2"));
  EXPECT_EQ(Eval("document.querySelector('[data-group=\"Device reports\"] ol').children.length"),
            "1");

  auto* frame = static_cast<GtkWidget*>(m_dlg->FrameWindow());
  SendKey(frame, GDK_KEY_Escape, true);
  SendKey(frame, GDK_KEY_Escape, false);
  ASSERT_TRUE(WaitForEvent(15, 50003));
  // Time for a second event, were there one.
  for (int i = 0; i < 20; ++i) {
    m_dlg->PumpAll();
    g_usleep(10000);
    Eval("true");
  }
  EXPECT_EQ(Eval("kyEvents.filter(e => e && e.MainType === 15).length"), "1");
}

// The page acts on the pane the person chose, the one the control draws
// selected: the panes' stream events, which name their panes too, leave
// the selection where it is.
TEST_F(SamplePageTest, TheSelectionStaysTheClickedPaneWhileStreamsStart) {
  LogInAndOpenFourLive();
  EXPECT_EQ(Eval("selected"), "0");
  EXPECT_TRUE(WaitUntil("JSON.parse(snapshot()).Data[0].Url.includes('\\\\CH01')"));

  // A click on the lower left pane of the 2 x 2 grid, then the streams
  // start again.
  ClickPane(2, 1);
  ASSERT_TRUE(WaitForEvent(1, 50000));
  Eval("send({MainType: 5, SubType: 7, Data: {chnArr: [0, 1, 2, 3]}})");
  ASSERT_EQ(Eval("JSON.parse(openLive(4)).Code"), "0");
  ASSERT_TRUE(WaitUntil(AllFourConnected(2)));
  EXPECT_EQ(Eval("selected"), "2");
  EXPECT_TRUE(WaitUntil("JSON.parse(snapshot()).Data[0].Url.includes('\\\\CH03')"));
  EXPECT_EQ(Eval("document.getElementById('requests').lastChild.textContent.includes("
                 "'snapshot of pane 2')"),
            "true");
}

// A person's right click on a pane opens its stream menu (the page asks
// for it in answer to the pane's event); the entry clicked shows under
// Events, in the entry's words.
TEST_F(SamplePageTest, ARightClickOpensTheStreamMenuAndTheChoiceShowsUnderEvents) {
  LogInAndOpenFourLive();
  // The lower right pane of the 2 x 2 grid.
  const Box menu = OpenStreamMenu(3);
  ASSERT_EQ(ShownWindows("KyVideo menu"), 1);
  EXPECT_EQ(LastVerdict(), "\"done\"");
  EXPECT_EQ(Eval("document.getElementById('requests').lastChild.textContent.includes("
                 "'stream menu of pane 3')"),
            "true");
  // Its first entry, "All MainStream".
  MoveTo(menu.left + 40, menu.top + 10);
  Settle();
  Press(1);
  Release(1);
  Settle();
  ASSERT_TRUE(WaitForEvent(1, 8));
  EXPECT_TRUE(WaitFor([&] { return ControlWindows("KyVideo menu").empty(); }));
  EXPECT_EQ(Eval("[...document.querySelectorAll('#events li')].some(li => "
                 "li.textContent.endsWith('pane 3: All MainStream chosen'))"),
            "true");
  EXPECT_EQ(Eval("[...document.querySelectorAll('#events li')].some(li => "
                 "li.textContent.endsWith('pane 3: right click: stream menu'))"),
            "true");
  // The page carries the choice out: every open pane goes to its main
  // stream, and plays again.
  EXPECT_TRUE(
      WaitUntil("[...document.querySelectorAll('#requests li')].some(li => "
                "li.className === 'ok' && li.textContent.endsWith('all panes to MainStream'))"));
  EXPECT_TRUE(WaitUntil(AllFourConnected(2)));
}

// Esc closes the stream menu without a choice, and the next click is the
// person's again: it selects the pane it falls on.
TEST_F(SamplePageTest, EscClosesTheStreamMenuAndTheNextClickCounts) {
  LogInAndOpenFourLive();
  OpenStreamMenu(3);
  ASSERT_EQ(ShownWindows("KyVideo menu"), 1);
  auto* frame = static_cast<GtkWidget*>(m_dlg->FrameWindow());
  SendKey(frame, GDK_KEY_Escape, true);
  SendKey(frame, GDK_KEY_Escape, false);
  EXPECT_TRUE(WaitFor([&] { return ControlWindows("KyVideo menu").empty(); }));
  ClickPane(2, 1);
  EXPECT_TRUE(WaitUntil("selected === 2"));
  // The Esc was the menu's alone: no choice, no Esc event.
  EXPECT_EQ(Eval("kyEvents.some(e => e && (e.SubType === 8 || e.MainType === 15))"), "false");
}

// A layout of 16 panes shows a channel in each pane the device has a
// channel for: the built-in recorder's eight.
TEST_F(SamplePageTest, SixteenPanesShowEveryChannelTheDeviceHas) {
  LogInAndOpenFourLive();
  ASSERT_EQ(Eval("JSON.parse(layout(11)).Code"), "0");
  EXPECT_TRUE(WaitUntil(AllFourConnected(1, 8)));
  EXPECT_EQ(Eval("openPanes.size"), "8");
}

// The Record button shows the selected pane's recording as the control
// reports it (its "Record" events): on once it started, off again however it
// ended, here by a stop that did not come from the button.
TEST_F(SamplePageTest, TheRecordButtonFollowsTheRecordingTheControlReports) {
  LogInAndOpenFourLive();
  const auto records = [&](int record) {
    return "kyEvents.filter(e => e && e.MainType === 1 && e.SubType === 50002 && "
           "e.Data.Channel === 0 && e.Data.Record === " +
           std::to_string(record) + ").length";
  };
  const std::string on = "document.getElementById('recordButton').classList.contains('on')";

  Eval("toggleRecord()");
  ASSERT_TRUE(WaitUntil(records(1) + " === 1"));
  EXPECT_EQ(Eval(on), "true");
  Eval("send({MainType: 5, SubType: 10, Data: {Record: false, chArr: [0]}})");
  ASSERT_TRUE(WaitUntil(records(0) + " === 1"));
  EXPECT_EQ(Eval(on), "false");

  // The next press starts a recording again; another pane chosen shows its
  // own state, and the button stops the pane it shows.
  Eval("toggleRecord()");
  ASSERT_TRUE(WaitUntil(records(1) + " === 2"));
  EXPECT_EQ(Eval(on), "true");
  Eval("selectPane(1)");
  EXPECT_EQ(Eval(on), "false");
  Eval("selectPane(0)");
  EXPECT_EQ(Eval(on), "true");
  Eval("toggleRecord()");
  ASSERT_TRUE(WaitUntil(records(0) + " === 2"));
  EXPECT_EQ(Eval(on), "false");
  EXPECT_EQ(Eval("document.getElementById('requests').lastChild.textContent.includes("
                 "'stop recording pane 0')"),
            "true");
  // The Events name the file the stop answered, not its folder.
  EXPECT_EQ(
      Eval("[...document.querySelectorAll('#events li')].some(li => "
           "/^recording in D:\\\\KyVideo\\\\Record\\\\.+\\.[a-z0-9]+$/.test(li.dataset.text))"),
      "true");
}

// The control loaded from a folder whose player has no video module beside
// it: a recording's first frame cannot be written, which ends it as a full
// disk does. The control's file has a name the program's folder does not
// hold, so that the page takes the registered one, not the one beside it.
class SamplePageFullDiskTest : public SamplePageTest {
 protected:
  void SetUp() override {
    m_withVideoModule = false;
    SamplePageTest::SetUp();
  }
};

TEST_F(SamplePageFullDiskTest, TheRecordButtonGoesBackWhenTheDiskEndsTheRecording) {
  LogInAndOpenFourLive();
  Eval("toggleRecord()");
  ASSERT_TRUE(
      WaitUntil("kyEvents.some(e => e && e.MainType === 1 && e.SubType === 50002 && "
                "e.Data.Record === 0)"));
  EXPECT_EQ(Eval("document.getElementById('recordButton').classList.contains('on')"), "false");
  // The next press starts a recording, not a stop of the ended one.
  Eval("toggleRecord()");
  EXPECT_EQ(Eval("document.getElementById('requests').lastChild.textContent.includes("
                 "'start recording pane 0')"),
            "true");
}

}  // namespace
