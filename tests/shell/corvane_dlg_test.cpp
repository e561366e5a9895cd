// The main dialog's start-up, keys and frame, with the program placed in a
// folder of the test's own.
#include "shell/corvane_dlg.h"

#include <gdk/gdkx.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <fstream>
#include <string>

#include "platform/com/registry.h"
#include "platform/gdi/wingdi.h"
#include "shell/browser_emulation.h"
#include "shell/program_path.h"
#include "tests/support/scaled_toolkit.h"
#include "tests/support/temp_folder.h"
#include "tests/support/xvfb_display.h"

namespace {

const bool g_display = UseXvfbDisplay();

int DarkPixels(const kyplat::Pixels& p, int left, int top, int right, int bottom) {
  int dark = 0;
  for (int y = top; y < bottom && y < p.height; ++y) {
    for (int x = left; x < right && x < p.width; ++x) {
      const COLORREF c = p.ColorAt(x, y);
      if (GetRValue(c) + GetGValue(c) + GetBValue(c) < 3 * 128) ++dark;
    }
  }
  return dark;
}

class CorvaneDlgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kycom::SetRegistryFile((m_dir.Path() / "registry.json").string());
    SetProgramFilePathForTests((m_dir.Path() / "Tessera").u16string());
  }
  void TearDown() override {
    kyplat::PumpUntilIdle();
    SetProgramFilePathForTests(u"");
    kycom::SetRegistryFile("");
  }
  std::u16string Folder() const { return m_dir.Path().u16string() + u"/"; }

  TempFolder m_dir;
};

TEST_F(CorvaneDlgTest, StartsWithTitleModeFrameAndStartPage) {
  m_dir.Write("cfg/execfg.ini", "[MAIN]\r\nWindowText=Station A\r\n");
  // A real engine shows the body, not the title: the page says its title there too.
  m_dir.Write("www/login.html",
              "<html><head><title>Web Client</title></head><body style=\"margin:16px\">"
              "<h1 style=\"margin:0;font:bold 24px sans-serif;line-height:32px\">Web Client</h1>"
              "</body></html>");
  CCorvaneDlg dlg;
  ASSERT_TRUE(dlg.Create());
  ASSERT_TRUE(dlg.Browser()->WaitForLoad());
  EXPECT_EQ(dlg.ProgramFolder(), Folder());
  EXPECT_EQ(dlg.GetWindowText(), u"Station A");

  // The browser created by the start registered itself as version 11.
  DWORD mode = 0;
  ASSERT_EQ(
      kycom::RegGetDword(HKEY_LOCAL_MACHINE, kybrowser::kBrowserEmulationKey, u"Tessera", &mode),
      ERROR_SUCCESS);
  EXPECT_EQ(mode, 11001u);

  kybrowser::CBrowserWindow* browser = dlg.Browser();
  ASSERT_NE(browser, nullptr);
  EXPECT_EQ(browser->LocationURL(), u"file://" + Folder() + u"www/login.html");
  EXPECT_EQ(browser->NavigateError(), 0u);
  EXPECT_EQ(browser->LocationName(), u"Web Client");
  EXPECT_TRUE(dlg.GetHostFlags() & DOCHOSTUIFLAG_NO3DBORDER);
  EXPECT_TRUE(dlg.GetStyle() & WS_THICKFRAME);

  // Maximised over the screen, the browser filling it.
  EXPECT_TRUE(dlg.IsZoomed());
  RECT client;
  dlg.GetClientRect(&client);
  EXPECT_EQ(client.right, kyplat::kScreenWidth);
  EXPECT_EQ(client.bottom, kyplat::kScreenHeight);
  RECT page;
  browser->GetClientRect(&page);
  EXPECT_EQ(page.right, client.right);
  EXPECT_EQ(page.bottom, client.bottom);

  // The picture: the page title drawn at the top left, the rest white.
  EXPECT_TRUE(dlg.PumpAll());
  const kyplat::Pixels shot = browser->Snapshot();
  ASSERT_EQ(shot.width, kyplat::kScreenWidth);
  EXPECT_GT(DarkPixels(shot, 16, 16, 400, 48), 50);
  EXPECT_EQ(DarkPixels(shot, 0, 100, shot.width, 400), 0);
  EXPECT_EQ(shot.ColorAt(0, 0), RGB(255, 255, 255));  // no 3-D border
}

