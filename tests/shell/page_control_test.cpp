// The control in a real page: the program's own dialog shows the sample
// page (or a page of the test's own) in the engine, whose script creates the
// control through our web process extension and drives it.
#include <gtk/gtk.h>
#include <json/json.h>
#include <signal.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "platform/com/activation.h"
#include "platform/vavedi/VaVediTestControl.h"
#include "platform/win/utf16.h"
#include "shell/corvane_dlg.h"
#include "shell/program_path.h"
#include "tests/support/temp_folder.h"
#include "tests/support/xvfb_display.h"

namespace {

const bool g_display = UseXvfbDisplay();

constexpr char kClassId[] = "clsid:6B1E52A0-8C3D-4E71-A45F-219C7D30E801";

// A key as the window system delivers it to the frame.
void SendKey(GtkWidget* window, guint keyval, bool press) {
  GdkDisplay* display = gtk_widget_get_display(window);
  GdkEvent* event = gdk_event_new(press ? GDK_KEY_PRESS : GDK_KEY_RELEASE);
  event->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(window)));
  event->key.send_event = TRUE;
  event->key.time = GDK_CURRENT_TIME;
  event->key.keyval = keyval;
  GdkKeymapKey* keys = nullptr;
  gint count = 0;
  if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(display), keyval, &keys,
                                        &count) &&
      count > 0) {
    event->key.hardware_keycode = static_cast<guint16>(keys[0].keycode);
  }
  g_free(keys);
  gdk_event_set_device(event, gdk_seat_get_keyboard(gdk_display_get_default_seat(display)));
  gtk_main_do_event(event);
  gdk_event_free(event);
}

struct Box {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
};

class PageControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The web process reads the registry named by the environment it inherits.
    ::setenv("KYVIDEO_REGISTRY", (m_dir.Path() / "registry.json").c_str(), 1);
    ASSERT_EQ(kycom::RegisterServerLibrary(KY_BIN_DIR "/KyVideo.so"), S_OK);
    // The program's folder is the build's: the sample page lies beside it.
    SetProgramFilePathForTests(kyplat::Utf8ToUtf16(KY_BIN_DIR "/Tessera"));
    for (const auto& entry : std::filesystem::directory_iterator(KY_BIN_DIR)) {
      if (entry.path().filename().string().rfind("ReVerEve_", 0) == 0) ++m_dumpsBefore;
    }
    m_dlg = std::make_unique<CCorvaneDlg>();
    ASSERT_TRUE(m_dlg->Create());
    ASSERT_TRUE(Browser().WaitForLoad());
  }
  void TearDown() override {
    m_dlg.reset();
    SetProgramFilePathForTests(u"");
    ::unsetenv("KYVIDEO_REGISTRY");
    int dumps = 0;
    for (const auto& entry : std::filesystem::directory_iterator(KY_BIN_DIR)) {
      if (entry.path().filename().string().rfind("ReVerEve_", 0) == 0) ++dumps;
    }
    EXPECT_EQ(dumps, m_dumpsBefore) << "a crash dump was written";
  }

  kybrowser::CBrowserWindow& Browser() { return *m_dlg->Browser(); }

  std::string Eval(const std::string& script) {
    return Browser().ExecScript(script).value_or("<no value>");
  }

  // Runs the loop until check() holds; the bound only keeps a broken build
  // from hanging.
  bool WaitFor(const std::function<bool()>& check) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < end) {
      if (check()) return true;
      m_dlg->PumpAll();
      g_usleep(10000);
    }
    return check();
  }
  bool WaitUntil(const std::string& condition) {
    return WaitFor([&] { return Eval(condition) == "true"; });
  }
  bool WaitForEvent(int mainType, int subType) {
    return WaitUntil("kyEvents.some(e => e && e.MainType === " + std::to_string(mainType) +
                     " && e.SubType === " + std::to_string(subType) + ")");
  }

  Box CanvasBox() {
    Json::Value rect;
    Json::Reader().parse(
        Eval("(r => [r.left, r.top, r.right, r.bottom])("
             "document.querySelector('canvas[data-ky-control]').getBoundingClientRect())"),
        rect);
    return Box{rect[0].asInt(), rect[1].asInt(), rect[2].asInt(), rect[3].asInt()};
  }

  // Pixels of each channel's card colour inside and outside the box.
  struct Cards {
    int inside[4] = {};
    int outside[4] = {};
  };
  static Cards CountCards(const kyplat::Pixels& shot, const Box& box) {
    Cards cards;
    COLORREF colours[4];
    for (int i = 0; i < 4; ++i) colours[i] = VaVediTestCardColour(static_cast<uint32_t>(i));
    for (int y = 0; y < shot.height; ++y) {
      for (int x = 0; x < shot.width; ++x) {
        const COLORREF c = shot.ColorAt(x, y);
        for (int i = 0; i < 4; ++i) {
          if (c == colours[i]) ++(box.Contains(x, y) ? cards.inside[i] : cards.outside[i]);
        }
      }
    }
    return cards;
  }

  TempFolder m_dir;
  std::unique_ptr<CCorvaneDlg> m_dlg;
  int m_dumpsBefore = 0;
};

