// The page's own dialogs (alert, confirm, prompt, the question before
// leaving a page) over a page whose controls' windows cover its middle: the
// display shows each dialog above them, Return and Esc answer it, and what
// the person clicks on a control meanwhile never reaches it.
#include <X11/keysym.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "tests/shell/page_control_fixture.h"

namespace page_dialog {
namespace {

class PageDialogTest : public PageControlTest {
 protected:
  // Four objects of 640 x 360, two by two from the view's top left corner,
  // each playing live channel 0 of the simulated device: the middle of the
  // view, where the program centres a dialog, lies in the last one's box;
  // the page beside them takes the person's clicks.
  void OpenPage() {
    std::string objects;
    for (int i = 0; i < 4; ++i) {
      objects += "<object classid=\"" + std::string(kClassId) +
                 "\" width=\"640\" height=\"360\" style=\"position:absolute;left:" +
                 std::to_string(640 * (i % 2)) + "px;top:" + std::to_string(360 * (i / 2)) +
                 "px\"></object>";
    }
    m_dir.Write("www/other.html", "<!DOCTYPE html><html><body>another page</body></html>");
    const auto page = m_dir.Write("www/dialogs.html", R"(<!DOCTYPE html>
<html><body style="margin:0; height:1000px">)" + objects + R"(<script>
  window.kyEvents = [];
  for (const o of document.querySelectorAll("object")) {
    const send = (request) => JSON.parse(o.SendMsgToPlugin(JSON.stringify(request)));
    let id = 0;
    o.attachEvent("SendMsgToWeb", (m) => {
      const e = JSON.parse(m);
      kyEvents.push(e);
      if (e.MainType !== 0 || e.SubType !== 101) return;
      send({MainType: 62, SubType: 69, Data: {Preview: {showMode: 0}}});
      send({MainType: 32, SubType: 1});
      send({MainType: 5, SubType: 6, Data: {ID: id, chnArr: [0]}});
    });
    id = send({MainType: 3, Data: {IP: "127.0.0.1", Port: 9000, UserName: "admin",
      Password: "admin123", Lan: 1}}).Data.DeviceID;
  }
  window.ask = (what) => { window.answer = undefined; setTimeout(() => { answer = what(); }); };
</script></body></html>)");
    ASSERT_TRUE(Browser().Navigate(u"file://" + page.u16string()));
    ASSERT_TRUE(Browser().WaitForLoad());
    ASSERT_TRUE(WaitFor([&] {
      const kyplat::Pixels shot = Browser().Snapshot();
      for (int i = 0; i < 4; ++i) {
        const Box box{640 * (i % 2), 360 * (i / 2), 640 * (i % 2) + 640, 360 * (i / 2) + 360};
        const Cards cards = CountCards(shot, box);
        if (cards.inside[0] + cards.inside[1] + cards.inside[2] + cards.inside[3] < 1000) {
          return false;
        }
      }
      return true;
    })) << "four live channels";
  }

  unsigned long Frame() {
    RECT view{};
    return Browser().DisplayWindow(&view);
  }

  // The page's dialog the display shows over the program's window; none
  // when it does not show one within the bound. The page's script waits on
  // it meanwhile: only the loop runs, no script of the test's.
  std::vector<DisplayHand::Seen> ShownDialogs() {
    std::vector<DisplayHand::Seen> shown;
    for (const DisplayHand::Seen& d : m_hand.DialogsOf(Frame())) {
      if (d.shown) shown.push_back(d);
    }
    return shown;
  }
  bool DialogShows() {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < end) {
      if (ShownDialogs().size() == 1) return true;
      m_dlg->PumpAll();
      g_usleep(10000);
    }
    return false;
  }
  bool DialogGone() {
    return WaitFor([&] { return ShownDialogs().empty(); });
  }

  // Pixels of the live channels' pictures, and dark ones (a dialog's text),
  // that the screen shows in a rectangle of it.
  struct Seen {
    int video = 0;
    int dark = 0;
  };
  Seen SeenIn(const RECT& r) {
    COLORREF cards[4];
    for (int i = 0; i < 4; ++i) cards[i] = VaVediTestCardColour(static_cast<uint32_t>(i));
    Seen seen;
    for (const std::uint32_t p : m_hand.Screen(r)) {
      const COLORREF c = RGB(p >> 16 & 0xFF, p >> 8 & 0xFF, p & 0xFF);
      seen.video += std::find(std::begin(cards), std::end(cards), c) != std::end(cards);
      seen.dark += GetRValue(c) + GetGValue(c) + GetBValue(c) < 3 * 96;
    }
    return seen;
  }