TEST_F(CorvaneDlgTest, MissingStartPageIsANavigationErrorAndMissingIniGivesClient) {
  CCorvaneDlg dlg;
  ASSERT_TRUE(dlg.Create());
  ASSERT_TRUE(dlg.Browser()->WaitForLoad());
  EXPECT_EQ(dlg.GetWindowText(), u"Client");
  EXPECT_EQ(dlg.Browser()->LocationURL(), u"file://" + Folder() + u"www/login.html");
  EXPECT_EQ(dlg.Browser()->NavigateError(), kybrowser::INET_E_RESOURCE_NOT_FOUND);
  EXPECT_FALSE(std::filesystem::exists(m_dir.Path() / "cfg"));  // no folder, no file
  EXPECT_TRUE(dlg.PumpAll());
  const kyplat::Pixels shot = dlg.Browser()->Snapshot();
  int red = 0;
  for (int y = 16; y < 48; ++y) {
    for (int x = 16; x < 400; ++x) {
      const COLORREF c = shot.ColorAt(x, y);
      if (GetRValue(c) > 120 && GetGValue(c) < 80 && GetBValue(c) < 80) ++red;
    }
  }
  EXPECT_GT(red, 20);  // the error page's text
}

TEST_F(CorvaneDlgTest, EnterAndEscNeverCloseButCloseDoes) {
  CCorvaneDlg dlg;
  ASSERT_TRUE(dlg.Create());
  for (HWND target : {dlg.Browser()->GetSafeHwnd(), dlg.GetSafeHwnd()}) {
    for (UINT key : {VK_RETURN, VK_ESCAPE}) {
      ASSERT_TRUE(::PostMessageW(target, WM_KEYDOWN, key, 0));
      EXPECT_TRUE(dlg.PumpMessages());
      EXPECT_FALSE(dlg.IsEnded());
    }
  }
  ASSERT_TRUE(::PostMessageW(dlg.GetSafeHwnd(), WM_SYSCOMMAND, SC_CLOSE, 0));
  EXPECT_FALSE(dlg.PumpMessages());
  EXPECT_TRUE(dlg.IsEnded());
}

// The engine's inspector for the page's author: off unless asked for (F12
// is then the page's key); asked for, F12 opens it in a window of its own
// on the display.
TEST_F(CorvaneDlgTest, F12OpensTheInspectorOnlyWhenAskedFor) {
  m_dir.Write("www/login.html",
              "<html><body>page<script>window.keys = [];"
              " addEventListener('keydown', (e) => keys.push(e.key));</script></body></html>");
  const auto inspectors = [] {
    int shown = 0;
    GList* windows = gtk_window_list_toplevels();
    for (GList* w = windows; w; w = w->next) {
      const char* title = gtk_window_get_title(GTK_WINDOW(w->data));
      shown += title && std::string(title).find("Inspector") != std::string::npos &&
               gtk_widget_get_mapped(GTK_WIDGET(w->data));
    }
    g_list_free(windows);
    return shown;
  };
  for (const bool allowed : {false, true}) {
    CCorvaneDlg dlg;
    dlg.SetInspector(allowed);
    ASSERT_TRUE(dlg.Create());
    ASSERT_TRUE(dlg.Browser()->WaitForLoad());
    EXPECT_EQ(dlg.Browser()->InspectorAllowed(), allowed);
    auto* frame = static_cast<GtkWidget*>(dlg.FrameWindow());
    for (const bool press : {true, false}) {
      GdkEvent* key = static_cast<GdkEvent*>(
          kybrowser::NewKeyEvent(gtk_widget_get_window(frame), GDK_KEY_F12, press));
      gtk_main_do_event(key);
      gdk_event_free(key);
    }
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    bool done = false;
    while (!done && std::chrono::steady_clock::now() < end) {
      dlg.PumpAll();
      g_usleep(10000);
      done =
          allowed ? inspectors() == 1 : dlg.Browser()->ExecScript("keys.includes('F12')") == "true";
    }
    EXPECT_TRUE(done) << (allowed ? "no inspector shows" : "the page did not get F12");
    if (!allowed) {
      EXPECT_EQ(inspectors(), 0);
    }
  }
}