TEST_F(PageControlTest, SamplePageLogsInAndShowsFourLivePanesInTheObjectBox) {
  EXPECT_EQ(Eval("typeof document.getElementById('ocx').SendMsgToPlugin"), "\"function\"");
  EXPECT_EQ(Eval("login() > 0"), "true");
  ASSERT_TRUE(WaitForEvent(0, 101));
  EXPECT_EQ(Eval("typeof kyEvents.find(e => e.MainType === 0).Data.LoginRsp"), "\"object\"");
  EXPECT_EQ(Eval("JSON.parse(openLive(4)).Code"), "0");

  const Box box = CanvasBox();
  EXPECT_EQ(box.right - box.left, 960);
  EXPECT_EQ(box.bottom - box.top, 540);
  kyplat::Pixels shot;
  Cards cards;
  const bool all = WaitFor([&] {
    shot = Browser().Snapshot();
    cards = CountCards(shot, box);
    for (int i = 0; i < 4; ++i) {
      if (cards.inside[i] < 2000) return false;
    }
    return true;
  });
  if (std::getenv("KY_KEEP_TEST_PICTURES")) Browser().SnapshotToPng("/tmp/sample_page.png");
  EXPECT_TRUE(all) << "the four channels' cards in the object's box";
  for (int i = 0; i < 4; ++i) {
    EXPECT_GE(cards.inside[i], 2000) << i;
    EXPECT_EQ(cards.outside[i], 0) << i;
  }
  // The page heard the login before anything of the panes it then opened.
  EXPECT_EQ(Eval("kyEvents.findIndex(e => e && e.MainType === 0 && e.SubType === 101) < "
                 "kyEvents.findIndex(e => e && e.MainType === 1) || "
                 "!kyEvents.some(e => e && e.MainType === 1)"),
            "true");
}

// The grid's full screen view covers the page; Esc leaves it.
TEST_F(PageControlTest, FullScreenViewCoversThePageUntilEsc) {
  ASSERT_EQ(Eval("login() > 0"), "true");
  ASSERT_TRUE(WaitForEvent(0, 101));
  ASSERT_EQ(Eval("JSON.parse(openLive(4)).Code"), "0");
  const Box box = CanvasBox();
  ASSERT_TRUE(WaitFor([&] { return CountCards(Browser().Snapshot(), box).inside[3] > 0; }));
  Eval("fullScreen()");
  ASSERT_TRUE(WaitUntil("document.querySelector('canvas[data-ky-full-screen]') !== null"));
  // The cards now lie over the whole page, beyond the object's box.
  EXPECT_TRUE(WaitFor([&] {
    const Cards cards = CountCards(Browser().Snapshot(), box);
    return cards.outside[1] > 2000 && cards.outside[3] > 2000;
  }));
  auto* frame = static_cast<GtkWidget*>(m_dlg->FrameWindow());
  SendKey(frame, GDK_KEY_Escape, true);
  SendKey(frame, GDK_KEY_Escape, false);
  ASSERT_TRUE(WaitForEvent(15, 50003));
  ASSERT_TRUE(WaitUntil("document.querySelector('canvas[data-ky-full-screen]') === null"));
  EXPECT_TRUE(WaitFor([&] {
    const Cards cards = CountCards(Browser().Snapshot(), box);
    return cards.inside[3] > 2000 && cards.outside[3] == 0;
  }));
}

