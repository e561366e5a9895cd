// What the controls' windows hold and show in a page: pictures only while
// their boxes show (hidden, out of view and empty boxes hold none, and a box
// that shows again draws its whole picture), and the program's picture of
// the page holds the controls' video whatever window lies over them.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <string>

#include "tests/shell/page_control_fixture.h"

namespace control_pictures {
namespace {

constexpr COLORREF kGrid = RGB(20, 180, 60);    // the preview's background
constexpr COLORREF kCover = RGB(255, 0, 255);   // another program's window
constexpr COLORREF kBeside = RGB(0, 0, 255);    // page content beside the box
constexpr COLORREF kPage = RGB(250, 250, 250);  // the page's background

// A window of another program lying over Tessera's, in one colour.
class OtherProgramWindow {
 public:
  OtherProgramWindow(unsigned long over, const RECT& rect) : m_display(XOpenDisplay(nullptr)) {
    if (!m_display) return;
    int x = 0;
    int y = 0;
    Window ignored = 0;
    XTranslateCoordinates(m_display, over, DefaultRootWindow(m_display), rect.left, rect.top, &x,
                          &y, &ignored);
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.background_pixel = 0xFF00FF;
    m_window =
        XCreateWindow(m_display, DefaultRootWindow(m_display), x, y,
                      static_cast<unsigned>(rect.right - rect.left),
                      static_cast<unsigned>(rect.bottom - rect.top), 0, CopyFromParent, InputOutput,
                      CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
    XMapRaised(m_display, m_window);
    XSync(m_display, False);
  }
  ~OtherProgramWindow() {
    if (!m_display) return;
    XDestroyWindow(m_display, m_window);
    XCloseDisplay(m_display);
  }
  OtherProgramWindow(const OtherProgramWindow&) = delete;
  OtherProgramWindow& operator=(const OtherProgramWindow&) = delete;

 private:
  ::Display* m_display;
  Window m_window = 0;
};

int CountColour(const kyplat::Pixels& shot, const Box& area, COLORREF colour) {
  int count = 0;
  for (int y = std::max(area.top, 0); y < std::min(area.bottom, shot.height); ++y) {
    for (int x = std::max(area.left, 0); x < std::min(area.right, shot.width); ++x) {
      count += shot.ColorAt(x, y) == colour;
    }
  }
  return count;
}

// A page of the test's own: objects go into #box; the page can scroll far.
class ControlPicturesTest : public PageControlTest {
 protected:
  void SetUp() override {
    PageControlTest::SetUp();
    const auto page = m_dir.Write("www/pictures.html", std::string(R"PAGE(<!DOCTYPE html>
<html><body style="margin:0;background:rgb(250,250,250)">
<div id="box" style="position:relative;height:8000px"></div><script>
  window.kyEvents = [];
  window.classid = ")PAGE") + kClassId + R"PAGE(";
  function hear(o) { o.attachEvent("SendMsgToWeb", (m) => kyEvents.push(JSON.parse(m))); return o; }
  function send(o, request) { return o.SendMsgToPlugin(JSON.stringify(request)); }
  // An object at (left, top) of the box showing its preview grid (2 x 2
  // panes unless one is asked for).
  function grid(left, top, width, height, showMode = 1) {
    const o = document.createElement("object");
    o.setAttribute("classid", classid);
    o.width = width;
    o.height = height;
    o.style.cssText = "position:absolute;left:" + left + "px;top:" + top + "px";
    box.appendChild(o);
    send(o, {MainType: 62, SubType: 69, Data: {Preview: {showMode: showMode,
      wndBgColor: {r: 20, g: 180, b: 60}}}});
    send(o, {MainType: 32, SubType: 1});
    return hear(o);
  }
</script></body></html>)PAGE");
    ASSERT_TRUE(Browser().Navigate(u"file://" + page.u16string()));
    ASSERT_TRUE(Browser().WaitForLoad());
  }

  std::uint64_t PictureBytes() {
    const std::optional<kybrowser::WebProcessState> state = Browser().QueryWebProcess();
    return state ? state->pictureBytes : UINT64_MAX;
  }