TEST_F(CorvaneDlgTest, FrameNeverGoesBelowTheMinimumSize) {
  CCorvaneDlg dlg;
  ASSERT_TRUE(dlg.Create());
  struct Case {
    int width, height;
    LONG expectWidth, expectHeight;
  };
  const Case cases[] = {{300, 200, 800, 570},
                        {799, 1000, 800, 1000},
                        {1024, 569, 1024, 570},
                        {800, 570, 800, 570},
                        {1200, 700, 1200, 700}};
  for (const Case& c : cases) {
    dlg.ResizeFrame(c.width, c.height);
    RECT client;
    dlg.GetClientRect(&client);
    EXPECT_EQ(client.right, c.expectWidth);
    EXPECT_EQ(client.bottom, c.expectHeight);
    EXPECT_FALSE(dlg.IsZoomed());
  }
}

// At a scale factor of 2 a pixel of the toolkit is two of the display's: the
// maximised frame fills the 1920 x 1080 screen, no more, and its least size
// is 800 x 570 pixels of the display.
class ScaledCorvaneDlgTest : public AtScaleTwo<CorvaneDlgTest> {
 protected:
  // The frame's size on the display once it reached width x height (or the
  // bound passed).
  static std::pair<unsigned, unsigned> FrameSize(CCorvaneDlg& dlg, unsigned width,
                                                 unsigned height) {
    GdkWindow* window = gtk_widget_get_window(static_cast<GtkWidget*>(dlg.FrameWindow()));
    Display* display = GDK_DISPLAY_XDISPLAY(gdk_window_get_display(window));
    unsigned w = 0;
    unsigned h = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    do {
      dlg.PumpAll();
      Window root = 0;
      int x = 0;
      int y = 0;
      unsigned border = 0;
      unsigned depth = 0;
      XSync(display, False);
      XGetGeometry(display, GDK_WINDOW_XID(window), &root, &x, &y, &w, &h, &border, &depth);
    } while ((w != width || h != height) && std::chrono::steady_clock::now() < end);
    return {w, h};
  }
};

TEST_F(ScaledCorvaneDlgTest, TheFrameFitsTheScreenAndItsLeastSizeCountsDisplayPixels) {
  CCorvaneDlg dlg;
  ASSERT_TRUE(dlg.Create());
  ASSERT_EQ(gtk_widget_get_scale_factor(static_cast<GtkWidget*>(dlg.FrameWindow())), 2);
  EXPECT_EQ(FrameSize(dlg, 1920, 1080), std::make_pair(1920u, 1080u));
  dlg.ResizeFrame(100, 100);
  EXPECT_EQ(FrameSize(dlg, 800, 570), std::make_pair(800u, 570u));
}

TEST_F(CorvaneDlgTest, ModalLoopEndsWhenTheWindowIsClosed) {
  const size_t windows = kyplat::WindowCount();
  const size_t objects = kyplat::GdiObjectCount();
  const size_t dcs = kyplat::GdiDcCount();
  // Closing is posted as the loop's first message once the dialog is up.
  struct Closer : CCorvaneDlg {
    BOOL OnInitDialog() override {
      CCorvaneDlg::OnInitDialog();
      PostMessage(WM_CLOSE);
      return TRUE;
    }
  } closer;
  EXPECT_EQ(closer.DoModal(), IDCANCEL);
  EXPECT_EQ(closer.GetSafeHwnd(), nullptr);
  // The frame, the browser and everything they drew with are gone.
  EXPECT_EQ(kyplat::WindowCount(), windows);
  EXPECT_EQ(kyplat::GdiObjectCount(), objects);
  EXPECT_EQ(kyplat::GdiDcCount(), dcs);
}

TEST_F(CorvaneDlgTest, NeverLoadsTheControl) {
  {
    m_dir.Write("www/login.html", "<object classid=\"clsid:x\"></object><title>t</title>");
    CCorvaneDlg dlg;
    ASSERT_TRUE(dlg.Create());
    dlg.PumpMessages();
  }
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    EXPECT_EQ(line.find("KyVideo.so"), std::string::npos) << line;
  }
}

}  // namespace