TEST_F(PageControlTest, EscInThePageReachesTheControlsKeyboardHookAndNotThePage) {
  ASSERT_EQ(Eval("window.keys = []; addEventListener('keydown', e => keys.push(e.key), true); "
                 "document.getElementById('user').focus(); true"),
            "true");
  auto* frame = static_cast<GtkWidget*>(m_dlg->FrameWindow());
  ASSERT_NE(frame, nullptr);
  for (guint key : {GDK_KEY_Escape, GDK_KEY_a}) {
    SendKey(frame, key, true);
    SendKey(frame, key, false);
  }
  ASSERT_TRUE(WaitForEvent(15, 50003));
  ASSERT_TRUE(WaitUntil("keys.includes('a')"));
  EXPECT_EQ(Eval("keys.includes('Escape')"), "false") << "the dialog swallows Esc";
  EXPECT_FALSE(m_dlg->IsEnded());
}

TEST_F(PageControlTest, ReloadAndCloseReleaseTheControl) {
  const std::optional<kybrowser::WebProcessState> fresh = Browser().QueryWebProcess();
  ASSERT_TRUE(fresh);
  EXPECT_EQ(fresh->controls, 1u);
  EXPECT_EQ(fresh->loadedServers, 1u);
  ASSERT_EQ(Eval("login() > 0"), "true");
  ASSERT_TRUE(WaitForEvent(0, 101));
  ASSERT_EQ(Eval("JSON.parse(openLive(4)).Code"), "0");
  const Box box = CanvasBox();
  ASSERT_TRUE(WaitFor([&] { return CountCards(Browser().Snapshot(), box).inside[3] > 0; }));
  const std::optional<kybrowser::WebProcessState> busy = Browser().QueryWebProcess();
  ASSERT_TRUE(busy);
  EXPECT_GT(busy->threads, fresh->threads);
  EXPECT_GT(busy->windows, fresh->windows);

  // The reloaded page has a fresh control; nothing of the old one is left.
  Browser().Reload();
  ASSERT_TRUE(Browser().WaitForLoad());
  // Threads of the old control's libraries may take a moment to end.
  std::optional<kybrowser::WebProcessState> reloaded;
  WaitFor([&] {
    reloaded = Browser().QueryWebProcess();
    return reloaded && reloaded->threads == fresh->threads && reloaded->windows == fresh->windows;
  });
  ASSERT_TRUE(reloaded);
  EXPECT_EQ(reloaded->pid, fresh->pid);
  EXPECT_EQ(reloaded->controls, 1u);
  EXPECT_EQ(reloaded->loadedServers, 1u);
  EXPECT_EQ(reloaded->windows, fresh->windows);
  EXPECT_EQ(reloaded->threads, fresh->threads);
  EXPECT_EQ(Eval("kyEvents.length"), "0");

  // Closing the window ends the page's process with it.
  const pid_t pid = static_cast<pid_t>(reloaded->pid);
  m_dlg->DestroyWindow();
  EXPECT_TRUE(WaitFor([pid] { return ::kill(pid, 0) != 0; })) << "web process " << pid;
}

