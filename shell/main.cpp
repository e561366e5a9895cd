// Tessera: the desktop program that shows the web client in its own window.
// "--shot FILE" starts it, writes the window as a PNG and ends.
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <string>

#include "platform/browser/browser_window.h"
#include "platform/sys/diag_log.h"
#include "shell/corvane_app.h"

int main(int argc, char** argv) {
  // A pipe whose reader left is a failed write, never the end of the process.
  std::signal(SIGPIPE, SIG_IGN);
  CCorvaneApp app;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--shot") == 0 && i + 1 < argc) {
      app.SetScreenshotFile(argv[++i]);
    } else {
      std::cerr << "usage: Tessera [--shot FILE]\n";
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
  try {
    return app.Run();
  } catch (const std::exception& e) {
    kyplat::LogCaught("tessera");
    std::cerr << "Tessera: " << e.what() << "\n";
    return 1;
  }
}
