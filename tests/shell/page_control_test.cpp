// The control in a real page: the program's own dialog shows the sample
// page (or a page of the test's own) in the engine, whose script creates the
// control through our web process extension and drives it; the control's
// windows show on the display over the object's box.
#include <signal.h>

#include <chrono>
#include <fstream>

#include "tests/shell/page_control_fixture.h"

namespace {

TEST_F(PageControlTest, SamplePageLogsInAndShowsFourLivePanesInTheObjectBox) {
  EXPECT_EQ(Eval("typeof document.getElementById('ocx').SendMsgToPlugin"), "\"function\"");
  EXPECT_EQ(Eval("login() > 0"), "true");
  ASSERT_TRUE(WaitForEvent(0, 101));
  EXPECT_EQ(Eval("typeof kyEvents.find(e => e.MainType === 0).Data.LoginRsp"), "\"object\"");
  EXPECT_EQ(Eval("JSON.parse(openLive(4)).Code"), "0");

  const Box box = ObjectBox("#ocx");
  EXPECT_EQ(box.right - box.left, 960);
  EXPECT_EQ(box.bottom - box.top, 540);
  // The control's window lies exactly over the object's box.
  const std::vector<Shown> windows = ControlWindows();
  ASSERT_EQ(windows.size(), 1u);
  EXPECT_TRUE(windows[0].shown);
  EXPECT_EQ(windows[0].box, box);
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

// The grid's full screen view covers the page in a window of its own; Esc
// leaves it.
TEST_F(PageControlTest, FullScreenViewCoversThePageUntilEsc) {
  ASSERT_EQ(Eval("login() > 0"), "true");
  ASSERT_TRUE(WaitForEvent(0, 101));
  ASSERT_EQ(Eval("JSON.parse(openLive(4)).Code"), "0");
  const Box box = ObjectBox("#ocx");
  ASSERT_TRUE(WaitFor([&] { return CountCards(Browser().Snapshot(), box).inside[3] > 0; }));
  Eval("fullScreen()");
  ASSERT_TRUE(WaitFor([&] { return ShownWindows("KyVideo full screen") == 1; }));
  RECT view{};
  Browser().DisplayWindow(&view);
  EXPECT_EQ(ControlWindows("KyVideo full screen")[0].box,
            (Box{0, 0, view.right - view.left, view.bottom - view.top}));
  // The cards now lie over the whole page, beyond the object's box.
  EXPECT_TRUE(WaitFor([&] {
    const Cards cards = CountCards(Browser().Snapshot(), box);
    return cards.outside[1] > 2000 && cards.outside[3] > 2000;
  }));
  auto* frame = static_cast<GtkWidget*>(m_dlg->FrameWindow());
  SendKey(frame, GDK_KEY_Escape, true);
  SendKey(frame, GDK_KEY_Escape, false);
  ASSERT_TRUE(WaitForEvent(15, 50003));
  ASSERT_TRUE(WaitFor([&] { return ControlWindows("KyVideo full screen").empty(); }));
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
  const Box box = ObjectBox("#ocx");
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

// The control's window follows its object's box as the page lays it out:
// scrolled, resized, moved to another parent, hidden and shown again by its
// style, its class or its parent, and cut to what the page lets be seen of
// it (the view, a scrolled area). The display's picture shows the control's
// grid there and nowhere else.
TEST_F(PageControlTest, TheControlsWindowFollowsItsBox) {
  const auto page =
      m_dir.Write("www/follow.html", std::string(R"PAGE(<!DOCTYPE html><html>
<head><style>
  .gone { display: none; }
  #scroller { width: 300px; height: 150px; overflow: auto; margin: 20px; }
</style></head><body style="margin:0">
<div id="first" style="padding:40px 0 0 30px"><object id="ocx" classid=")PAGE") +
                                         kClassId +
                                         R"PAGE(" width="320" height="180"></object></div>
<div id="second" style="margin-left:500px"></div>
<div id="scroller"><div style="height:600px"></div></div>
<div style="height:3000px"></div>
<script>
  ocx.SendMsgToPlugin(JSON.stringify({MainType: 62, SubType: 69, Data: {Preview: {showMode: 0,
      wndBgColor: {r: 20, g: 180, b: 60}}}}));
  ocx.SendMsgToPlugin(JSON.stringify({MainType: 32, SubType: 1}));
  // What of the object's box the page lets be seen: the view and the
  // scrolled area it may lie in.
  function seen() {
    const r = ocx.getBoundingClientRect();
    const cut = [0, 0, document.documentElement.clientWidth, document.documentElement.clientHeight];
    if (ocx.parentElement === scroller) {
      const s = scroller.getBoundingClientRect();
      cut[0] = Math.max(cut[0], s.left); cut[1] = Math.max(cut[1], s.top);
      cut[2] = Math.min(cut[2], s.left + scroller.clientWidth);
      cut[3] = Math.min(cut[3], s.top + scroller.clientHeight);
    }
    return [Math.max(r.left, cut[0]), Math.max(r.top, cut[1]),
            Math.min(r.right, cut[2]), Math.min(r.bottom, cut[3])].map(Math.round);
  }
</script></body></html>)PAGE");
  ASSERT_TRUE(Browser().Navigate(u"file://" + page.u16string()));
  ASSERT_TRUE(Browser().WaitForLoad());
  const COLORREF grid = RGB(20, 180, 60);
  const auto gridPixels = [&](const Box& inside, int* outside) {
    const kyplat::Pixels shot = Browser().Snapshot();
    int in = 0;
    *outside = 0;
    for (int y = 0; y < shot.height; ++y) {
      for (int x = 0; x < shot.width; ++x) {
        if (shot.ColorAt(x, y) == grid) ++(inside.Contains(x, y) ? in : *outside);
      }
    }
    return in;
  };
  // Each change, whether the box shows then, and whether to look at the
  // display's picture too.
  struct Case {
    const char* change;
    bool shown;
    bool look;
  };
  const Case cases[] = {
      {"true", true, true},
      {"scrollTo(0, 30)", true, false},
      {"ocx.style.width = '400px'", true, false},
      {"second.appendChild(ocx)", true, true},
      {"ocx.style.display = 'none'", false, true},
      {"ocx.style.display = ''", true, false},
      {"ocx.style.visibility = 'hidden'", false, false},
      {"ocx.style.visibility = ''", true, false},
      {"ocx.className = 'gone'", false, false},
      {"ocx.className = ''", true, false},
      {"second.style.display = 'none'", false, false},
      {"second.style.display = ''", true, false},
      {"scrollTo(0, 120)", true, false},  // partly above the view
      {"scrollTo(0, 0); scroller.prepend(ocx); scroller.scrollTop = 100", true, true},
      {"scroller.scrollTop = 400", false, false},  // scrolled out of its area
  };
  for (const Case& c : cases) {
    ASSERT_EQ(Eval(std::string(c.change) + "; true"), "true") << c.change;
    Box box;
    Box visible;
    const bool placed = WaitFor([&] {
      box = ObjectBox("#ocx");
      Json::Value cut;
      Json::Reader().parse(Eval("seen()"), cut);
      visible = Box{cut[0].asInt(), cut[1].asInt(), cut[2].asInt(), cut[3].asInt()};
      const std::vector<Shown> control = ControlWindows();
      const std::vector<Shown> outer = ControlWindows("KyVideo box");
      if (control.size() != 1 || outer.size() != 1) return false;
      if (!c.shown) return !outer[0].shown;
      return outer[0].shown && control[0].box == box && outer[0].box == visible;
    });
    EXPECT_TRUE(placed) << c.change << ": box " << box << ", seen " << visible;
    int outside = 0;
    if (!c.look) continue;
    if (c.shown) {
      EXPECT_TRUE(WaitFor([&] { return gridPixels(visible, &outside) > 0 && outside == 0; }))
          << c.change << ": the grid inside " << visible << " only, " << outside << " beside";
    } else {
      EXPECT_TRUE(WaitFor([&] { return gridPixels(Box{}, &outside) == 0 && outside == 0; }))
          << c.change << ": no grid";
    }
  }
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
      {"(window.windowless = new ActiveXObject('KYVIDEO.KyVideoCtrl.1'))"
       ".SendMsgToPlugin('{\"MainType\":91}')",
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

// A page of the test's own whose script inserts and removes objects.
class ScriptedObjectsTest : public PageControlTest {
 protected:
  void SetUp() override {
    PageControlTest::SetUp();
    const auto page = m_dir.Write("www/objects.html", std::string(R"PAGE(<!DOCTYPE html>
<html><body style="margin:0"><div id="box"></div><script>
  window.kyEvents = [];
  window.classid = ")PAGE") + kClassId + R"PAGE(";
  window.markup = '<object id="ocx" classid="' + classid + '" width="640" height="360"></object>';
  function attempt(f) { try { return "ok " + f(); } catch (e) { return e.name + ": " + e.message; } }
  function hear(o) { o.attachEvent("SendMsgToWeb", (m) => kyEvents.push(JSON.parse(m))); return o; }
  function send(o, request) { return o.SendMsgToPlugin(JSON.stringify(request)); }
</script></body></html>)PAGE");
    ASSERT_TRUE(Browser().Navigate(u"file://" + page.u16string()));
    ASSERT_TRUE(Browser().WaitForLoad());
    const std::optional<kybrowser::WebProcessState> fresh = Browser().QueryWebProcess();
    ASSERT_TRUE(fresh);
    ASSERT_EQ(fresh->controls, 0u);
    m_fresh = *fresh;
  }

  // Waits until nothing of the page's controls is left in the web process.
  bool AllReleased() {
    std::optional<kybrowser::WebProcessState> now;
    return WaitFor([&] {
      now = Browser().QueryWebProcess();
      return now && now->controls == 0 && now->threads == m_fresh.threads &&
             now->windows == m_fresh.windows && now->loadedServers == 0;
    });
  }

  // The page makes an object (`make`, a script whose value is the object
  // element), logs it in and opens four live channels; then `removal` takes
  // it out of the document. Its control must go as leaving the page makes
  // it go: streams, threads and windows, on the display too; calls on the
  // object then throw.
  void StreamThenRemove(const std::string& make, const char* removal) {
    ASSERT_EQ(Eval("window.o = hear(" + make +
                   "); window.id = JSON.parse(send(o, {MainType: 3, Data: {IP: '127.0.0.1',"
                   " Port: 9000, UserName: 'admin', Password: 'admin123', Lan: 1}})).Data.DeviceID;"
                   " id > 0"),
              "true")
        << make;
    ASSERT_TRUE(WaitUntil("kyEvents.some(e => e.MainType === 0 && e.SubType === 101)"));
    ASSERT_EQ(Eval("send(o, {MainType: 62, SubType: 69, Data: {Preview: {showMode: 1}}});"
                   " send(o, {MainType: 32, SubType: 1});"
                   " JSON.parse(send(o, {MainType: 5, SubType: 6,"
                   " Data: {ID: id, chnArr: [0, 1, 2, 3]}})).Code"),
              "0");
    std::optional<kybrowser::WebProcessState> busy;
    ASSERT_TRUE(WaitFor([&] {
      busy = Browser().QueryWebProcess();
      return busy && busy->threads > m_fresh.threads + 4;
    })) << "the streams' threads";
    EXPECT_EQ(busy->controls, 1u);

    ASSERT_EQ(Eval(std::string(removal) + "; true"), "true") << removal;
    EXPECT_TRUE(AllReleased()) << removal;
    EXPECT_TRUE(WaitFor([&] { return ControlWindows().empty(); })) << removal;
    EXPECT_EQ(Eval("attempt(() => send(o, {MainType: 91}))"),
              "\"Error: The object has been released\"");
    EXPECT_EQ(Eval("kyEvents = []; true"), "true");
  }

  kybrowser::WebProcessState m_fresh;
};

// Whichever way a page inserts an object, its control answers in the same
// script turn; an object outside the document has none.
TEST_F(ScriptedObjectsTest, AnInsertedObjectAnswersInTheSameTurn) {
  const char* const inserts[] = {
      "(box.innerHTML = markup, document.getElementById('ocx'))",
      "(() => { const o = document.createElement('object');"
      " o.setAttribute('classid', classid); return box.appendChild(o); })()",
      "(() => { const o = document.createElement('object'); box.appendChild(o);"
      " o.setAttribute('classid', classid); return o; })()",
      "(() => { box.insertAdjacentHTML('beforeend', markup); return box.lastElementChild; })()",
  };
  for (const char* insert : inserts) {
    EXPECT_EQ(Eval(std::string("attempt(() => send(") + insert + ", {MainType: 91}))"), "\"ok 0\"")
        << insert;
    EXPECT_EQ(Eval("box.textContent = ''; true"), "true");
  }
  // Objects stay what they are.
  EXPECT_EQ(Eval("(o => o instanceof HTMLElement && o instanceof Element &&"
                 " HTMLElement.prototype.isPrototypeOf(o))(document.createElement('object'))"),
            "true");
  // Outside the document: no control, none made by a look at its members.
  EXPECT_EQ(Eval("(() => { const o = document.createElement('object');"
                 " o.setAttribute('classid', classid); return typeof o.SendMsgToPlugin; })()"),
            "\"undefined\"");
  EXPECT_TRUE(AllReleased());
}

// A removed object releases its control as leaving the page does: streams,
// threads and windows go, on the display too; calls on it then throw.
TEST_F(ScriptedObjectsTest, ARemovedObjectReleasesItsControl) {
  const char* const removals[] = {
      "o.remove()",
      "box.removeChild(o)",
      "box.innerHTML = ''",
      "box.replaceWith(box.cloneNode(false))",
  };
  for (const char* removal : removals) {
    StreamThenRemove(
        "(box = document.getElementById('box'), box.innerHTML = markup,"
        " document.getElementById('ocx'))",
        removal);
  }
}

// Objects that leave the document where the page's observer of it does not
// look release their controls too: from a shadow tree (its host removed, or
// removed inside it), and moved into a frame's document that then goes.
TEST_F(ScriptedObjectsTest, ObjectsLeavingShadowTreesAndFramesAreReleased) {
  const struct {
    const char* make;
    const char* removal;
  } cases[] = {
      {"(() => { const host = box.appendChild(document.createElement('div'));"
       " host.attachShadow({mode: 'open'}).innerHTML = markup;"
       " return host.shadowRoot.getElementById('ocx'); })()",
       "box.innerHTML = ''"},
      {"(() => { const host = box.appendChild(document.createElement('div'));"
       " host.attachShadow({mode: 'open'}).innerHTML = '<p>' + markup + '</p>';"
       " return host.shadowRoot.getElementById('ocx'); })()",
       "o.remove()"},
      {"(box.innerHTML = markup + '<iframe id=\"frame\"></iframe>', box.firstChild)",
       "frame.contentDocument.body.appendChild(o); frame.remove()"},
  };
  for (const auto& c : cases) StreamThenRemove(c.make, c.removal);
}

// A windowless control (ActiveXObject) lives as long as the page holds its
// object: dropped, it is released with its threads once the engine collects
// the object (the page's garbage hastens that); one still held answers.
TEST_F(ScriptedObjectsTest, WindowlessObjectsThePageDropsAreReleased) {
  const auto collect = [&] { Eval("for (let i = 0; i < 64; ++i) new ArrayBuffer(1 << 20); true"); };
  ASSERT_EQ(Eval("window.held = [0, 1, 2].map(() => new ActiveXObject('KYVIDEO.KyVideoCtrl.1'));"
                 " window.kept = held[0]; held.length"),
            "3");
  std::optional<kybrowser::WebProcessState> busy = Browser().QueryWebProcess();
  ASSERT_TRUE(busy);
  EXPECT_EQ(busy->controls, 3u);
  EXPECT_GE(busy->threads, m_fresh.threads + 6) << "two workers each";
  ASSERT_EQ(Eval("held = null; true"), "true");
  std::optional<kybrowser::WebProcessState> now;
  EXPECT_TRUE(WaitFor([&] {
    collect();
    now = Browser().QueryWebProcess();
    return now && now->controls == 1 && now->threads == m_fresh.threads + 2;
  })) << (now ? now->controls : 0)
      << " controls";
  EXPECT_EQ(Eval("attempt(() => send(kept, {MainType: 91}))"), "\"ok 0\"");
  ASSERT_EQ(Eval("kept = null; true"), "true");
  EXPECT_TRUE(WaitFor([&] {
    collect();
    now = Browser().QueryWebProcess();
    return now && now->controls == 0 && now->threads == m_fresh.threads && now->loadedServers == 0;
  }));
}

// A box far larger than the screen costs no more than one of the screen's
// size: the control, its windows' pictures and its window on the display are
// bounded to the window layer's screen (1920 x 1080).
TEST_F(ScriptedObjectsTest, AHugeBoxCostsNoMoreThanTheScreen) {
  const auto showGrid = [&](int width, int height) {
    const std::string markup = "<object id=\"ocx\" classid=\"" + std::string(kClassId) +
                               "\" width=\"" + std::to_string(width) + "\" height=\"" +
                               std::to_string(height) + "\"></object>";
    ASSERT_EQ(Eval("box.innerHTML = '" + markup +
                   "'; window.o = box.firstChild;"
                   " send(o, {MainType: 62, SubType: 69, Data: {Preview: {showMode: 1,"
                   " wndBgColor: {r: 20, g: 180, b: 60}}}});"
                   " send(o, {MainType: 32, SubType: 1}); true"),
              "true");
    const Box expected{0, 0, std::min(width, 1920), std::min(height, 1080)};
    ASSERT_TRUE(WaitFor([&] {
      const std::vector<Shown> windows = ControlWindows();
      return windows.size() == 1 && windows[0].shown && windows[0].box == expected;
    })) << width
        << " x " << height;
    ASSERT_TRUE(WaitFor([&] {
      const kyplat::Pixels shot = Browser().Snapshot();
      return !shot.argb.empty() && shot.ColorAt(5, 5) == RGB(20, 180, 60);
    })) << "the grid on the display";
  };
  const auto residentMb = [&] {
    const std::optional<kybrowser::WebProcessState> state = Browser().QueryWebProcess();
    std::ifstream status("/proc/" + std::to_string(state ? state->pid : 0) + "/status");
    std::string line;
    while (std::getline(status, line)) {
      if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6) / 1024;
    }
    return 0L;
  };
  ASSERT_NO_FATAL_FAILURE(showGrid(640, 360));
  const long before = residentMb();
  ASSERT_NO_FATAL_FAILURE(showGrid(16384, 16384));
  const long after = residentMb();
  EXPECT_GT(before, 0);
  // One picture of 16384 x 16384 alone would take 1024 MB.
  EXPECT_LT(after - before, 200) << before << " MB, then " << after << " MB";
}

// A removed object is the page's to let go: nothing of the control's keeps
// its element. Each holds 4 MB of text here: ten cycles of four objects
// kept would be 160 MB of the page's process.
TEST_F(ScriptedObjectsTest, RemovedObjectsAreNotKept) {
  const auto anonMb = [&] {
    const std::optional<kybrowser::WebProcessState> state = Browser().QueryWebProcess();
    std::ifstream status("/proc/" + std::to_string(state ? state->pid : 0) + "/status");
    for (std::string line; std::getline(status, line);) {
      if (line.rfind("RssAnon:", 0) == 0) return std::atol(line.c_str() + 8) / 1024;
    }
    return 0L;
  };
  const auto collected = [&] {
    Browser().CollectWebProcessGarbage();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (std::chrono::steady_clock::now() < until) {
      m_dlg->PumpAll();
      g_usleep(10000);
    }
    Browser().CollectWebProcessGarbage();
    return anonMb();
  };
  const std::string cycles =
      "(() => { let answers = 0;"
      " for (let i = 0; i < 10; ++i) {"
      "   box.innerHTML = markup.repeat(4);"
      "   for (const o of box.children) {"
      "     o.setAttribute('data-text', 'x'.repeat(4 << 20) + Math.random());"
      "     answers += send(o, {MainType: 91}) === '0'; }"
      "   box.textContent = ''; }"
      " return answers; })()";
  ASSERT_EQ(Eval(cycles), "40");
  ASSERT_TRUE(AllReleased());
  const long before = collected();
  ASSERT_EQ(Eval(cycles), "40");
  ASSERT_TRUE(AllReleased());
  const long after = collected();
  EXPECT_GT(before, 0);
  EXPECT_LT(after - before, 60) << before << " MB, then " << after << " MB";
}

// Objects made and removed again and again leave nothing behind; one moved
// within a turn keeps its control, and one put back gets a new one.
TEST_F(ScriptedObjectsTest, ObjectsMadeAndRemovedLeaveNothing) {
  EXPECT_EQ(
      Eval("(() => { let answers = 0;"
           " for (let i = 0; i < 50; ++i) {"
           "   box.innerHTML = markup; answers += send(box.firstChild, {MainType: 91}) === '0';"
           "   box.textContent = ''; }"
           " return answers; })()"),
      "50");
  EXPECT_TRUE(AllReleased());

  EXPECT_EQ(Eval("box.innerHTML = markup; window.o = box.firstChild; send(o, {MainType: 91});"
                 " document.body.appendChild(o); true"),
            "true");
  std::optional<kybrowser::WebProcessState> moved = Browser().QueryWebProcess();
  ASSERT_TRUE(moved);
  EXPECT_EQ(moved->controls, 1u);
  EXPECT_EQ(Eval("attempt(() => send(o, {MainType: 91}))"), "\"ok 0\"");
  EXPECT_EQ(Eval("o.remove(); true"), "true");
  EXPECT_TRUE(AllReleased());
  EXPECT_EQ(Eval("box.appendChild(o); attempt(() => send(o, {MainType: 91}))"), "\"ok 0\"");
  EXPECT_TRUE(WaitFor([&] { return ControlWindows().size() == 1; }));
}

}  // namespace