  // The grid's background fills the box on the display, at its corners too.
  bool ShowsWholeGrid(const Box& box) {
    const kyplat::Pixels shot = Browser().Snapshot();
    if (shot.argb.empty()) return false;
    for (const auto& [x, y] : {std::pair{box.left + 1, box.top + 1},
                               {box.right - 2, box.top + 1},
                               {box.left + 1, box.bottom - 2},
                               {box.right - 2, box.bottom - 2}}) {
      if (shot.ColorAt(x, y) != kGrid) return false;
    }
    return true;
  }
};

// A control holds the pictures of its windows while its box shows, and none
// once the page hides it (display: none), scrolls it out of view or gives
// it no size; shown again, it draws its whole picture.
TEST_F(ControlPicturesTest, ObjectsHoldPicturesOnlyWhileTheyShow) {
  ASSERT_EQ(Eval("window.objects = [0, 1, 2, 3].map(i => grid(480 * i, 0, 480, 270)); true"),
            "true");
  const Box first = ObjectBox("object");
  ASSERT_TRUE(WaitFor([&] { return ShowsWholeGrid(first); }));
  const std::uint64_t shown = PictureBytes();
  // Each box's grid, at least, holds a picture of it.
  EXPECT_GE(shown, 4ull * 480 * 270 * 4);

  struct Case {
    const char* hide;
    const char* show;
  };
  const Case cases[] = {
      {"objects.forEach(o => o.style.display = 'none')",
       "objects.forEach(o => o.style.display = '')"},
      {"window.scrollTo(0, 4000)", "window.scrollTo(0, 0)"},
      {"objects.forEach(o => o.style.width = '0px')", "objects.forEach(o => o.style.width = '')"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(Eval(std::string(c.hide) + "; true"), "true") << c.hide;
    EXPECT_TRUE(WaitFor([&] { return PictureBytes() == 0; }))
        << c.hide << ": " << PictureBytes() << " bytes held";
    ASSERT_EQ(Eval(std::string(c.show) + "; true"), "true") << c.show;
    EXPECT_TRUE(WaitFor([&] { return ShowsWholeGrid(ObjectBox("object")); })) << c.show;
    EXPECT_EQ(PictureBytes(), shown) << c.show;
  }
}

// The program's picture of the page is the page as the engine renders it
// with the controls' pictures where their windows are, whatever lies over
// Tessera's window on the display.
TEST_F(ControlPicturesTest, APictureOfTheProgramShowsTheVideoUnderAnotherWindow) {
  ASSERT_EQ(Eval("const beside = document.createElement('div');"
                 " beside.style.cssText = 'position:absolute;left:700px;top:0;width:200px;"
                 "height:200px;background:rgb(0,0,255)'; box.appendChild(beside);"
                 " window.o = grid(0, 0, 640, 360, 0);"
                 " window.id = JSON.parse(send(o, {MainType: 3, Data: {IP: '127.0.0.1',"
                 " Port: 9000, UserName: 'admin', Password: 'admin123', Lan: 1}})).Data.DeviceID;"
                 " id > 0"),
            "true");
  ASSERT_TRUE(WaitForEvent(0, 101));
  ASSERT_EQ(Eval("JSON.parse(send(o, {MainType: 5, SubType: 6, Data: {ID: id, chnArr: [0]}}))"
                 ".Code"),
            "0");
  const Box box = ObjectBox("object");
  const COLORREF card = VaVediTestCardColour(0);
  ASSERT_TRUE(WaitFor([&] { return CountColour(Browser().Snapshot(), box, card) > 20000; }));

  // Over the right part of the video and the page content beside it.
  RECT view{};
  const unsigned long window = Browser().DisplayWindow(&view);
  const Box covered{320, 60, 900, 300};
  OtherProgramWindow other(window, RECT{view.left + covered.left, view.top + covered.top,
                                        view.left + covered.right, view.top + covered.bottom});
  const Box coveredVideo{covered.left, covered.top, box.right, covered.bottom};
  // Read back from the display, the covered part holds none of the video.
  ASSERT_TRUE(WaitFor([&] { return CountColour(Browser().Snapshot(), coveredVideo, card) == 0; }))
      << "the other window lies over Tessera's";

  const kyplat::Pixels picture = Browser().Picture();
  ASSERT_EQ(picture.width, view.right - view.left);
  ASSERT_EQ(picture.height, view.bottom - view.top);
  EXPECT_EQ(CountColour(picture, Box{0, 0, picture.width, picture.height}, kCover), 0);
  EXPECT_GT(CountColour(picture, coveredVideo, card), 20000) << "the video under the window";
  EXPECT_GT(CountColour(picture, box, card), 2 * 20000);
  EXPECT_EQ(picture.ColorAt(800, 100), kBeside);
  EXPECT_EQ(picture.ColorAt(650, 250), kPage);
  EXPECT_EQ(CountColour(picture, Box{box.right, 0, picture.width, picture.height}, card), 0);
  if (std::getenv("KY_KEEP_TEST_PICTURES")) Browser().PictureToPng("/tmp/covered_page.png");
}

}  // namespace
}  // namespace control_pictures
