// Tessera: the desktop program that shows the web client in its own window.
// "--shot FILE" starts it, writes the window as a PNG and ends.
#include <csignal>
#include <cstring>
#include <exception>
#include <iostream>

#include "platform/win/diag_log.h"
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
  try {
    return app.Run();
  } catch (const std::exception& e) {
    kyplat::LogCaught("tessera");
    std::cerr << "Tessera: " << e.what() << "\n";
    return 1;
  }
}
