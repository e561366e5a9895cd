/*
 * Tests the browser window hosted in a plain frame window on an Xvfb display. It covers loading
 * file pages, the title or file name reported, navigation error codes, the rendered pixels and the
 * registry values written at creation. It also checks that a DHTML dialog ends on Enter and Esc.
 * Before a window is created, the registry is pointed at a file in a temporary folder and is reset
 * afterwards. Rendering is checked by pumping messages until idle and counting dark pixels in the
 * snapshot.
 */
#include "platform/browser/browser_window.h"

#include <gtest/gtest.h>

#include "platform/browser/dhtml_dialog.h"
#include "platform/com/registry.h"
#include "platform/gdi/wingdi.h"
#include "tests/support/temp_folder.h"
#include "tests/support/xvfb_display.h"

namespace {

// Runs while the program starts, so the display exists before any window is made.
const bool g_display = UseXvfbDisplay();

using kybrowser::CBrowserWindow;

std::u16string FileUrl(const std::filesystem::path& path) { return u"file://" + path.u16string(); }

// A heading at the top left, where the title is looked for in the picture.
const std::string kHeading =
    "<body style=\"margin:16px;background:#fff\">"
    "<h1 style=\"margin:0;font:bold 24px sans-serif;line-height:32px\">";

// Dark pixels (text) inside the rectangle.
int DarkPixels(const kyplat::Pixels& p, int left, int top, int right, int bottom) {
  // A pixel counts when R+G+B is below 384, an average under 128: black text counts, but a grey of
  // 128 in each channel does not. The loops stop at the picture's edge, so larger rectangles are
  // clipped.
  int dark = 0;
  for (int y = top; y < bottom && y < p.height; ++y) {
    for (int x = left; x < right && x < p.width; ++x) {
      const COLORREF c = p.ColorAt(x, y);
      if (GetRValue(c) + GetGValue(c) + GetBValue(c) < 3 * 128) ++dark;
    }
  }
  return dark;
}

class BrowserWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Redirected before Create, which writes the browser version keys.
    kycom::SetRegistryFile((m_dir.Path() / "registry.json").string());
    RECT frame{0, 0, 640, 200};
    ASSERT_NE(m_frame = ::CreateWindowExW(0, FrameClass(), u"", WS_VISIBLE, 0, 0, 640, 200, nullptr,
                                          nullptr, nullptr, nullptr),
              nullptr);
    // The browser fills the 640 by 200 frame.
    ASSERT_TRUE(m_browser.Create(m_frame, frame));
  }
  void TearDown() override {
    // The browser is destroyed before its parent frame. Pending messages are pumped before the
    // registry is reset.
    m_browser.DestroyWindow();
    ::DestroyWindow(m_frame);
    kyplat::PumpUntilIdle();
    kycom::SetRegistryFile("");
  }
  static LPCWSTR FrameClass() {
    // The class is registered once per process, and later calls reuse it.
    static const bool registered = [] {
      WNDCLASSW wc;
      wc.lpfnWndProc = ::DefWindowProcW;
      wc.lpszClassName = u"ShellTestFrame";
      return ::RegisterClassW(&wc) != 0;
    }();
    (void)registered;
    return u"ShellTestFrame";
  }
  // The page as the engine shows it.
  kyplat::Pixels Shot() {
    // Pending work is pumped out first, so the snapshot shows the finished page.
    kyplat::PumpUntilIdle();
    return m_browser.Snapshot();
  }

  TempFolder m_dir;
  HWND m_frame = nullptr;
  CBrowserWindow m_browser;
};

TEST_F(BrowserWindowTest, ShowsTheTitleOfAnExistingPage) {
  // A real engine shows the body, not the title: the page says its title there too.
  const auto page = m_dir.Write("www/login.html", "<html><title>Sign in</title>" + kHeading +
                                                      "Sign in</h1><script>x()</script>");
  EXPECT_TRUE(m_browser.Navigate(FileUrl(page)));
  ASSERT_TRUE(m_browser.WaitForLoad());
  EXPECT_EQ(m_browser.LocationURL(), FileUrl(page));
  EXPECT_EQ(m_browser.LocationName(), u"Sign in");
  EXPECT_EQ(m_browser.NavigateError(), 0u);
  const kyplat::Pixels shot = Shot();
  // With a 16-pixel margin and a 32-pixel line height, the heading occupies rows 16 to 48.
  EXPECT_GT(DarkPixels(shot, 16, 16, 320, 48), 40);  // the title's glyphs
  EXPECT_EQ(DarkPixels(shot, 0, 80, 640, 200), 0);   // nothing else on the page
}