  // A key of the person's, on whichever window has the keyboard.
  void Key(unsigned long keysym) {
    m_hand.Key(keysym);
    m_hand.Sync();
  }
};

// Each dialog shows above the controls' windows (the screen shows it there,
// no video through it) and takes the keys: Return is OK, Esc is Cancel,
// whatever the program's window does with them; then the controls show
// there again.
TEST_F(PageDialogTest, ThePagesDialogsShowAboveTheControlsAndKeysAnswerThem) {
  ASSERT_NO_FATAL_FAILURE(OpenPage());
  const struct {
    const char* ask;
    unsigned long key;
    const char* answer;  // what the page's call answered, as JSON
  } cases[] = {
      {"() => confirm('Keep the video running?')", XK_Return, "true"},
      {"() => confirm('Keep the video running?')", XK_Escape, "false"},
      {"() => { alert('The recorder is offline'); return 'done'; }", XK_Return, "\"done\""},
      {"() => { alert('The recorder is offline'); return 'done'; }", XK_Escape, "\"done\""},
      {"() => prompt('Channel?', '7')", XK_Return, "\"7\""},
      {"() => prompt('Channel?', '7')", XK_Escape, "null"},
      // A text longer than the screen scrolls inside the dialog: its
      // buttons stay on the screen.
      {"() => { alert('The recorder is offline.\\n'.repeat(400)); return 'read'; }", XK_Return,
       "\"read\""},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(Eval(std::string("ask(") + c.ask + "); true"), "true");
    ASSERT_TRUE(DialogShows()) << c.ask;
    const DisplayHand::Seen dialog = ShownDialogs()[0];
    EXPECT_GE(dialog.rect.top, 0) << c.ask;
    EXPECT_LE(dialog.rect.bottom, 1080) << c.ask;
    // It lies over the controls' windows, and shows above them once drawn.
    Seen over;
    EXPECT_TRUE(WaitFor([&] {
      over = SeenIn(dialog.rect);
      return over.video == 0 && over.dark > 20;
    })) << c.ask
        << ": the dialog shows " << over.video << " pixels of video, " << over.dark << " of text";
    Key(c.key);
    EXPECT_TRUE(DialogGone()) << c.ask;
    EXPECT_TRUE(WaitUntil("window.answer !== undefined")) << c.ask;
    EXPECT_EQ(Eval("window.answer"), c.answer) << c.ask;
    // The controls show where the dialog was.
    EXPECT_TRUE(WaitFor([&] { return SeenIn(dialog.rect).video > 1000; })) << c.ask;
  }
}

// Leaving a page that asks first: Esc stays, Return leaves. The engine asks
// only once the person has used the page (a click on it).
TEST_F(PageDialogTest, LeavingAPageThatAsksIsAnsweredByTheKeys) {
  ASSERT_NO_FATAL_FAILURE(OpenPage());
  ASSERT_EQ(Eval("addEventListener('beforeunload', (e) => { e.preventDefault();"
                 " e.returnValue = ''; }); true"),
            "true");
  MoveTo(1500, 900);  // the page beside the objects
  Press(1);
  Release(1);
  Settle();
  for (const unsigned long key : {XK_Escape, XK_Return}) {
    ASSERT_EQ(Eval("setTimeout(() => { location.href = 'other.html'; }); true"), "true");
    ASSERT_TRUE(DialogShows()) << (key == XK_Escape ? "Esc" : "Return");
    EXPECT_EQ(SeenIn(ShownDialogs()[0].rect).video, 0);
    Key(key);
    EXPECT_TRUE(DialogGone());
    if (key == XK_Escape) {
      // Stayed: the page and its controls are as they were.
      EXPECT_EQ(Eval("location.pathname.endsWith('/dialogs.html') && kyEvents !== undefined"),
                "true");
      EXPECT_EQ(ShownWindows("KyVideo control"), 4);
    }
  }
  EXPECT_TRUE(WaitUntil("location.pathname.endsWith('/other.html')"));
  EXPECT_TRUE(WaitFor([&] { return ControlWindows().empty(); }));
}

// What the person clicks on a control while a dialog waits reaches nothing:
// the page's process, held by the dialog, would hand it to the control only
// after the answer.
TEST_F(PageDialogTest, ClicksOnTheControlsWhileADialogWaitsReachNothing) {
  ASSERT_NO_FATAL_FAILURE(OpenPage());
  const auto clicks = [&] {
    return Eval("kyEvents.filter(e => e && e.MainType === 1 && e.SubType === 50000).length");
  };
  // A click on a pane reaches its control.
  MoveTo(320, 180);
  Press(1);
  Release(1);
  Settle();
  ASSERT_TRUE(WaitFor([&] { return clicks() == "1"; }));
  ASSERT_EQ(Eval("ask(() => { alert('Wait'); return 'done'; }); true"), "true");
  ASSERT_TRUE(DialogShows());
  for (const int x : {320, 960}) {
    MoveTo(x, 180);
    Press(1);
    Release(1);
  }
  m_hand.Sync();
  m_dlg->PumpAll();
  Key(XK_Return);
  ASSERT_TRUE(DialogGone());
  ASSERT_TRUE(WaitUntil("window.answer !== undefined"));
  // Whatever the page's process had waiting is handled by now.
  Settle();
  EXPECT_EQ(clicks(), "1");
  // And the controls take the mouse again.
  MoveTo(960, 180);
  Press(1);
  Release(1);
  Settle();
  EXPECT_TRUE(WaitFor([&] { return clicks() == "2"; }));
}

}  // namespace
}  // namespace page_dialog
