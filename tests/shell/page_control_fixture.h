// The program's own dialog showing the sample page (or a page of the test's
// own) in the engine, whose script creates the control through our web
// process extension; helpers to read the page, to see what the display
// shows (the page with the control's windows over it) and to use the mouse
// there as a person does.
#pragma once

#include <gtk/gtk.h>
#include <json/json.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/browser/browser_window.h"
#include "platform/com/activation.h"
#include "platform/com/registry.h"
#include "platform/sys/utf16.h"
#include "platform/vavedi/VaVediTestControl.h"
#include "resources/kyvideo_ids.h"
#include "shell/corvane_dlg.h"
#include "shell/program_path.h"
#include "tests/shell/display_hand.h"
#include "tests/support/temp_folder.h"
#include "tests/support/xvfb_display.h"

inline const bool g_pageDisplay = UseXvfbDisplay();

inline constexpr char kClassId[] = "clsid:6B1E52A0-8C3D-4E71-A45F-219C7D30E801";

// A key as the window system delivers it to the frame.
inline void SendKey(GtkWidget* window, guint keyval, bool press) {
  auto* event =
      static_cast<GdkEvent*>(kybrowser::NewKeyEvent(gtk_widget_get_window(window), keyval, press));
  gtk_main_do_event(event);
  gdk_event_free(event);
}

struct Box {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
  bool operator==(const Box& o) const {
    return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
  }
};

inline std::ostream& operator<<(std::ostream& out, const Box& b) {
  return out << "[" << b.left << "," << b.top << " " << b.right << "," << b.bottom << "]";
}

class PageControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The web process reads the registry named by the environment it inherits.
    ::setenv("KYVIDEO_REGISTRY", (m_dir.Path() / "registry.json").c_str(), 1);
    ASSERT_EQ(kycom::RegisterServerLibrary(KY_BIN_DIR "/KyVideo.so"), S_OK);
    // The page's process loads the control from there instead.
    if (!m_controlPath.empty()) {
      const std::u16string server =
          u"CLSID\\" + kycom::GuidToString(CLSID_KyVideoCtrl) + u"\\InprocServer32";
      ASSERT_EQ(
          kycom::RegSetString(HKEY_CLASSES_ROOT, server, u"", kyplat::Utf8ToUtf16(m_controlPath)),
          ERROR_SUCCESS);
    }
    // The program's folder is the build's: the sample page lies beside it.
    SetProgramFilePathForTests(kyplat::Utf8ToUtf16(KY_BIN_DIR "/Tessera"));
    for (const auto& entry : std::filesystem::directory_iterator(KY_BIN_DIR)) {
      if (entry.path().filename().string().rfind("ReVerEve_", 0) == 0) ++m_dumpsBefore;
    }
    m_dlg = std::make_unique<CCorvaneDlg>();
    m_dlg->SetStartPage(m_startPage);
    ASSERT_TRUE(m_dlg->Create());
    ASSERT_TRUE(Browser().WaitForLoad());
  }
  void TearDown() override {
    // The display's mouse outlives the test: no button left down.
    for (unsigned button : {1u, 3u}) m_hand.Release(button);
    m_hand.Sync();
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
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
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

  // The content box of an object of the page (where its control's window
  // goes), in the view's pixels.
  Box ObjectBox(const std::string& selector = "object") {
    Json::Value rect;
    Json::Reader().parse(
        Eval("(e => { const r = e.getBoundingClientRect(), s = getComputedStyle(e);"
             " const px = (v) => parseFloat(v) || 0;"
             " return [r.left + px(s.borderLeftWidth) + px(s.paddingLeft),"
             " r.top + px(s.borderTopWidth) + px(s.paddingTop),"
             " r.right - px(s.borderRightWidth) - px(s.paddingRight),"
             " r.bottom - px(s.borderBottomWidth) - px(s.paddingBottom)]"
             " .map(Math.round); })(document.querySelector('" +
             selector + "'))"),
        rect);
    return Box{rect[0].asInt(), rect[1].asInt(), rect[2].asInt(), rect[3].asInt()};
  }

  // The windows of that role that the web process shows over the page
  // ("KyVideo control", "KyVideo box", "KyVideo full screen", "KyVideo
  // menu"), their places and the parts of them that show, in the view's
  // pixels.
  struct Shown {
    Box box;
    bool shown = false;
    std::vector<Box> parts;
    unsigned long id = 0;
    unsigned long parent = 0;
    // Whether the window shows at that point of the view.
    bool ShowsAt(int x, int y) const {
      if (!shown || !box.Contains(x, y)) return false;
      for (const Box& part : parts) {
        if (part.Contains(x, y)) return true;
      }
      return parts.empty();
    }
  };
  std::vector<Shown> ControlWindows(const std::string& role = "KyVideo control") {
    RECT view{};
    const unsigned long window = Browser().DisplayWindow(&view);
    std::vector<Shown> found;
    const auto inView = [&view](const RECT& r) {
      return Box{r.left - view.left, r.top - view.top, r.right - view.left, r.bottom - view.top};
    };
    for (const DisplayHand::Seen& seen : m_hand.Windows(window, role)) {
      Shown shown{inView(seen.rect), seen.shown, {}, seen.id, seen.parent};
      for (const RECT& part : seen.parts) shown.parts.push_back(inView(part));
      found.push_back(shown);
    }
    return found;
  }
  int ShownWindows(const std::string& role) {
    int count = 0;
    for (const Shown& w : ControlWindows(role)) count += w.shown;
    return count;
  }

  // The person's mouse at a point of the view, and its buttons (1 left, 3 right).
  void MoveTo(int x, int y) {
    RECT view{};
    const unsigned long window = Browser().DisplayWindow(&view);
    m_hand.MoveTo(window, view.left + x, view.top + y);
  }
  void Press(unsigned button) { m_hand.Press(button); }
  void Release(unsigned button) { m_hand.Release(button); }
  // The display handled the hand's input and handed it on; a round trip to
  // the page's process gives it time to take it.
  void Settle() {
    m_hand.Sync();
    m_dlg->PumpAll();
    Eval("true");
  }
  std::string CursorName() { return m_hand.CursorName(); }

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
  std::string m_controlPath;   // set before SetUp: where the control is registered
  std::u16string m_startPage;  // set before SetUp: the page shown in place of the start page
  DisplayHand m_hand;
  std::unique_ptr<CCorvaneDlg> m_dlg;
  int m_dumpsBefore = 0;
};