TEST_F(BrowserWindowTest, PageWithoutTitleShowsItsFileName) {
  const auto page = m_dir.Write("www/start.html", "<html><body>no title</body></html>");
  EXPECT_TRUE(m_browser.Navigate(FileUrl(page)));
  ASSERT_TRUE(m_browser.WaitForLoad());
  // Without a title element, the name is the last part of the path.
  EXPECT_EQ(m_browser.LocationName(), u"start.html");
}

TEST_F(BrowserWindowTest, MissingOrForeignPagesAreNavigationErrors) {
  struct Case {
    std::u16string url;
    DWORD error;
  };
  const Case cases[] = {
      {FileUrl(m_dir.Path() / "www/login.html"), kybrowser::INET_E_RESOURCE_NOT_FOUND},
      {FileUrl(m_dir.Path()), kybrowser::INET_E_RESOURCE_NOT_FOUND},  // a folder is no page
      {u"http://127.0.0.1/", kybrowser::INET_E_UNKNOWN_PROTOCOL},
  };
  for (const Case& c : cases) {
    // Navigate fails, yet WaitForLoad still returns true. The URL is kept, the error code is set
    // and the name is empty.
    EXPECT_FALSE(m_browser.Navigate(c.url));
    EXPECT_TRUE(m_browser.WaitForLoad());
    EXPECT_EQ(m_browser.LocationURL(), c.url);
    EXPECT_EQ(m_browser.NavigateError(), c.error);
    EXPECT_EQ(m_browser.LocationName(), u"");
  }
  // A later good page clears the error.
  const auto page = m_dir.Write("ok.html", "<title>ok</title>");
  EXPECT_TRUE(m_browser.Navigate(FileUrl(page)));
  ASSERT_TRUE(m_browser.WaitForLoad());
  EXPECT_EQ(m_browser.NavigateError(), 0u);
  EXPECT_EQ(m_browser.LocationName(), u"ok");
}

TEST_F(BrowserWindowTest, RegistersTheBrowserVersionOnlyWhenMissing) {
  std::u16string version;
  ASSERT_EQ(kycom::RegGetString(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Internet Explorer",
                                u"svcVersion", &version),
            ERROR_SUCCESS);
  // Create has written this version and the emulation key into the redirected registry.
  EXPECT_EQ(version, u"11.0.9600.0");
  EXPECT_TRUE(kycom::RegKeyExists(HKEY_LOCAL_MACHINE,
                                  u"SOFTWARE\\Microsoft\\Internet Explorer\\MAIN\\FeatureControl"
                                  u"\\FEATURE_BROWSER_EMULATION"));
  // Another installed version stays.
  ASSERT_EQ(kycom::RegSetString(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Internet Explorer",
                                u"svcVersion", u"10.0.1"),
            ERROR_SUCCESS);
  CBrowserWindow second;
  // A second window finds a version already there and leaves it.
  ASSERT_TRUE(second.Create(m_frame, RECT{0, 0, 10, 10}));
  kycom::RegGetString(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Internet Explorer", u"svcVersion",
                      &version);
  EXPECT_EQ(version, u"10.0.1");
}

// The plain dialog closes on Enter and Esc, as the dialog manager makes it.
TEST(HtmlDialog, EnterAndEscEndThePlainDialog) {
  TempFolder dir;
  // With no fixture here, the test redirects and later resets the registry itself.
  kycom::SetRegistryFile((dir.Path() / "registry.json").string());
  DialogTemplate t;
  t.style = WS_POPUP | WS_VISIBLE;
  t.cxDialogUnits = 200;
  t.cyDialogUnits = 100;
  for (UINT key : {VK_RETURN, VK_ESCAPE}) {
    // Each key gets a fresh dialog, and the key goes to the browser's own window.
    CDHtmlDialog dlg(t, 0, nullptr);
    ASSERT_TRUE(dlg.Create());
    ASSERT_TRUE(::PostMessageW(dlg.Browser()->GetSafeHwnd(), WM_KEYDOWN, key, 0));
    // PumpMessages returns false once the key has ended the dialog.
    EXPECT_FALSE(dlg.PumpMessages());
    EXPECT_TRUE(dlg.IsEnded());
  }
  kyplat::PumpUntilIdle();
  kycom::SetRegistryFile("");
}

}  // namespace
