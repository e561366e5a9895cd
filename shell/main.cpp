// Tessera: the desktop program that shows the web client in its own window.
// "--shot FILE" starts it, writes the window as a PNG and ends; a PAGE
// named opens in place of the start page beside the program; "--inspector"
// offers the engine's inspector (F12) to the page's author.
#include <glib-unix.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <optional>
#include <string>

#include "platform/browser/browser_window.h"
#include "platform/browser/dialog_defs.h"
#include "platform/sys/diag_log.h"
#include "shell/corvane_app.h"
#include "shell/start_page.h"

int main(int argc, char** argv) {
  // A pipe whose reader left is a failed write, never the end of the process.
  std::signal(SIGPIPE, SIG_IGN);
  CCorvaneApp app;
  bool pageNamed = false;
  bool shot = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--shot") == 0 && i + 1 < argc) {
      shot = true;
      app.SetScreenshotFile(argv[++i]);
    } else if (std::strcmp(argv[i], "--inspector") == 0) {
      app.SetInspector(true);
    } else if (argv[i][0] != '-' && !pageNamed) {
      pageNamed = true;
      std::string problem;
      const std::optional<std::u16string> url = NamedPageUrl(argv[i], &problem);
      if (!url) {
        std::cerr << "Tessera: " << argv[i] << ": " << problem << "\n";
        return 2;
      }
      app.SetStartPage(*url);
    } else {
      std::cerr << "usage: Tessera [--shot FILE] [--inspector] [PAGE]\n";
      return 2;
    }
  }
  // Its window and the controls' windows are X11 windows: on a Wayland
  // desktop the toolkit and the engine's processes go through XWayland.
  ::setenv("GDK_BACKEND", "x11", 1);
  std::string problem;
  if (!kybrowser::EnsureToolkit(&problem)) {
    std::cerr << "Tessera: " << problem
              << "; start it in an X11 session (XWayland on a Wayland desktop) or under Xvfb: "
                 "xvfb-run -a Tessera\n";
    return 1;
  }
  // scripts/tessera.sh, finding no display that answers, starts it on an
  // Xvfb display of its own: once the page is accepted and that display
  // answers, where it runs, that nobody sees it and how to stop it are said.
  if (const char* unseen = std::getenv("KY_UNSEEN_DISPLAY"); unseen && *unseen && !shot) {
    const char* display = std::getenv("DISPLAY");
    std::cerr << "Tessera runs on the Xvfb display " << (display ? display : "") << ", which no "
              << "screen shows, until it is stopped (Ctrl+C, or kill " << ::getpid()
              << "); to see it, run with a DISPLAY that answers; for a picture of the page, pass "
                 "--shot FILE\n";
  }
  ::unsetenv("KY_UNSEEN_DISPLAY");
  // A stop asked for by a signal (kill PID, Ctrl+C, the terminal going)
  // closes the window as its close button does: the page leaves and its
  // controls are released in order before the program ends.
  for (const int stop : {SIGTERM, SIGINT, SIGHUP}) {
    g_unix_signal_add(
        stop,
        [](gpointer data) -> gboolean {
          if (CWnd* main = static_cast<CCorvaneApp*>(data)->m_pMainWnd) {
            main->PostMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
          }
          return G_SOURCE_CONTINUE;
        },
        &app);
  }
  try {
    return app.Run();
  } catch (const std::exception& e) {
    kyplat::LogCaught("tessera");
    std::cerr << "Tessera: " << e.what() << "\n";
    return 1;
  }
}