// A page of the test's own: every way to hear the event, a handler that
// throws, calls with wrong arguments, and the windowless ActiveXObject form.
TEST_F(PageControlTest, ScriptErrorsLeaveTheControlAndTheProgramRunning) {
  const auto page = m_dir.Write("faults.html", std::string(R"PAGE(<!DOCTYPE html><html><body>
<object id="ocx" classid=")PAGE") + kClassId + R"PAGE(" width="320" height="180"></object>
<script>
  window.errors = [];
  addEventListener("error", (e) => errors.push(String(e.message)));
  window.seen = {attach: [], named: [], scriptFor: []};
  ocx.attachEvent("SendMsgToWeb", (m) => seen.attach.push(m));
  function ocx_SendMsgToWeb(m) { seen.named.push(m); throw new Error("handler fails"); }
  function attempt(f) { try { return "ok " + f(); } catch (e) { return e.name + ": " + e.message; } }
  setTimeout(() => { throw new Error("page throws"); }, 0);
</script>
<script for="ocx" event="SendMsgToWeb(msg)">seen.scriptFor.push(msg);</script>
</body></html>)PAGE");
  ASSERT_TRUE(Browser().Navigate(u"file://" + page.u16string()));
  ASSERT_TRUE(Browser().WaitForLoad());
  const bool thrown = WaitUntil("errors.some(m => m.includes('page throws'))");
  ASSERT_TRUE(thrown) << Eval("JSON.stringify(errors)");

  struct Case {
    const char* call;
    const char* answer;
  };
  const Case cases[] = {
      {"ocx.SendMsgToPlugin()",
       "\"TypeError: Wrong number of arguments or invalid property assignment\""},
      {"ocx.SendMsgToPlugin('{}', 2)",
       "\"TypeError: Wrong number of arguments or invalid property assignment\""},
      {"ocx.SendMsgToPlugin({MainType: 91})", "\"TypeError: Type mismatch\""},
      {"ocx.SendMsgToPlugin(7)", "\"TypeError: Type mismatch\""},
      {"ocx.SendMsgToPlugin('{\"MainType\":1')", "\"ok null\""},
      {"ocx.attachEvent('SendMsgToWeb')", "\"TypeError: attachEvent(event, function)\""},
      {"new ActiveXObject('No.Such.Control')", "\"Error: Automation server can't create object\""},
      {"new ActiveXObject('clsid:00000000-0000-0000-0000-0000000000AB')",
       "\"Error: Automation server can't create object\""},
      {"ocx.SendMsgToPlugin('{\"MainType\":91}')", "\"ok 0\""},
      {"new ActiveXObject('KYVIDEO.KyVideoCtrl.1').SendMsgToPlugin('{\"MainType\":91}')",
       "\"ok 0\""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Eval(std::string("attempt(() => ") + c.call + ")"), c.answer) << c.call;
  }

  // Events reach every form of handler in the same order, a throwing
  // handler only costs a script error.
  ASSERT_EQ(Eval(R"(attempt(() => JSON.parse(ocx.SendMsgToPlugin(JSON.stringify({MainType: 3,
      Data: {IP: "127.0.0.1", Port: 9000, UserName: "admin", Password: "admin123", Lan: 1}}))).Code))"),
            "\"ok 1\"");
  ASSERT_TRUE(WaitUntil("seen.attach.some(m => JSON.parse(m).SubType === 101)"));
  EXPECT_EQ(Eval("JSON.stringify(seen.attach) === JSON.stringify(seen.named) && "
                 "JSON.stringify(seen.attach) === JSON.stringify(seen.scriptFor)"),
            "true");
  ASSERT_TRUE(
      WaitUntil("errors.filter(m => m.includes('handler fails')).length >= "
                "seen.named.length"));
  EXPECT_EQ(Eval("attempt(() => ocx.SendMsgToPlugin('{\"MainType\":91}'))"), "\"ok 0\"");
  const std::optional<kybrowser::WebProcessState> state = Browser().QueryWebProcess();
  ASSERT_TRUE(state);
  EXPECT_EQ(state->controls, 2u);  // the object and the ActiveXObject
}

}  // namespace
