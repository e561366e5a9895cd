// Keys while something is full screen: Esc and F11 leave the page's full
// screen as in browsers, keys still reach the page meanwhile (also the
// document of an element in a frame that went full screen, with no click),
// and the control's own full screen view keeps its Esc.
#include <string>

#include "tests/shell/page_follow_fixture.h"

namespace page_keys {
namespace {

class PageKeysTest : public PageFollowTest {
 protected:
  void Press(guint keyval) {
    auto* frame = static_cast<GtkWidget*>(m_dlg->FrameWindow());
    SendKey(frame, keyval, true);
    SendKey(frame, keyval, false);
  }

  // The view's whole area, where a full-screen object's window lies.
  Box View() {
    RECT view{};
    Browser().DisplayWindow(&view);
    return Box{0, 0, view.right - view.left, view.bottom - view.top};
  }
};

constexpr char kFrame[] = R"(<!DOCTYPE html><html><body style="margin:0">
  <div id="x" style="width:200px;height:100px;background:#08f"></div><script>
    window.keys = [];
    window.changes = 0;
    addEventListener("keydown", (e) => keys.push(e.key), true);
    document.addEventListener("fullscreenchange", () => ++changes);
  </script></body></html>)";

// Full screen of the object (as a script asks for it, and with the keyboard
// asked for as WebKit's older call does), of an element in a frame, and the
// control's own full screen view, each left by a key.
TEST_F(PageKeysTest, EscAndF11LeaveThePagesFullScreenAndKeysStillReachThePage) {
  m_dir.Write("www/inner.html", kFrame);
  ASSERT_NO_FATAL_FAILURE(Open("", std::string(kObject) + R"(
    <iframe id="f" src="inner.html" style="display:block;width:400px;height:200px;border:0"
      allowfullscreen></iframe><script>
      window.keys = [];
      window.events = [];
      window.changes = 0;
      addEventListener("keydown", (e) => keys.push(e.key), true);
      document.addEventListener("fullscreenchange", () => ++changes);
      show(ocx).attachEvent("SendMsgToWeb", (text) => events.push(JSON.parse(text)));
    </script>)"));
  ASSERT_TRUE(WaitUntil("f.contentWindow.keys !== undefined"));
  const Box box = ObjectBox("#ocx");
  ASSERT_TRUE(WindowComesTo(box));
  const struct {
    const char* ask;    // what goes full screen
    guint key;          // the key that leaves it
    const char* there;  // the window of the document that is full screen
  } cases[] = {
      {"ocx.requestFullscreen()", GDK_KEY_Escape, "window"},
      {"ocx.webkitRequestFullScreen(Element.ALLOW_KEYBOARD_INPUT)", GDK_KEY_F11, "window"},
      {"f.contentDocument.getElementById('x').requestFullscreen()", GDK_KEY_Escape,
       "f.contentWindow"},
  };
  for (const auto& c : cases) {
    const std::string there = c.there;
    ASSERT_EQ(Eval("keys.length = 0; f.contentWindow.keys.length = 0; window.was = " + there +
                   ".changes; " + c.ask + "; true"),
              "true");
    // Once the document told the page it is full screen.
    ASSERT_TRUE(
        WaitUntil("document.fullscreenElement !== null && " + there + ".changes > window.was"))
        << c.ask;
    if (there == "window") {
      EXPECT_TRUE(WindowComesTo(View())) << c.ask;
    }
    // A key of the page's reaches the document that is full screen, with no click.
    Press(GDK_KEY_a);
    EXPECT_TRUE(WaitUntil(there + ".keys.includes('a')")) << c.ask;
    Press(c.key);
    EXPECT_TRUE(WaitUntil("document.fullscreenElement === null")) << c.ask;
    EXPECT_TRUE(WindowComesTo(box)) << c.ask;
    EXPECT_EQ(Eval("keys.concat(f.contentWindow.keys).filter(k => k !== 'a').join()"), "\"\"")
        << c.ask << ": the key that left full screen is not the page's";
  }
  // Without a full screen Esc and F11 are the page's as before (Esc the
  // control's too): nothing leaves.
  Press(GDK_KEY_F11);
  EXPECT_TRUE(WaitUntil("keys.concat(f.contentWindow.keys).includes('F11')"));
  // The control's own full screen view keeps its Esc: the view leaves and
  // the control tells the page.
  ASSERT_EQ(Eval("events.length = 0; ocx.SendMsgToPlugin(JSON.stringify({MainType: 5, "
                 "SubType: 71, Data: {FullScreen: true}})); true"),
            "true");
  ASSERT_TRUE(WaitFor([&] { return ShownWindows("KyVideo full screen") == 1; }));
  Press(GDK_KEY_Escape);
  EXPECT_TRUE(WaitUntil("events.some(e => e.MainType === 15 && e.SubType === 50003)"));
  EXPECT_TRUE(WaitFor([&] { return ControlWindows("KyVideo full screen").empty(); }));
  EXPECT_TRUE(WindowComesTo(box));
}

}  // namespace
}  // namespace page_keys
